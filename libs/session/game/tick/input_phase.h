#pragma once

#include <optional>

#include "core/shared.h"
#include "session/items/event_queues.h"

namespace loam {

struct LoadedGame;
struct PlayerInventory;
struct PlayerState;
struct RecipeSet;
class PlayerInput;

// The living player's inputs: the per-tick counters, every queued record in arrival order, at most
// one synthetic use while the use button is held and at most one continued-breaking step.
namespace input_phase {

// The hurt cooldown, the ticks alive and the use cooldown, before any input.
void count_down(PlayerState& player);
// Whether a held use button would use again: no cooldown and no item in use.
bool use_repeats(const PlayerState& player);
// Whether a held attack button keeps breaking: no item in use, in survival or creative mode.
bool breaking_held(const PlayerState& player);

// The loop's order over `ring`: every queued record in arrival order, then at most one synthetic use
// while the use button would use again and no screen is open. Each world applies the records with its
// own dispatch, after `count_down`, and keeps the inventory handle from before each one; the loop's
// breaking step follows when `breaking_held`.
class InputLoop {
 public:
  // The next record to apply; none once the loop is over.
  std::optional<PlayerInput> next(RingQueue<PlayerInput>& ring, const PlayerState& player,
                                  const PlayerInventory& inventory);

 private:
  bool synthetic_made_ = false;
};

// Applies a record that changes only the player's own records, read alike in both games: movement,
// look, hotbar and flight choices, the recipe book and offhand swap, and the released buttons. False
// for the others, which each world's dispatch applies; `recipes` are the world's, for placing one.
bool apply_to_player(PlayerState& player, Shared<PlayerInventory>& inventory,
                     const std::optional<Shared<RecipeSet>>& recipes, const PlayerInput& input);

void run(LoadedGame& game);
// Applies one record of the saved game; false when the steps that follow an input are skipped for it.
bool dispatch(LoadedGame& game, const PlayerInput& input);

}  // namespace input_phase
}  // namespace loam
