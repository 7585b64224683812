#pragma once

#include <array>
#include <cstdint>

namespace loam::sine_table {

inline constexpr std::size_t kEntries = 65536;
inline constexpr float kIndexPerRadian = 10430.378f;

// The shared table of 65536 sines over one full turn: entry i is the sine of i / 10430.378350470453
// rounded to a 32-bit float.
const std::array<float, kEntries>& table();

// The sine the table is built from, computed here rather than by the C library, whose sines differ
// between systems (some take the x87 instruction, inexact near multiples of pi), so the game's
// results are the same everywhere. Within one unit in the last place; `radians` must be finite with
// a magnitude below 2^19.
double exact_sin(double radians);

// The table index of an angle in radians: angle * 10430.378, truncated toward zero (saturating
// like the game's float-to-int conversion), wrapped to the table.
std::uint32_t index_of(float radians);

inline float sin(float radians) { return table()[index_of(radians)]; }
// Cosine reads a quarter turn (0x4000 entries) further on.
inline float cos(float radians) { return table()[(index_of(radians) + 0x4000) & 0xFFFF]; }

// The readers for angles taken as 64-bit floats: the index is angle * 10430.378350470453 in 64-bit
// arithmetic, cut toward zero with saturation (NaN 0), low 16 bits. The cosine adds the quarter turn
// before the cut, so for negative angles it can read one entry away from `cos`.
inline constexpr double kIndexPerRadianWide = 10430.378350470453;
std::uint32_t index_of_f64(double radians);
std::uint32_t cos_index_of_f64(double radians);

inline float sin_f64(double radians) { return table()[index_of_f64(radians)]; }
inline float cos_f64(double radians) { return table()[cos_index_of_f64(radians)]; }

}  // namespace loam::sine_table
