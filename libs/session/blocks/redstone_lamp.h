#pragma once

#include <cstdint>

#include "core/position.h"
#include "session/blocks/redstone_signal.h"
#include "world/block_state.h"

namespace loam {

struct BlockWrites;

namespace redstone_lamp {

inline constexpr std::string_view kLampName = "voxelmoor:redstone_lamp";

// 1 lit, 0 unlit, 2 not a lamp (another block, or a lamp with other or more properties).
std::uint8_t redstone_lamp_lit_state(const BlockState& state);
// Whether a neighbour powers the lamp at `position` (origin-relative): 1 powered, 0 not, 2 undecided.
std::uint8_t has_power(const SignalReads& reads, const IVec3& position);
// Lights a lamp at once when powered; a lit one without power goes out on its tick.
void update(BlockWrites& game, const SignalReads& signals, const IVec3& position);

}  // namespace redstone_lamp

// The power a lamp at `position` would get with `planned` standing at `planned_position` (both
// origin-relative): 1 powered, 0 not, 2 undecided, by the lamp's own rule.
std::uint8_t planned_neighbour_signal(const IVec3& position, const IVec3& planned_position, const BlockState& planned,
                                      const SignalReads& game);

}  // namespace loam
