#pragma once

#include "core/shared.h"
#include "session/items/event_queues.h"

namespace loam {

struct LoadedGame;
struct PlayerInventory;
struct PlayerState;
class PlayerInput;

// The living player's inputs: the per-tick counters, every queued record in arrival order, at most
// one synthetic use while the use button is held and at most one continued-breaking step.
namespace input_phase {

// What the input loop asks of the world it runs in. The saved game and the demo world each apply an
// input with their own rules; the counters and buttons are the player record's, and the order of the
// steps is the loop's alone.
class InputTarget {
 public:
  virtual ~InputTarget() = default;
  // Applies one record; false when the steps that follow an input are skipped for it.
  virtual bool dispatch(const PlayerInput& input) = 0;
  // The steps after an applied input; `before` is the inventory handle from before it.
  virtual void after_input(const Shared<PlayerInventory>& before) = 0;
  virtual void continue_breaking() = 0;
};

// The hurt cooldown, the ticks alive and the use cooldown, before any input.
void count_down(PlayerState& player);
// Whether a held use button would use again: no cooldown and no item in use.
bool use_repeats(const PlayerState& player);
// Whether a held attack button keeps breaking: no item in use, in survival or creative mode.
bool breaking_held(const PlayerState& player);

// Runs the loop over `ring` for `player`; `inventory` is the player's handle, read for its screen and
// kept from before each input.
void drain(RingQueue<PlayerInput>& ring, PlayerState& player, const Shared<PlayerInventory>& inventory,
           InputTarget& target);

void run(LoadedGame& game);
// Applies one record of the saved game; false when the steps that follow an input are skipped for it.
bool dispatch(LoadedGame& game, const PlayerInput& input);

}  // namespace input_phase
}  // namespace loam
