#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace loam::os_text {

// An argument or path exactly as the operating system passed it.
using OsString = std::filesystem::path::string_type;

// The text of `bytes` with every invalid UTF-8 sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);
// An operating-system string or path shown as text; invalid sequences become U+FFFD.
std::string display(const OsString& value);
std::string display(const std::filesystem::path& path);

}  // namespace loam::os_text
