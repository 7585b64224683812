#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/position.h"

namespace loam {

// The six neighbours in the order the reactions visit them: -x, +x, -z, +z, -y, +y.
inline constexpr std::array<IVec3, 6> kNeighbourOffsets = {
    IVec3{-1, 0, 0}, IVec3{1, 0, 0}, IVec3{0, 0, -1}, IVec3{0, 0, 1}, IVec3{0, -1, 0}, IVec3{0, 1, 0},
};

namespace neighbour_ticks {

// The falling block kind of "sand", "red_sand" and "gravel" (0, 1 and 2), with or without the namespace.
std::optional<std::uint8_t> falling_kind(std::string_view name);

}  // namespace neighbour_ticks
}  // namespace loam
