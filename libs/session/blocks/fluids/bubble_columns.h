#pragma once

#include <cstdint>
#include <string_view>

#include "core/error.h"
#include "core/position.h"
#include "session/blocks/fluids/bubble_column_staging.h"
#include "world/block_state.h"

namespace loam {

// The water tick of a new source on a column source waits this long.
inline constexpr std::int32_t kSourceWaterDelay = 20;

namespace bubble_columns {

// The fluid of a plain water state: "voxelmoor:water" with "level" as its one property.
Result<FluidState> water_state_level(const BlockState& state);
// Fails unless the state is a bubble column with a readable "drag".
Result<void> require_bubble_column_drag(const BlockState& state);

// Stages `state` at `position` with the fluid ticks, water ticks and neighbour reactions it brings.
// False ("stop") when the position already holds the state; nothing reaches the world before the
// runner applies the staged list.
Result<bool> update_bubble_column(BubbleStaging& staging, const IVec3& position, const BlockState& state);
// After a change at `position` to `state`: whether a new water source stands on a column source, and
// so needs its water column tick.
bool source_water_needs_tick(const BlockReads& reads, const IVec3& position, BlockStateId state);

}  // namespace bubble_columns
}  // namespace loam
