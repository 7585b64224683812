#pragma once

#include <cstdint>

namespace loam {

// The four crops a farmland holds; the value indexes the crop table (seed, block, last age).
enum class CropKind : std::uint8_t { Wheat = 0, Carrots = 1, Potatoes = 2, Beetroots = 3 };

}  // namespace loam
