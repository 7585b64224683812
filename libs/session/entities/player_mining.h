#pragma once

// The attack button over either game: what a press and a held button do to the player's swing, attack
// timer and breaking state, what its release resets and what the break speed reads of the player. Each
// game gives the block under the crosshair, what a punch does there, the break speed and the finishing
// of a broken block through a world type.

#include <concepts>
#include <cstdint>
#include <optional>

#include "core/position.h"
#include "session/entities/player_state.h"
#include "session/items/attack_cooldown.h"
#include "session/items/inventory.h"
#include "session/items/inventory_screens.h"
#include "session/items/item_stack.h"
#include "session/items/mining_state.h"
#include "session/items/tools.h"

namespace loam::breaking {

// Kind 25.
void release(PlayerState& player);
// What the break speed reads of the player: its mining values and its haste, conduit power and
// mining fatigue effects.
MiningParams mining_context(const PlayerState& player);

// Where the games' attack rules differ.
struct AttackRules {
  // A press during an item use also makes the breaking state active, so that the button still held
  // when the use ends starts breaking in the next continued-breaking step (which works only on an
  // active state).
  bool arm_breaking_during_use = false;
  // The press keeps the kind of its breaking step in the player's attack result byte.
  bool keep_result = false;
};

// The kind of a press's breaking step; its code is the attack result byte.
enum class AttackResult : std::uint8_t { Continued = 0, Broken = 1 };

// What the attack reaches of a game's world: the block under the crosshair (a `Target` of the world's
// own kind, or none), what a punch at it does, the target the breaking state rates for the held stack,
// the break speed's reads and the finishing of a broken block at its position.
template <typename World>
concept BreakingWorld = requires(World& w, const typename World::Target& target,
                                 const std::optional<typename World::Target>& aimed, const ItemStack* held,
                                 const IVec3& at) {
  { w.mining_target() } -> std::same_as<std::optional<typename World::Target>>;
  w.punch(target);
  { w.break_target(aimed, held) } -> std::same_as<std::optional<BreakTarget>>;
  { w.mining_params() } -> std::same_as<MiningParams>;
  w.break_block(at);
};

namespace detail {

// A copy: finishing a broken block may wear the held tool away.
inline std::optional<ItemStack> held_copy(const PlayerInventory& inventory) {
  const ItemStack* stack = player_actions::main_hand_stack(inventory);
  return stack ? std::optional{*stack} : std::nullopt;
}

inline const ItemStack* ptr(const std::optional<ItemStack>& stack) { return stack ? &*stack : nullptr; }

inline void swing(PlayerState& player, const ItemStack* held) {
  player.hands.start_attack_swing(HeldHand::Main, held, player.effects, player.breathing);
}

}  // namespace detail

// Kind 24. False when the attack charge was too low: the input then ends at once, without the steps
// that follow every other input.
template <BreakingWorld World>
bool attack(PlayerState& p, const PlayerInventory& inventory, World& world, const AttackRules& rules) {
  ActionState& a = p.actions;
  const bool screen = has_screen(inventory.screen);
  // A press during an item use only holds the button.
  if (p.active_use.state.has_value() && !screen) {
    a.attack_held = 1;
    if (rules.arm_breaking_during_use) p.mining.active = true;
    return true;
  }
  const std::optional<ItemStack> held = detail::held_copy(inventory);
  const ItemStack* stack = detail::ptr(held);
  if (p.game_mode == GameMode::Adventure || p.game_mode == GameMode::Spectator) {
    if (p.game_mode == GameMode::Spectator || screen) return true;
    if (!ItemStack::minimum_attack_charge(a.attack_cooldown, stack)) return false;
    if (ItemStack::piercing_weapon(stack)) {
      a.attack_cooldown.ticks_since_attack = 0;
    } else if (!world.mining_target()) {
      attack_cooldown::restart(a.attack_cooldown);
    }
    detail::swing(p, stack);
    return true;
  }
  if (screen) return true;
  a.attack_held = 1;
  if (!ItemStack::minimum_attack_charge(a.attack_cooldown, stack)) return false;
  detail::swing(p, stack);
  if (ItemStack::piercing_weapon(stack)) {
    a.attack_cooldown.ticks_since_attack = 0;
    return true;
  }
  const std::optional<typename World::Target> target = world.mining_target();
  if (target) {
    world.punch(*target);
  } else {
    attack_cooldown::restart(a.attack_cooldown);
  }
  const BreakReport report =
      p.mining.start(world.break_target(target, stack), stack, p.game_mode == GameMode::Creative, world.mining_params());
  if (rules.keep_result) {
    a.attack_result = static_cast<std::uint8_t>(report.broken ? AttackResult::Broken : AttackResult::Continued);
  }
  if (report.broken) world.break_block(report.position);
  return true;
}

// Once per tick after the inputs, while the button is held.
template <BreakingWorld World>
void continue_breaking(PlayerState& p, const PlayerInventory& inventory, World& world) {
  const std::optional<ItemStack> held = detail::held_copy(inventory);
  const ItemStack* stack = detail::ptr(held);
  if (ItemStack::piercing_weapon(stack)) return;
  const std::optional<typename World::Target> target = world.mining_target();
  if (target) detail::swing(p, stack);
  const BreakReport report =
      p.mining.tick(world.break_target(target, stack), stack, p.game_mode == GameMode::Creative, world.mining_params());
  if (report.broken) world.break_block(report.position);
}

}  // namespace loam::breaking
