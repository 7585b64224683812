#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace loam::dye {

inline constexpr std::size_t kDyeColourCount = 16;

// The sixteen dye colours in the game's colour order; coloured blocks and items are named
// "<colour>_<thing>" with one of them.
inline constexpr std::array<std::string_view, kDyeColourCount> kDyeColours = {
    "white",      "orange", "magenta", "light_blue", "yellow", "lime",  "pink", "gray",
    "light_gray", "cyan",   "purple",  "blue",       "brown",  "green", "red",  "black",
};

// Exact, without a namespace.
constexpr bool is_dye_colour(std::string_view text) {
  return std::find(kDyeColours.begin(), kDyeColours.end(), text) != kDyeColours.end();
}

}  // namespace loam::dye
