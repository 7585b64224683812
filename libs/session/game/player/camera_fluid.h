#pragma once

#include <array>
#include <cstdint>

namespace loam {

struct LoadedGame;

// What the camera is in, for the view's fog and overlays. Camera points are local.

enum class SubmersionKind : std::uint8_t { None = 0, Water = 1, Lava = 2, PowderSnow = 3 };

SubmersionKind camera_in_powder_snow(const LoadedGame& game, const std::array<double, 3>& camera,
                                   const std::array<std::array<double, 3>, 5>& offsets);
bool camera_in_water(const LoadedGame& game, const std::array<double, 3>& camera);

}  // namespace loam
