#include "session/game/actions/breaking.h"

#include "session/blocks/records/block_uses.h"
#include "session/entities/player_mining.h"
#include "session/game/actions/block_use_handlers.h"
#include "session/game/player/player_actions.h"
#include "session/game/state/loaded_game.h"
#include "session/game/world/player_block_breaking.h"
#include "session/items/inventory.h"

namespace loam::breaking {
namespace {

// One breaking step's answer: `Broken` breaks the block at `position` (world coordinates) now.
struct BreakStep {
  // Its code is the attack's result byte.
  enum class Kind : std::uint8_t { Continued = 0, Broken = 1 };
  Kind kind = Kind::Continued;
  IVec3 position;
};

std::optional<BreakTarget> break_target_of(const LoadedGame& game, const std::optional<MiningTarget>& target,
                                           const ItemStack* held) {
  if (!target) return std::nullopt;
  const BlockState* state = game.world.world->state(target->state);
  if (!state) return std::nullopt;
  const MiningTags* tags = game.installed.mining_tags ? &**game.installed.mining_tags : nullptr;
  return tools::break_target(state->name, game.world.world->traits(target->state).mining, target->position, held, tags);
}

BreakStep break_step(const BreakReport& report) {
  return report.broken ? BreakStep{BreakStep::Kind::Broken, report.position} : BreakStep{};
}

BreakStep continue_breaking(const LoadedGame& game, MiningState& state, const std::optional<MiningTarget>& target,
                            const ItemStack* held, bool creative, const MiningParams& params) {
  state.active = true;
  const BreakReport report = state.restart(break_target_of(game, target, held), held, creative, params);
  state.skip_next = report.broken;
  return break_step(report);
}

std::optional<ItemStack> held_stack(const LoadedGame& game) {
  const ItemStack* stack = player_actions::main_hand_stack(*game.inventory);
  return stack ? std::optional{*stack} : std::nullopt;
}

const ItemStack* ptr(const std::optional<ItemStack>& stack) { return stack ? &*stack : nullptr; }

// A spear is a piercing weapon unless its patch removes the component again.
bool is_piercing(const ItemStack* stack) { return ItemStack::piercing_weapon(stack); }

void swing(PlayerState& player, const ItemStack* held) {
  player.hands.start_attack_swing(HeldHand::Main, held, player.effects, player.breathing);
}

void reset_attack_timer(PlayerState& player) {
  player.actions.attack_cooldown.ticks_since_attack = 0;
  player.actions.attack_cooldown.charge_ticks = 0;
}

void finish(LoadedGame& game, const BreakStep& step) {
  if (step.kind == BreakStep::Kind::Broken) block_breaking::player_break_block(game, step.position);
}

}  // namespace

bool attack(LoadedGame& game) {
  PlayerState& p = game.player;
  ActionState& a = p.actions;
  const bool screen = has_screen(game.inventory->screen);
  // A press during an item use only holds the button; the breaking it asks for starts once the use
  // has ended, in the continued-breaking step, which works only on an active breaking state.
  if (p.active_use.state.has_value() && !screen) {
    a.attack_held = 1;
    p.mining.active = true;
    return true;
  }
  const std::optional<ItemStack> held = held_stack(game);
  if (p.game_mode == GameMode::Adventure || p.game_mode == GameMode::Spectator) {
    if (p.game_mode == GameMode::Spectator || screen) return true;
    if (!ItemStack::minimum_attack_charge(a.attack_cooldown, ptr(held))) return false;
    if (is_piercing(ptr(held))) {
      a.attack_cooldown.ticks_since_attack = 0;
    } else if (!block_breaking::mining_target(BlockReads(game), game.player, game.restores)) {
      reset_attack_timer(game.player);
    }
    swing(game.player, ptr(held));
    return true;
  }
  if (screen) return true;
  const bool piercing = is_piercing(ptr(held));
  if (!ItemStack::minimum_attack_charge(a.attack_cooldown, ptr(held))) {
    a.attack_held = 1;
    return false;
  }
  swing(game.player, ptr(held));
  if (piercing) {
    a.attack_cooldown.ticks_since_attack = 0;
    a.attack_held = 1;
    return true;
  }
  const std::optional<MiningTarget> target =
      block_breaking::mining_target(BlockReads(game), game.player, game.restores);
  if (target) {
    if (const std::optional<IVec3> local = local_from_world(game.world, target->position)) {
      use_handlers::set_redstone_ore_lit(BlockChangeContext(game).writes(), *local, true);
    }
  } else {
    reset_attack_timer(game.player);
  }
  const MiningParams params = mining_context(game.player);
  a.attack_held = 1;
  const BreakStep step =
      continue_breaking(game, p.mining, target, ptr(held), p.game_mode == GameMode::Creative, params);
  a.attack_result = static_cast<std::uint8_t>(step.kind);
  finish(game, step);
  return true;
}

void continue_breaking(LoadedGame& game) {
  PlayerState& p = game.player;
  const std::optional<ItemStack> held = held_stack(game);
  if (is_piercing(ptr(held))) return;
  const std::optional<MiningTarget> target =
      block_breaking::mining_target(BlockReads(game), game.player, game.restores);
  if (target) swing(game.player, ptr(held));
  const MiningParams params = mining_context(game.player);
  finish(game, break_step(p.mining.tick(break_target_of(game, target, ptr(held)), ptr(held),
                                        (p.game_mode == GameMode::Creative), params)));
}

}  // namespace loam::breaking
