#pragma once

#include <cstdint>

namespace loam {

// The block a falling block is made of; the numbers are the variant byte its scheduled tick carries.
enum class FallingBlockKind : std::uint8_t { Sand = 0, RedSand = 1, Gravel = 2 };

}  // namespace loam
