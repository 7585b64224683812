#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/error.h"

namespace loam::saves {

// A folder name may hold at most this many UTF-16 code units, its counter suffix included.
inline constexpr std::size_t kMaxFolderNameUnits = 255;
inline constexpr std::string_view kLastResortTitle = "World";

// The folder a new world titled `title` would get in `saves_folder`: a name Windows accepts, not
// reserved, within the length limit and not taken yet. Only inspects the file system.
Result<std::string> choose_folder(const std::filesystem::path& saves_folder, std::string_view title,
                                  std::string_view fallback_title);
Result<std::string> folder_name_for(std::string_view name, const std::filesystem::path& saves_folder);
// The longest prefix of `text` within `max_units` UTF-16 code units; refuses to cut a character in two.
Result<std::string_view> truncate_folder_name(std::string_view text, std::size_t max_units);
bool is_reserved_name(std::string_view name);
std::string sanitize_title_chars(std::string_view title);

}  // namespace loam::saves
