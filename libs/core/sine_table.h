#pragma once

#include <array>
#include <cstdint>

namespace loam::sine_table {

inline constexpr std::size_t kEntries = 65536;
inline constexpr float kIndexPerRadian = 10430.378f;

// The shared table of 65536 sines over one full turn.
const std::array<float, kEntries>& table();

// The table index of an angle in radians: angle * 10430.378, truncated toward zero (saturating
// like the game's float-to-int conversion), wrapped to the table.
std::uint32_t index_of(float radians);

inline float sin(float radians) { return table()[index_of(radians)]; }
// Cosine reads a quarter turn (0x4000 entries) further on.
inline float cos(float radians) { return table()[(index_of(radians) + 0x4000) & 0xFFFF]; }

}  // namespace loam::sine_table
