#pragma once

#include <cstdint>

#include "session/items/effects.h"

namespace loam {

struct LoadedGame;

namespace status_effects {

// Whether an interval effect acts this tick: `limit` is the amplifier from which it acts every tick,
// `interval` the interval at amplifier 0; an infinite effect counts with `ticks_alive`.
bool due(const EffectSlot& slot, std::int32_t interval, std::uint8_t limit, std::int32_t ticks_alive);

// Location effects on a block change, the effects view, the breathing and status effect countdowns,
// and poison, regeneration and hunger.
void run(LoadedGame& game);

}  // namespace status_effects
}  // namespace loam
