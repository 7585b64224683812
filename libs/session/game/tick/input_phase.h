#pragma once

namespace loam {

struct LoadedGame;
class PlayerInput;

// The living player's inputs: the per-tick counters, every queued record in arrival order, at most
// one synthetic use while the use button is held and at most one continued-breaking step.
namespace input_phase {

void run(LoadedGame& game);
// Applies one record; false when the steps that follow an input are skipped for it.
bool dispatch(LoadedGame& game, const PlayerInput& input);

}  // namespace input_phase
}  // namespace loam
