#include <cstdlib>
#include <vector>

#include "app/driver/app_driver.h"
#include "app/shell/launch_options.h"
#include "platform/command_line.h"
#include "platform/fs.h"
#include "platform/heap.h"
#include "platform/repeated_lines.h"
#include "platform/time_zone.h"
#include "platform/window.h"

namespace {

// The program's one fatal path: standard error first, then the message box, then exit code 1.
[[noreturn]] void fail_fatally(const loam::Error& error) {
  const std::string text = error.to_string();
  // Whatever was held goes first, so that the fatal line is the last one.
  loam::platform::flush_stderr_lines();
  loam::platform::write_stderr_line("Voxelmoor Loam: " + text);
  loam::platform::show_message_box("Voxelmoor", text);
  std::_Exit(1);
}

void user_main(std::vector<loam::os_text::OsString> arguments) {
  auto options = loam::LaunchOptions::parse(arguments);
  if (!options) fail_fatally(options.error());
  if (auto ran = loam::menu_app_main(std::move(*options)); !ran) fail_fatally(ran.error());
}

}  // namespace

int main(int argc, char** argv) {
  loam::platform::keep_heap_between_frames();
  loam::platform::keep_time_zone_loaded();
  user_main(loam::os_text::command_line_arguments(argc, argv));
  loam::platform::flush_stderr_lines();
  return 0;
}
