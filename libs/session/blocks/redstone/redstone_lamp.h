#pragma once

#include <cstdint>

#include "core/position.h"
#include "session/blocks/redstone/redstone_signal.h"
#include "world/block_state.h"
#include "world/collision.h"

namespace loam {

struct BlockWrites;

namespace redstone_lamp {

inline constexpr std::string_view kLampName = "voxelmoor:redstone_lamp";

// Whether a lamp is lit; none for another block or a lamp with other or more properties, which the
// lamp rules leave alone.
OptionalBool redstone_lamp_lit_state(const BlockState& state);
// Whether a neighbour powers the lamp at `position` (origin-relative); undecided where a neighbour
// cannot be read, and then the lamp keeps its state.
OptionalBool has_power(const SignalReads& reads, const IVec3& position);
// Lights a lamp at once when powered; a lit one without power goes out on its tick.
void update(BlockWrites& game, const SignalReads& signals, const IVec3& position);

}  // namespace redstone_lamp

// The power a lamp at `position` would get with `planned` (and its traits) standing at
// `planned_position` (both origin-relative), by the lamp's own rule.
OptionalBool planned_neighbour_signal(const IVec3& position, const IVec3& planned_position, const BlockState& planned,
                                      const BlockTraits& planned_traits, const SignalReads& reads);

}  // namespace loam
