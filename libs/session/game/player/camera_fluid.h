#pragma once

#include <array>
#include <cstdint>

namespace loam {

struct LoadedGame;

// What the camera is in, for the view's fog and overlays. Camera points are local.

// 0 none, 1 water, 2 lava, 3 powder snow.
std::uint8_t camera_in_powder_snow(const LoadedGame& game, const std::array<double, 3>& camera,
                                   const std::array<std::array<double, 3>, 5>& offsets);
bool camera_in_water(const LoadedGame& game, const std::array<double, 3>& camera);

}  // namespace loam
