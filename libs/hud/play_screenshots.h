#pragma once

// F2 screenshots and clicks on the open chat in play: the request to the renderer, the outcome as a
// chat entry, screenshot links opened in the system viewer and chat texts copied or typed, and what
// lies under the cursor on an open container screen.

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace loam {

// Element answers beside the slot kinds of the container hit test.
inline constexpr std::uint8_t kOutsideScreen = 6;
inline constexpr std::uint8_t kOnScreenNoElement = 7;

namespace play_screenshots {

inline constexpr std::string_view kCannotOpen = "Cannot open screenshot: ";
inline constexpr std::string_view kCannotCopy = "Cannot copy chat text: ";
inline constexpr std::string_view kScreenshotsFolder = "screenshots";
// At most this many ticks are taken off a slow screenshot's stamp.
inline constexpr std::uint64_t kMaxStampLag = 200;

}  // namespace play_screenshots

// True when some component of the path steps to a parent folder.
bool path_has_parent_component(const std::filesystem::path& path);

}  // namespace loam
