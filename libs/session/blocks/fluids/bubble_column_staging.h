#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "gamedata/blocks/bubble_column_tags.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/records/world_tick_types.h"
#include "world/block_state.h"

namespace loam {

inline constexpr std::size_t kBubbleStagingLimit = 65536;

// One staged step of a bubble column update, applied by the tick runner in order.
struct BubbleChange {
  enum class Kind : std::uint8_t { Block, FluidTick, ColumnTick };
  Kind kind = Kind::Block;
  IVec3 position;                                    // relative
  BlockState state;                                  // Block
  FluidState fluid;                                  // FluidTick
  ColumnTickBlock variant = ColumnTickBlock::Water;  // ColumnTick
  std::int32_t delay = 0;                            // ColumnTick
};

// The states a bubble column update has staged so far, over the running game's blocks.
struct BubbleStaging {
  BlockReads reads;
  const BubbleColumnTags& tags;
  std::vector<BubbleChange> changes;
  std::map<IVec3, BlockState> staged;

  // The staged state at `relative`, else the world's; fails where the world cannot tell.
  Result<BlockState> state_at(const IVec3& relative) const;
  // Stages a block change and remembers the state for later reads.
  void stage_block(const IVec3& relative, BlockState state);

  // fluids
  // The state one block lower, read as `state_at` reads.
  Result<BlockState> support_state(const IVec3& relative) const;
  // Appends a change; fails once the list holds kBubbleStagingLimit changes.
  Result<void> push(BubbleChange change);
  // A water tick in 20 for a source standing on a column source, where columns may occupy water.
  Result<void> stage_source_water_tick(const IVec3& relative, const FluidState& fluid, std::string_view block_name);
};

// A water or lava source that a column may stand in, or any bubble column.
Result<bool> is_liquid_source_block(const BlockState& state, const BubbleColumnTags& tags);

// "true" or "false" of a bubble column's "drag"; none otherwise.
std::optional<bool> bubble_column_drag(const BlockState& state);
std::optional<bool> bubble_column_drag(const BlockState& state, const BlockTraits& traits);
// The level of a water state.
Result<std::uint8_t> water_state_level(const BlockState& state);

namespace bubble_column_staging {

BlockState state_above_support(const BlockState& support, const BlockState& current, const BubbleColumnTags& tags);
Result<void> spread_up(BubbleStaging& staging, IVec3 position, const BlockState& support, const BlockState& current,
                       const BubbleColumnTags& tags);
Result<void> column_tick(BubbleStaging& staging, const IVec3& position, const BubbleColumnTags& tags);
Result<void> water_tick(BubbleStaging& staging, const IVec3& position, const BlockState& state,
                        const BubbleColumnTags& tags);

}  // namespace bubble_column_staging
}  // namespace loam
