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

// The renderer's lookup, scaled in 64-bit floats: index = trunc(angle * 10430.378350470453), saturating
// and NaN as 0, low 16 bits; entry i = sin(i / 10430.378350470453) narrowed to 32 bits. The cosine adds
// the quarter turn to the scaled angle before truncating, so it is not the sine's index plus 0x4000.
inline constexpr double kIndexPerRadian64 = 10430.378350470453;

const std::array<float, kEntries>& table64();
std::uint32_t index_of64(double scaled_angle);
inline float sin64(double radians) { return table64()[index_of64(radians * kIndexPerRadian64)]; }
inline float cos64(double radians) { return table64()[index_of64(radians * kIndexPerRadian64 + 16384.0)]; }

}  // namespace loam::sine_table
