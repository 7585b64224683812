#include <windows.h>
// windows.h comes before every other Windows header.

#include <shellapi.h>

#include "platform/command_line.h"

namespace loam::os_text {

// The C runtime's argv is in the ANSI code page, which loses characters outside it; the wide command
// line is what the user typed.
std::vector<OsString> command_line_arguments(int, char**) {
  std::vector<OsString> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.emplace_back(wide[i]);
  LocalFree(wide);
  return arguments;
}

}  // namespace loam::os_text
