#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "core/position.h"
#include "world/block_state.h"
#include "world/collision.h"
#include "world/loaded.h"

// The block the look ray meets first: a walk through the block grid that clips the ray against
// each cell's outline shape, and for the bottle and bucket uses against fluid sources too.
namespace loam {

// What the walk reads of a saved world. Cells are in the caller's frame; `origin` turns them into
// world positions.
struct SavedBlockView {
  const LoadedWorld* world = nullptr;
  IVec3 origin;
  std::int32_t min_y = 0;
  std::int32_t top = 0;  // exclusive
  BlockStateId air = 0;
  // Outline shapes by state; an id past the end or an absent entry is the full cube, unless the
  // state holds a fluid (a bubble column, a water plant), which the ray passes like the fluid itself.
  std::span<const std::optional<CollisionShape>> shapes;
  std::span<const FluidState> fluids;

  // The state of a fully generated chunk's cell within the build height; none elsewhere.
  std::optional<BlockStateId> full_chunk_block_at(const IVec3& cell) const;
};

namespace raycast {

inline constexpr float kFluidSourceHeight = 0.8888889f;

std::optional<SegmentHit> target_block(const std::array<float, 3>& start, const std::array<float, 3>& direction,
                                       float reach, const SavedBlockView& view);
std::optional<SegmentHit> target_block_for_use(const std::array<float, 3>& start, const std::array<float, 3>& direction,
                                               float reach, const SavedBlockView& view);

}  // namespace raycast
}  // namespace loam
