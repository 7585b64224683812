/*
 * Declares the step that handles one due tick within a tick context and answers with a
 * TickOutcome, beside a sound name and a cooldown.
 */
#pragma once

#include <cstdint>
#include <optional>

#include "session/blocks/redstone/sculk_sensor.h"
#include "session/game/tick/block_tick_kinds.h"
#include "world/block_state.h"

namespace loam {

namespace sculk_phase {

inline constexpr std::string_view kClickingStop = "voxelmoor:block.sculk_sensor.clicking_stop";
inline constexpr std::int32_t kCooldownTicks = 10;

TickOutcome run(DueTickContext& context, const DueTick& tick);

}  // namespace sculk_phase
}  // namespace loam
