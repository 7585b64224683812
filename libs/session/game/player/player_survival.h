#pragma once

// The player's survival bookkeeping with the saved game's own records: the consumed items' outcomes
// reaching the status effects, and catching fire.

#include <cstdint>
#include <string_view>

#include "session/entities/survival.h"

namespace loam {

struct LoadedGame;
struct GameWorld;
struct PlayerState;
struct EventQueues;

namespace survival {

// Takes item use's pending events whole and applies them in order (sounds, particles and random rolls
// first, then the effects of those that apply), then throws the pending remainders from the player.
// The one place where consumed items reach the player's status effects.
void apply_consume_results(LoadedGame& game);

// Sets the player burning for `ticks` scaled by the burning time, never lowering the fire.
void ignite_player(LoadedGame& game, std::int32_t ticks);
// A sound at the player's feet in world coordinates, at volume 0.5 and pitch 0.75.
void play_sound_at_player(const GameWorld& world, const PlayerState& player, EventQueues& queues,
                          std::string_view static_sound);

}  // namespace survival
}  // namespace loam
