#pragma once

#include <cstdint>
#include <optional>

#include "world/block_state.h"
#include "world/block_traits.h"

namespace loam {

// The block rules the buckets and bottles of the use chain follow; each reads the traits of the state's
// id, so a caller asks by the id it holds rather than by the name.

inline constexpr std::uint8_t kNotWaterHolder = 0;
inline constexpr std::uint8_t kWaterHolder = 1;
inline constexpr std::uint8_t kUnsupportedWaterHolder = 2;

// 0 holds no water (no "waterlogged", or a double slab), 1 a supported holder (fence family, ladder,
// stairs, chest, single slab), 2 any other waterloggable state.
std::uint8_t water_holder_kind(const BlockState& state, const BlockTraits& traits);

// The holder families an empty bucket may drain.
bool drainable_water_holder(const BlockState& state, const BlockTraits& traits);
// None for a plant a poured fluid does not wash away; else its kind in the washed plant queue.
std::optional<std::uint8_t> washable_plant(const BlockState& state, const BlockTraits& traits);

}  // namespace loam
