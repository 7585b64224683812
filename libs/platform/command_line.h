#pragma once

#include <vector>

#include "platform/os_text.h"

namespace loam::os_text {

// The program's arguments after its name, exactly as the operating system passed them.
std::vector<OsString> command_line_arguments(int argc, char** argv);

}  // namespace loam::os_text
