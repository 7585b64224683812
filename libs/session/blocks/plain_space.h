#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "core/position.h"
#include "world/loaded.h"
#include "world/movement.h"

namespace loam {

// The grown swept boxes already scanned in this pass, by their integer bounds (x0, y0, z0, x1, y1,
// z1), with whether every cell was plain. The caller owns it and clears it each tick.
struct PlainSpaceCache {
  static constexpr std::size_t kMaxEntries = 4096;
  std::map<std::array<std::int32_t, 6>, bool> entries;
};

namespace plain_space {

// The most cells a grown swept box may hold to be scanned.
inline constexpr std::int64_t kMaxCells = 4096;

// Whether a block state is air or plain full-cube terrain.
bool is_plain_block(const BlockState& state);

// Whether the box swept by `motion` and grown by one block touches only air and plain terrain, and
// the box itself is in air. False only means that openness was not shown. Positions are relative to
// `origin`; the build height [min_y, max_y) is absolute.
bool is_open_plain_space(PlainSpaceCache& cache, const LoadedWorld& world, const IVec3& origin, std::int32_t min_y,
                         std::int32_t max_y, const Aabb& box, const DVec3& motion);

}  // namespace plain_space
}  // namespace loam
