#pragma once

#include <cstdint>

#include "session/items/effects.h"
#include "session/items/item_use.h"

namespace loam {

struct LoadedGame;

// Eating and drinking inside the tick: the player's use record with its event queue and drop list;
// the survival code's consume step drains both.
namespace item_use_phase {

// `hand` 0 the main hand (slot `slot`), 4 the offhand.
bool start(LoadedGame& game, std::uint8_t hand, std::uint8_t slot);
void validate(LoadedGame& game);
void tick(LoadedGame& game);

// demo
// Applies one resolved event to the effect slots (breathing effects to their own); true when speed
// or slowness changed.
bool apply_event_to_effects(ActiveEffects& effects, BreathingEffects& breathing, const ItemUseEvent& event);

}  // namespace item_use_phase
}  // namespace loam
