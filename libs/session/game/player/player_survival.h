#pragma once

// The player's survival bookkeeping with the saved game's own records: the consumed items' outcomes
// reaching the status effects, and catching fire.

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/random.h"
#include "session/entities/survival.h"
#include "session/game/state/player_hit_records.h"
#include "session/items/item_use.h"

namespace loam {

struct LoadedGame;
struct GameWorld;
struct PlayerState;
struct EventQueues;

namespace survival {

// What the consumed items' events come to before they reach the player: their sounds in order and
// the events whose effects apply.
struct ConsumeOutcomes {
  std::vector<ConsumeSound> sounds;
  std::vector<ItemUseEvent> applying;
};

// Rolls the events in order from `random`, their particles into `particles`. The sounds and effects
// are then each world's to play and apply, and the remainders its to throw from the player.
ConsumeOutcomes consume_outcomes(std::vector<ItemUseEvent> events, Lcg48Random& random, ConsumeParticleSink& particles);

// Takes item use's pending events and remainders whole and applies them. The one place where consumed
// items reach the saved player's status effects.
void apply_consume_results(LoadedGame& game);

// Sets the player burning for `ticks` scaled by the burning time, never lowering the fire.
void ignite_player(const PlayerHitRecords& harm, std::int32_t ticks);

}  // namespace survival
}  // namespace loam
