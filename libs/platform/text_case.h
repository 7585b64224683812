#pragma once

#include <string>
#include <string_view>

namespace loam::platform {

// Lower-cases each character by the C library's simple case mapping in the C.UTF-8 locale; a text
// with malformed UTF-8 keeps those bytes as they are.
std::string to_lower(std::string_view utf8);

}  // namespace loam::platform
