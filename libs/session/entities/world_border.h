#pragma once

// The world border as the square outside which no spawn or respawn position is chosen: its bounds
// at a game time, and the two tests made against it.

#include <cstdint>

#include "core/error.h"
#include "core/position.h"
#include "persistence/data_documents.h"
#include "world/movement.h"

namespace loam {

// The square of one tick; a point is inside when min <= it < max on both axes.
struct BorderBounds {
  double min_x = 0;
  double max_x = 0;
  double min_z = 0;
  double max_z = 0;
  friend bool operator==(const BorderBounds&, const BorderBounds&) = default;
};

struct BorderColumn {
  std::int32_t x = 0;
  std::int32_t z = 0;
  bool moved_to_center = false;
  friend bool operator==(const BorderColumn&, const BorderColumn&) = default;
};

namespace world_border {

inline constexpr double kBoundLimit = 29'999'984.0;

}  // namespace world_border

// `time`: ticks the game has run since the world was opened.
Result<BorderBounds> world_border_bounds(const WorldBorder& border, std::uint64_t time);
// The spawn's column when it lies inside, else the border's floored centre. The spawn's y is not read.
Result<BorderColumn> spawn_column_within_border(const IVec3& spawn, const BorderBounds& bounds, double center_x,
                                                double center_z);
// Whether the box's horizontal extent lies inside; y is not tested.
bool box_within_border(const BorderBounds& bounds, const Aabb& box);

}  // namespace loam
