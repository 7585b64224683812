#pragma once

#include <cstdint>
#include <optional>

#include "world/block_state.h"

namespace loam {

// `LoadedGame::use_bucket`, `pour_bucket`, `use_glass_bottle` and `queue_fluid_cue` are declared with
// the game; this module holds the block rules they follow.

inline constexpr std::uint8_t kNotWaterHolder = 0;
inline constexpr std::uint8_t kWaterHolder = 1;
inline constexpr std::uint8_t kUnsupportedWaterHolder = 2;

// 0 holds no water (no "waterlogged", or a double slab), 1 a supported holder (fence family, ladder,
// stairs, chest, single slab), 2 any other waterloggable state.
std::uint8_t water_holder_kind(const BlockState& state);

// The holder families an empty bucket may drain.
bool drainable_water_holder(const BlockState& state);
// None for a plant a poured fluid does not wash away; else its kind in the washed plant queue.
std::optional<std::uint8_t> washable_plant(const BlockState& state);

}  // namespace loam
