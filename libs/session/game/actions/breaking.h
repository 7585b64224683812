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
// Once per tick after the inputs, while the button is held.
void continue_breaking(LoadedGame& game);

}  // namespace breaking
}  // namespace loam
