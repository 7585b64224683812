
#include <windows.h>
// windows.h comes before every other Windows header.

#include "platform/wide.h"
#include "platform/window.h"

namespace loam::platform {

void show_message_box(const std::string& title, const std::string& text) {
  // Standard error going to a file or a pipe has a reader, a script or a log, that sees the message
  // there; a box nobody is there to dismiss would hold the program open. Started from the desktop or
  // a console, the box shows.
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error != nullptr && error != INVALID_HANDLE_VALUE) {
    const DWORD type = GetFileType(error);
    if (type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE) return;
  }
  MessageBoxW(nullptr, wide(text).c_str(), wide(title).c_str(), MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

}  // namespace loam::platform
