/*
 * Skips argv[0] and builds one OsString from each later entry, keeping their order.
 */
#include "platform/command_line.h"

namespace loam::os_text {

std::vector<OsString> command_line_arguments(int argc, char** argv) {
  std::vector<OsString> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

}  // namespace loam::os_text
