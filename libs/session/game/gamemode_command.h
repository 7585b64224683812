#pragma once

#include <cstdint>
#include <string_view>

namespace loam::gamemode_command {

inline constexpr std::uint8_t kNotRecognised = 255;

// The mode byte (0 survival, 1 creative, 2 adventure, 3 spectator) of a /gamemode line, or
// `kNotRecognised`.
std::uint8_t parse(std::string_view line);

}  // namespace loam::gamemode_command
