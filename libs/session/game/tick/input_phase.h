#pragma once

#include <optional>
#include <vector>

#include "core/shared.h"
#include "session/items/event_queues.h"
#include "session/items/item_stack.h"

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

// Where the games read an inventory record differently.
struct InventoryInputRules {
  // The demo swaps with a number key and drops from a slot only while a screen is open; the saved
  // world at any time.
  bool number_swap_needs_screen = false;
  bool slot_drop_needs_screen = false;
  // The demo lets go of the attack at a drop of the selected stack before it looks for a stack; the
  // saved world once a stack was dropped.
  bool drop_releases_attack_first = false;
};

// The stacks an inventory record leaves for the world to throw from the player.
struct ThrownStacks {
  std::vector<ItemStack> stacks;
  bool no_thrower = true;
};

// Applies a record that changes the player's inventory: the screen toggle, slot clicks, drags and
// drops, number-key swaps and the drops of the selected or carried stack. None for the others.
std::optional<ThrownStacks> apply_to_inventory(PlayerState& player, Shared<PlayerInventory>& inventory,
                                               const std::optional<Shared<RecipeSet>>& recipes,
                                               const PlayerInput& input, const InventoryInputRules& rules);

void run(LoadedGame& game);
// Applies one record of the saved game; false when the steps that follow an input are skipped for it.
bool dispatch(LoadedGame& game, const PlayerInput& input);

}  // namespace input_phase
}  // namespace loam
