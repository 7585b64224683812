#pragma once

#include "session/entities/player_state.h"

namespace loam {

struct LoadedGame;

// The attack button: a press swings the arm and starts or continues breaking the block under the
// crosshair, a release loses the progress, and while it is held the tick keeps breaking.
namespace breaking {

// Kind 24. False when the attack charge was too low: the input then ends at once, without the
// steps that follow every other input.
bool attack(LoadedGame& game);
// Kind 25.
void release(PlayerState& player);
// Once per tick after the inputs, while the button is held.
void continue_breaking(LoadedGame& game);
// What the break speed reads of the player: its mining values and its haste, conduit power and
// mining fatigue effects.
MiningParams mining_context(const PlayerState& player);

}  // namespace breaking
}  // namespace loam
