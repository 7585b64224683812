#pragma once

#include <concepts>
#include <optional>
#include <utility>
#include <vector>

#include "core/shared.h"
#include "gamedata/recipes/recipes.h"
#include "session/entities/player_state.h"
#include "session/game/state/frame_driver.h"
#include "session/items/event_queues.h"
#include "session/items/inventory.h"
#include "session/items/item_stack.h"
#include "session/items/recipe_book.h"

namespace loam {

struct LoadedGame;
struct TimeCommand;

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
// while the use button would use again and no screen is open; `run` drives it.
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
// for the others, which `dispatch` applies; `recipes` are the world's, for placing one.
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

// Where the games read the records that act on their worlds differently; a world type holds its own
// as `kInputRules`.
struct InputRules {
  InventoryInputRules inventory;
  // The demo world has no commands: it answers each command record as not available before reading
  // it, where the saved world runs the command and the command answers so while commands are off.
  bool runs_commands = true;
  // The demo world has no chests, so nothing is closed after an input.
  bool has_chests = true;
};

// What the input phase reaches of a game: the player's records, the input ring of its frame driver,
// and the world's answers to the records that act on the world.
template <typename World>
concept InputWorld = requires(World& w, ItemStack stack, GameMode mode, const input::Weather& weather,
                              const TimeCommand& time) {
  { World::kInputRules } -> std::convertible_to<const InputRules&>;
  { w.player } -> std::same_as<PlayerState&>;
  { w.inventory } -> std::same_as<Shared<PlayerInventory>&>;
  { w.recipes } -> std::convertible_to<const std::optional<Shared<RecipeSet>>&>;
  { w.driver.input_ring } -> std::same_as<RingQueue<PlayerInput>&>;
  w.throw_item_from_player(std::move(stack), true);
  w.pick_block();
  { w.attack() } -> std::same_as<bool>;
  w.use_or_place();
  w.apply_consume_outcomes();
  w.refresh_held_kind();
  w.continue_breaking();
  requires World::kInputRules.runs_commands || requires { w.answer_commands_not_available(); };
  requires !World::kInputRules.runs_commands || requires {
    w.game_mode_command(mode);
    w.weather_command(weather);
    w.time_command(time);
    w.seed_command();
  };
  requires !World::kInputRules.has_chests || requires { w.close_chest(); };
};

// The use button's state: whether it is held, and whether an item use may start from it.
void use_button_state(PlayerState& player, std::uint8_t held);

// Applies one record; false when the steps that follow an input are skipped for it.
template <InputWorld World>
bool dispatch(World& world, const PlayerInput& input) {
  constexpr InputRules rules = World::kInputRules;
  if (apply_to_player(world.player, world.inventory, world.recipes, input)) return true;
  if (std::optional<ThrownStacks> thrown =
          apply_to_inventory(world.player, world.inventory, world.recipes, input, rules.inventory)) {
    for (ItemStack& stack : thrown->stacks) world.throw_item_from_player(std::move(stack), thrown->no_thrower);
    return true;
  }
  switch (input.kind()) {
    case InputKind::SetGameMode:
    case InputKind::SetWeather:
    case InputKind::TimeCommand:
    case InputKind::ShowSeed:
      if constexpr (!rules.runs_commands) {
        world.answer_commands_not_available();
      } else if (input.kind() == InputKind::SetGameMode) {
        world.game_mode_command(input.get<input::GameMode>()->mode);
      } else if (input.kind() == InputKind::SetWeather) {
        world.weather_command(*input.get<input::Weather>());
      } else if (input.kind() == InputKind::ShowSeed) {
        world.seed_command();
      } else if (const auto* time = input.get<input::Time>(); time && time->command) {
        world.time_command(*time->command);
      }
      break;
    case InputKind::PickBlock: world.pick_block(); break;
    case InputKind::Attack: return world.attack();
    case InputKind::UseButtonState: use_button_state(world.player, input.get<input::UseButtonState>()->held); break;
    case InputKind::Use: world.use_or_place(); break;
    default: break;
  }
  return true;
}

// The phase over either game: the counters, then each record with the steps that follow it, then the
// held attack's breaking step.
template <InputWorld World>
void run(World& world) {
  count_down(world.player);
  InputLoop loop;
  while (std::optional<PlayerInput> input = loop.next(world.driver.input_ring, world.player, *world.inventory)) {
    // The handle from before the input, so any change the input makes copies the inventory and the
    // recipe unlock sees it as a new handle.
    const Shared<PlayerInventory> before = world.inventory;
    if (!dispatch(world, *input)) continue;
    world.apply_consume_outcomes();
    if constexpr (World::kInputRules.has_chests) world.close_chest();
    recipe_book::unlock_on_inventory_change(before, world.inventory, world.recipes);
    world.refresh_held_kind();
  }
  if (breaking_held(world.player)) world.continue_breaking();
}

// The saved game's phase and its one record.
void run(LoadedGame& game);
bool dispatch(LoadedGame& game, const PlayerInput& input);

}  // namespace input_phase
}  // namespace loam
