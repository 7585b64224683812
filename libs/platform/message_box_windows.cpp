#include <windows.h>
// windows.h comes before every other Windows header.

#include "platform/wide.h"
#include "platform/window.h"

namespace loam::platform {

// The box shows whoever started the program and wherever its standard error goes: a player who
// started it from a shortcut whose output is captured still has to see why it ended.
void show_message_box(const std::string& title, const std::string& text) {
  MessageBoxW(nullptr, wide(text).c_str(), wide(title).c_str(), MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

}  // namespace loam::platform
