/*
 * Applies the player's inputs to the saved game and holds the record handling that the loop
 * templates in the header build on. SavedWorld wraps the loaded game in the calls those templates
 * expect. A record is offered to apply_to_player, then to apply_to_inventory, and what neither
 * takes goes to the world's own actions. The inventory is a shared handle: functions check first
 * and call make_mut only when they are about to edit, because run compares the handles from before
 * and after each input. Stacks that leave the inventory are returned, and the caller throws them.
 */
#include "session/game/tick/input_phase.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "session/entities/item_drops.h"
#include "session/entities/player_mining.h"
#include "session/entities/published_view.h"
#include "session/game/actions/breaking.h"
#include "session/game/actions/use_chain.h"
#include "session/game/player/player_actions.h"
#include "session/game/player/player_survival.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/time_command.h"
#include "session/game/tick/chat_commands.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/chest_opening.h"
#include "session/items/active_registries.h"
#include "session/items/inventory_inputs.h"
#include "session/items/recipe_book.h"

namespace loam::input_phase {
namespace {

// NaN and infinities become 0, as clamping would let NaN through. A value of 2.5 becomes 1.
float movement_axis(float value) { return std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f; }

// Replacing the whole record clears the started flag and the item in use together.
void end_active_use(PlayerState& player) { player.active_use = ActiveItemUse{}; }

// Mining progress goes with the button, so breaking_held turns false and a later attack does not
// resume the old progress.
void release_attack(PlayerState& player) {
  player.actions.attack_held = 0;
  player.actions.attack_result = 0;
  player.mining.reset();
}

bool spectator(const PlayerState& player) { return player.game_mode == GameMode::Spectator; }

// Built on the first call and reused by every later one.
const ArmorChangeRule& armor_rule() {
  static const ArmorChangeRule rule = enchantment_armor_change_rule();
  return rule;
}

std::vector<ItemStack> inventory_input(const PlayerState& player, Shared<PlayerInventory>& inventory,
                                       const std::optional<Shared<RecipeSet>>& recipes, const PlayerInput& input,
                                       const InventoryInputRules& rules, bool& no_thrower) {
  // Spectators leave before make_mut, so their inventory handle stays the same.
  if (spectator(player)) return {};
  const InventoryContext context{recipes, player.game_mode == GameMode::Creative, armor_rule()};
  if (const auto* c = input.get<input::ClickSlot>()) {
    return inventory_click(PlayerInventory::make_mut(inventory), context, static_cast<ItemSlotKind>(c->slot_kind),
                           c->slot_index, c->button);
  }
  if (const auto* q = input.get<input::ShiftClickSlot>()) {
    return inventory_quick_move(PlayerInventory::make_mut(inventory), context, static_cast<ItemSlotKind>(q->slot_kind),
                                q->slot_index);
  }
  if (const auto* d = input.get<input::DragSlots>()) {
    return inventory_drag(PlayerInventory::make_mut(inventory), context, d->phase, d->slot_kind, d->slot_index,
                          d->button, d->flag);
  }
  if (const auto* f = input.get<input::DropFromSlot>()) {
    // Only a drop from a slot names the player as thrower; the other three kinds leave the
    // caller's value as it was.
    no_thrower = false;
    if (rules.slot_drop_needs_screen && !has_screen(inventory->screen)) return {};
    return inventory_drop_from_slot(PlayerInventory::make_mut(inventory), context,
                                    static_cast<ItemSlotKind>(f->slot_kind), f->slot_index, f->whole_stack != 0);
  }
  return {};
}

std::vector<ItemStack> drop_selected(PlayerState& player, Shared<PlayerInventory>& inventory, bool whole_stack,
                                     const InventoryInputRules& rules) {
  if (spectator(player) || has_screen(inventory->screen)) return {};
  // Under this rule the attack ends even if the selected slot turns out to be empty. Without it,
  // only a successful drop releases the attack.
  if (rules.drop_releases_attack_first) release_attack(player);
  const PlayerInventory& current = *inventory;
  // The slot is checked through the read-only handle, so an empty one causes no copy of the
  // inventory.
  if (current.selected_slot >= kMainSlots || !current.main[current.selected_slot]) return {};
  PlayerInventory& edited = PlayerInventory::make_mut(inventory);
  // The stack's own split, so a dropped item is a checked stack like every other one that leaves.
  std::optional<ItemStack> dropped = PlayerInventory::drop_carried(edited.main[edited.selected_slot], whole_stack);
  if (!dropped) return {};
  ++edited.revision;
  release_attack(player);
  std::vector<ItemStack> thrown;
  thrown.push_back(std::move(*dropped));
  return thrown;
}

std::vector<ItemStack> drop_carried(const PlayerState& player, Shared<PlayerInventory>& inventory, bool whole_stack) {
  // This needs an open screen while drop_selected needs a closed one, so in any given state at
  // most one of the two drops something.
  if (spectator(player) || !has_screen(inventory->screen) || !inventory->carried) return {};
  PlayerInventory& edited = PlayerInventory::make_mut(inventory);
  std::vector<ItemStack> dropped = drop_carried_stacks(edited, whole_stack);
  // The revision moves only when a stack really left.
  if (!dropped.empty()) ++edited.revision;
  return dropped;
}

void recipe_book_settings(Shared<PlayerInventory>& inventory, const input::RecipeBookSettings& settings) {
  if (!has_screen(inventory->screen)) return;
  const RecipeBook& book = *inventory->recipe_book;
  // Settings that are already in place return before make_mut and leave the revision alone.
  if (book.isGuiOpen == (settings.first != 0) && book.isFilteringCraftable == (settings.second != 0)) return;
  PlayerInventory& edited = PlayerInventory::make_mut(inventory);
  // The book is a shared handle inside a shared inventory, so each must be made mutable in turn.
  // Writing without this would also change the handle that run keeps from before the input.
  RecipeBook& edited_book = RecipeBook::make_mut(edited.recipe_book);
  edited_book.isGuiOpen = settings.first != 0;
  edited_book.isFilteringCraftable = settings.second != 0;
  ++edited.revision;
}

void swap_offhand(const PlayerState& player, Shared<PlayerInventory>& inventory) {
  if (spectator(player) || has_screen(inventory->screen)) return;
  const PlayerInventory& current = *inventory;
  // One filled side is enough for a swap, which then moves the item across. With both sides empty
  // nothing changes.
  if (current.selected_slot >= kMainSlots || (!current.main[current.selected_slot] && !current.offhand)) return;
  PlayerInventory& edited = PlayerInventory::make_mut(inventory);
  std::swap(edited.main[edited.selected_slot], edited.offhand);
  ++edited.revision;
}

// The saved game as the input phase reaches it.
struct SavedWorld {
  // The defaults are the saved game's rules: commands run, chests are closed after inputs, and
  // number keys and slot drops work without a screen.
  static constexpr InputRules kInputRules{};

  explicit SavedWorld(LoadedGame& game)
      : game(game),
        player(game.player),
        inventory(game.inventory),
        recipes(game.installed.recipes),
        driver(game.driver) {}

  // These are references into the game, so a SavedWorld must not outlive it. It has no state of
  // its own and is built anew for each run or dispatch.
  LoadedGame& game;
  PlayerState& player;
  Shared<PlayerInventory>& inventory;
  const std::optional<Shared<RecipeSet>>& recipes;
  FrameDriver& driver;

  void throw_item_from_player(ItemStack stack, bool no_thrower) {
    inventory::throw_item_from_player(game.items, std::move(stack), game.world.origin, player.position,
                                      ThrowLook{player.yaw, player.pitch, player.pose}, no_thrower);
  }
  void game_mode_command(GameMode mode) {
    chat_commands::game_mode(CommandRecords(game), BlockReads(game), player, game.survival.flags, mode);
  }
  void weather_command(const input::Weather& command) { chat_commands::weather(CommandRecords(game), command); }
  void time_command(const TimeCommand& command) { chat_commands::time(CommandRecords(game), command); }
  void seed_command() { chat_commands::seed(CommandRecords(game)); }
  void pick_block() { use_chain::pick_block(game); }
  bool attack() { return breaking::attack(game); }
  void use_or_place() { use_chain::use(game); }
  void apply_consume_outcomes() { survival::apply_consume_results(survival::ConsumeRecords(game)); }
  void close_chest() { chest_access::close_chest(ChestAccessRecords(BlockChangeContext(game).writes(), game)); }
  // The held kind is derived from the inventory, so it has to be computed again after an input may
  // have changed the selected stack.
  void refresh_held_kind() { player.held_block_kind = published_view::held_block_kind(*inventory); }
  void continue_breaking() { breaking::continue_breaking(game); }
};

}  // namespace

// True means the record belongs here, even if it was refused, for example for a spectator. It is
// then offered to nobody else, and the steps after an input still run.
bool apply_to_player(PlayerState& p, Shared<PlayerInventory>& inventory,
                     const std::optional<Shared<RecipeSet>>& recipes, const PlayerInput& input) {
  ActionState& a = p.actions;
  switch (input.kind()) {
    // Taken without effect.
    case InputKind::Respawn: break;
    case InputKind::Movement: {
      const auto* m = input.get<input::Movement>();
      a.movement_input = MovementInput{movement_axis(m->sideways), movement_axis(m->forward), m->jump};
      break;
    }
    case InputKind::KeyStates: {
      const auto* k = input.get<input::KeyStates>();
      a.key_states = {k->sprint, k->backward};
      break;
    }
    case InputKind::SneakState: a.sneaking = input.get<input::Sneak>()->sneak; break;
    case InputKind::Look: {
      const auto* l = input.get<input::Look>();
      // One bad component discards the whole look change, so yaw and pitch stay in step. Only
      // pitch has a limit here.
      if (std::isfinite(l->yaw_change) && std::isfinite(l->pitch_change)) {
        p.yaw += l->yaw_change;
        p.pitch = std::clamp(p.pitch + l->pitch_change, -kPitchLimit, kPitchLimit);
      }
      break;
    }
    case InputKind::SelectBlockKind: {
      const BlockKind kind{input.get<input::SelectBlockKind>()->block_kind};
      const std::optional<std::string_view> name = kind.name();
      if (!name) break;
      // The search runs on a copy, which replaces the inventory only if another slot was selected.
      // Otherwise the shared handle stays as it was.
      PlayerInventory copy = *inventory;
      if (select_hotbar_slot_with_block(copy, *name) && copy.selected_slot != inventory->selected_slot) {
        PlayerInventory::make_mut(inventory) = std::move(copy);
      }
      break;
    }
    case InputKind::SelectHotbarSlot: {
      const std::uint8_t slot = input.get<input::SelectHotbarSlot>()->slot;
      // Choosing the slot already selected is not an edit and does not raise the revision.
      if (slot < kHotbarSlots && slot != inventory->selected_slot) {
        PlayerInventory& edited = PlayerInventory::make_mut(inventory);
        edited.selected_slot = slot;
        ++edited.revision;
      }
      break;
    }
    case InputKind::FlyingSpeed:
      if (spectator(p)) {
        const float steps = static_cast<float>(input.get<input::FlyingSpeed>()->steps);
        // Each step is worth 0.005 and the result stays between 0 and 0.2: three steps take 0.05
        // to 0.065, and four steps from 0.19 stop at 0.2.
        p.flight_speed = std::min(0.2f, std::max(0.0f, p.flight_speed + steps * 0.005f));
      }
      break;
    case InputKind::RecipeBookSettings: recipe_book_settings(inventory, *input.get<input::RecipeBookSettings>()); break;
    case InputKind::PlaceRecipe: {
      const auto* r = input.get<input::PlaceRecipe>();
      if (spectator(p) || !recipes) break;
      const RecipeSet& set = **recipes;
      // The index comes from the input and may lie past the recipes of this world.
      if (r->recipe_index >= set.recipes.size()) break;
      PlayerInventory::make_mut(inventory).place_recipe(set.recipes[r->recipe_index], set, (r->shift != 0));
      break;
    }
    case InputKind::SwapOffhand: swap_offhand(p, inventory); break;
    case InputKind::StopBreaking: breaking::release(p); break;
    case InputKind::StopUsing:
      // Clearing the held flag stops use_repeats from making further uses, and the item in use is
      // given up as well.
      a.use_held = 0;
      end_active_use(p);
      break;
    default: return false;
  }
  return true;
}

// An empty optional means the record is of another kind. A result without stacks means it was
// handled and nothing has to be thrown.
std::optional<ThrownStacks> apply_to_inventory(PlayerState& p, Shared<PlayerInventory>& inventory,
                                               const std::optional<Shared<RecipeSet>>& recipes,
                                               const PlayerInput& input, const InventoryInputRules& rules) {
  ThrownStacks thrown;
  switch (input.kind()) {
    case InputKind::ToggleInventory:
      // Opening or closing the screen ends both held actions, so neither carries on across the
      // change.
      release_attack(p);
      end_active_use(p);
      if (std::optional<std::vector<ItemStack>> returned = PlayerInventory::make_mut(inventory).toggle_screen()) {
        thrown.stacks = std::move(*returned);
      }
      break;
    case InputKind::ClickSlot:
    case InputKind::ShiftClickSlot:
    case InputKind::DragSlots:
    case InputKind::DropFromSlot:
      thrown.stacks = inventory_input(p, inventory, recipes, input, rules, thrown.no_thrower);
      break;
    case InputKind::NumberKeySwap: {
      if (spectator(p) || (rules.number_swap_needs_screen && !has_screen(inventory->screen))) break;
      const auto* s = input.get<input::NumberKeySwap>();
      // The swap partner is the offhand or, with kind 0, the hotbar slot given by the index.
      const std::uint8_t target_kind = s->offhand != 0 ? static_cast<std::uint8_t>(ItemSlotKind::Offhand) : 0;
      thrown.stacks = hotbar_swap(PlayerInventory::make_mut(inventory), s->slot_kind, s->slot_index, target_kind,
                                  s->hotbar_index, p.game_mode == GameMode::Creative, recipes);
      // A stack thrown by a swap has the player as thrower unless it involved the crafting result.
      thrown.no_thrower = s->slot_kind == static_cast<std::uint8_t>(ItemSlotKind::CraftingResult);
      break;
    }
    case InputKind::DropSelected:
      thrown.stacks = drop_selected(p, inventory, input.get<input::DropSelected>()->whole(), rules);
      thrown.no_thrower = false;
      break;
    case InputKind::DropCarried:
      thrown.stacks = drop_carried(p, inventory, input.get<input::DropCarried>()->whole());
      thrown.no_thrower = false;
      break;
    default: return std::nullopt;
  }
  return thrown;
}

void use_button_state(PlayerState& player, std::uint8_t held) {
  player.actions.use_held = held;
  // A press allows an item use to start but keeps one already in progress; a release clears the
  // whole record.
  player.active_use.started = held;
  if (held == 0) end_active_use(player);
}

// This runs before any input, so a use cooldown of 1 is already 0 when the loop asks use_repeats,
// and a held button can use again in the same tick.
void count_down(PlayerState& player) {
  ActionState& a = player.actions;
  if (a.hurt_cooldown >= 1) --a.hurt_cooldown;
  ++a.ticks_alive;
  if (a.use_cooldown > 0) --a.use_cooldown;
}

bool use_repeats(const PlayerState& player) {
  return player.actions.use_held == 1 && player.actions.use_cooldown == 0 && !player.active_use.state;
}

bool breaking_held(const PlayerState& player) {
  // The held flag stays set while an item is in use, so breaking goes on once that use ends, if
  // the button is still held.
  return player.actions.attack_held == 1 && !player.active_use.state &&
         game_mode::is_survival_or_creative(player.game_mode);
}

std::optional<PlayerInput> InputLoop::next(RingQueue<PlayerInput>& ring, const PlayerState& player,
                                           const PlayerInventory& inventory) {
  // Queued records come first, so the test for a synthetic use sees their effects: a queued use
  // that set a cooldown, or an opened screen, prevents it.
  if (std::optional<PlayerInput> input = ring.pop_front()) return input;
  if (synthetic_made_ || !use_repeats(player) || has_screen(inventory.screen)) return std::nullopt;
  // Marked before returning, so the loop ends even if the use leaves the cooldown at 0.
  synthetic_made_ = true;
  return PlayerInput(InputKind::Use);
}

void run(LoadedGame& game) {
  // The wrapper selects the template overload, which counts down, drains the ring and continues a
  // held attack.
  SavedWorld world(game);
  run(world);
}

bool dispatch(LoadedGame& game, const PlayerInput& input) {
  // Applies just this record, without the countdown or the steps that run takes after each input.
  // The result tells the caller whether those steps are due.
  SavedWorld world(game);
  return dispatch(world, input);
}

}  // namespace loam::input_phase
