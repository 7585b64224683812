#pragma once

#include "core/shared.h"
#include "session/items/event_queues.h"

namespace loam {

struct LoadedGame;
struct PlayerInventory;
class PlayerInput;

// The living player's inputs: the per-tick counters, every queued record in arrival order, at most
// one synthetic use while the use button is held and at most one continued-breaking step.
namespace input_phase {

// What the input loop asks of the player it runs for. The saved game and the demo world each answer
// from their own records and rules; the order of the steps is the loop's alone.
class InputTarget {
 public:
  virtual ~InputTarget() = default;
  // The hurt cooldown, the ticks alive and the use cooldown, before any input.
  virtual void count_down() = 0;
  // Whether a held use button would use again: no cooldown and no item in use.
  virtual bool use_repeats() const = 0;
  // Whether a held attack button keeps breaking: no item in use, in survival or creative mode.
  virtual bool breaking_held() const = 0;
  // Applies one record; false when the steps that follow an input are skipped for it.
  virtual bool dispatch(const PlayerInput& input) = 0;
  // The steps after an applied input; `before` is the inventory handle from before it.
  virtual void after_input(const Shared<PlayerInventory>& before) = 0;
  virtual void continue_breaking() = 0;
};

// Runs the loop over `ring`; `inventory` is the player's handle, read for its screen and kept from
// before each input.
void drain(RingQueue<PlayerInput>& ring, const Shared<PlayerInventory>& inventory, InputTarget& target);

void run(LoadedGame& game);
// Applies one record of the saved game; false when the steps that follow an input are skipped for it.
bool dispatch(LoadedGame& game, const PlayerInput& input);

}  // namespace input_phase
}  // namespace loam
