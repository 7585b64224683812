#pragma once

#include <string_view>
#include <system_error>

#include "core/error.h"

namespace loam::platform {

// A failure the standard library reported: its number is the system's on POSIX, and on Windows either
// the system's or the C runtime's, told apart by the category.
Error os_error(const std::error_code& error, std::string_view what);

}  // namespace loam::platform
