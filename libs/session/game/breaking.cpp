/*
 * Turns the attack button into swings, attack timing and block breaking. A press goes through
 * attack, a button that stays down through continue_breaking, and letting go through release,
 * which clears what the other two built up. Both breaking paths look up the targeted block, gather
 * the player's mining values and pass them to the inventory services, whose returned step tells
 * whether the block is to be broken now. The held stack, the game mode, an open screen and the
 * attack charge decide how far a press gets.
 */
#include "session/game/breaking.h"

#include "session/game/loaded_game.h"
#include "session/game/player_actions.h"

namespace loam::breaking {
namespace {

// Returns a copy, so the stack stays valid for the rest of the attack even if a service call
// changes the inventory in between.
std::optional<ItemStack> held_stack(const LoadedGame& game) {
  const ItemStack* stack = player_actions::main_hand_stack(*game.inventory);
  return stack ? std::optional{*stack} : std::nullopt;
}

// The pointer leads into the optional itself, so pass a named local that outlives its use; an
// empty hand becomes null.
const ItemStack* ptr(const std::optional<ItemStack>& stack) { return stack ? &*stack : nullptr; }

// A spear is a piercing weapon unless its patch removes the component again.
bool is_piercing(const ItemStack* stack) { return ItemStack::piercing_weapon(stack); }

void swing(PlayerState& player, const ItemStack* held) {
  player.hands.start_attack_swing(kSwingMainHand, held, player.effects, player.breathing);
}

void reset_attack_timer(PlayerState& player) {
  player.actions.attack_cooldown.ticks_since_attack = 0;
  player.actions.attack_cooldown.charge_ticks = 0;
}

void finish(LoadedGame& game, const BreakStep& step) {
  // Only kind 1 breaks the block. The step carries a world position, and one that has no local
  // counterpart in the loaded world is dropped silently.
  if (step.kind != 1) return;
  if (const std::optional<IVec3> local = local_from_world(game.world, step.position)) {
    game.services.blocks->player_break_block(game, *local);
  }
}

}  // namespace

// The result is false only when the held stack has not reached its minimum charge. The other early
// exits, such as an open screen, count as handled and return true.
bool attack(LoadedGame& game) {
  PlayerState& p = game.player;
  ActionState& a = p.actions;
  const bool screen = has_screen(game.inventory->screen);
  // A press during an item use only holds the button; the breaking it asks for starts once the use
  // has ended, in the continued-breaking step, which works only on an active breaking state.
  if (p.active_use.state != kNoItemUse && !screen) {
    a.attack_held = 1;
    p.mining.active = true;
    return true;
  }
  const std::optional<ItemStack> held = held_stack(game);
  // These modes never reach the breaking step below. Mode 3 does nothing at all, and mode 2 can
  // swing but leaves the held flag and the mining state as they are.
  if (p.game_mode == 2 || p.game_mode == 3) {
    if (p.game_mode == 3 || screen) return true;
    if (!ItemStack::minimum_attack_charge(a.attack_cooldown, ptr(held))) return false;
    if (is_piercing(ptr(held))) {
      a.attack_cooldown.ticks_since_attack = 0;
    } else if (!game.services.blocks->mining_progress(game)) {
      // The timer restarts only when no block is targeted, so swinging at a block in mode 2 costs
      // no charge. A piercing stack instead restarts its tick count either way and keeps its
      // charge ticks.
      reset_attack_timer(game.player);
    }
    swing(game.player, ptr(held));
    return true;
  }
  if (screen) return true;
  const bool piercing = is_piercing(ptr(held));
  if (!ItemStack::minimum_attack_charge(a.attack_cooldown, ptr(held))) {
    // The button still counts as held after a press that came too early, but there is no swing and
    // the timer runs on.
    a.attack_held = 1;
    return false;
  }
  swing(game.player, ptr(held));
  // A piercing stack stops here, before the target lookup, so it never starts to break a block;
  // continue_breaking keeps the same rule.
  if (piercing) {
    a.attack_cooldown.ticks_since_attack = 0;
    a.attack_held = 1;
    return true;
  }
  const std::optional<MiningTarget> target = game.services.blocks->mining_progress(game);
  if (target) {
    if (const std::optional<IVec3> local = local_from_world(game.world, target->position)) {
      game.services.blocks->light_redstone_ore_on_use(game, *local, 1);
    }
  } else {
    reset_attack_timer(game.player);
  }
  const MiningParams params = mining_context(game.player);
  a.attack_held = 1;
  const BreakStep step =
      game.services.inventory->continue_breaking(game, p.mining, target, ptr(held), p.game_mode == 1, params);
  a.attack_result = step.kind;
  finish(game, step);
  return true;
}

void release(PlayerState& player) {
  // The mining state is reset together with the flags, so the next press does not carry on with
  // old progress.
  player.actions.attack_held = 0;
  player.actions.attack_result = 0;
  player.mining.reset();
}

void continue_breaking(LoadedGame& game) {
  PlayerState& p = game.player;
  const std::optional<ItemStack> held = held_stack(game);
  if (is_piercing(ptr(held))) return;
  const std::optional<MiningTarget> target = game.services.blocks->mining_progress(game);
  // The arm swings only while a block is targeted, but the breaking step below runs without a
  // target too, and receives the empty target.
  if (target) swing(game.player, ptr(held));
  const MiningParams params = mining_context(game.player);
  finish(game, game.services.inventory->tick_breaking(game, p.mining, target, ptr(held), p.game_mode == 1, params));
}

MiningParams mining_context(const PlayerState& player) {
  // Presence and amplifier are kept apart because an effect at its lowest level has amplifier 0:
  // it gives {1, 0}, while a missing effect gives {0, 0}.
  const auto presence = [](const EffectSlot& slot) -> std::pair<std::uint8_t, std::uint8_t> {
    if (!slot.effect) return {0, 0};
    return {1, slot.effect->amplifier};
  };
  const auto [haste, haste_amp] = presence(player.effects.slot(EffectSlotId::Haste));
  // Conduit power is looked up among the breathing effects; the other two come from the general
  // effect slots.
  const auto [conduit, conduit_amp] = presence(player.breathing.slot(EffectSlotId::ConduitPower));
  const auto [fatigue, fatigue_amp] = presence(player.effects.slot(EffectSlotId::MiningFatigue));
  return {player.mining_values.efficiency,
          player.mining_values.break_speed,
          player.mining_values.submerged_speed,
          haste,
          haste_amp,
          conduit,
          conduit_amp,
          fatigue,
          fatigue_amp,
          player.on_ground != 0,
          player.eyes_in_water != 0};
}

}  // namespace loam::breaking
