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
// The path a UTF-8 text names (a folder name the player typed, a variable's value). A path made
// straight from a `std::string` reads it in the system's narrow code page on Windows, not as UTF-8.
std::filesystem::path path_from_utf8(std::string_view text);

}  // namespace loam::os_text
