#pragma once

#include <cstdint>
#include <optional>

#include "world/block_state.h"
#include "world/block_traits.h"

namespace loam {

// The block rules the buckets and bottles of the use chain follow; each reads the traits of the state's
// id, so a caller asks by the id it holds rather than by the name.

// Whether a state takes poured water into itself: a double slab or a state without "waterlogged" holds
// none; the fence family, ladders, stairs, chests and single slabs are the holders a bucket fills; any
// other waterloggable state refuses the pour.
enum class WaterHolder : std::uint8_t { None = 0, Supported = 1, Unsupported = 2 };
WaterHolder water_holder_kind(const BlockState& state, const BlockTraits& traits);

// The holder families an empty bucket may drain.
bool drainable_water_holder(const BlockState& state, const BlockTraits& traits);
// None for a plant a poured fluid does not wash away; else its kind in the washed plant queue.
std::optional<std::uint8_t> washable_plant(const BlockState& state, const BlockTraits& traits);

}  // namespace loam
