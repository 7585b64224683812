#pragma once

#include <cstdint>
#include <string_view>

#include "core/error.h"
#include "core/position.h"
#include "session/blocks/bubble_column.h"
#include "world/block_state.h"

namespace loam {

// Tick kinds of a column update: a water tick and a bubble-column tick.
inline constexpr std::uint8_t kWaterColumnTick = 0;
inline constexpr std::uint8_t kBubbleColumnTick = 1;

namespace bubble_columns {

// The fluid of a plain water state: "voxelmoor:water" with "level" as its one property.
Result<FluidState> water_state_level(const BlockState& state);
// Fails unless the state is a bubble column with a readable "drag".
Result<void> require_bubble_column_drag(const BlockState& state);

// Stages `state` at `position` with the fluid ticks, water ticks and neighbour reactions it brings.
// False ("stop") when the position already holds the state; nothing reaches the world before the
// runner applies the staged list.
Result<bool> update_bubble_column(BubbleStaging& staging, const IVec3& position, const BlockState& state);

}  // namespace bubble_columns
}  // namespace loam
