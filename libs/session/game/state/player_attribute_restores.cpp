/*
 * Puts saved attributes and movement values into a `PlayerState`. Each attribute is evaluated
 * first and a failure returns at once, so a refused restore leaves the player as it was. On
 * success the evaluated number usually goes to `values` or a similar field, and the instance
 * itself to `attributes`. Most functions that take the driver also refuse a call after the first
 * tick; movement speed accepts one and records it instead.
 */
#include "session/game/state/player_attribute_restores.h"

#include <cmath>
#include <string>
#include <utility>

#include "session/game/state/setup_state.h"

namespace loam {
namespace {

// One attribute evaluated into its bounds; nothing is stored when it fails.
Result<double> evaluate(const AttributeInstance& attribute, double minimum, double maximum) {
  return attribute.value(minimum, maximum);
}

}  // namespace

Result<void> restore::restore_bounciness(PlayerState& player, AttributeInstance attribute) {
  // Evaluation has to come before the move below, which gives the instance away.
  const double value = LOAM_TRY(evaluate(attribute, 0.0, 1.0));
  player.values.bounciness = value;
  player.attributes.bounciness = std::move(attribute);
  ++player.derived_cache_drops;
  return {};
}

Result<void> restore::restore_jump_strength(PlayerState& player, AttributeInstance attribute) {
  const double value = LOAM_TRY(evaluate(attribute, 0.0, 32.0));
  player.values.jump_strength = value;
  player.attributes.jump_strength = std::move(attribute);
  ++player.derived_cache_drops;
  return {};
}

Result<void> restore::restore_gravity(PlayerState& player, const DriverState& driver, AttributeInstance attribute,
                                      bool no_gravity) {
  // The tick check comes first, so a late call is refused whatever the attribute holds.
  // `no_gravity` is stored only once the attribute has evaluated as well, so the two change
  // together or not at all.
  LOAM_TRY(restore::before_first_tick(driver, "gravity must be restored before the first tick"));
  const double value = LOAM_TRY(evaluate(attribute, -1.0, 1.0));
  player.values.gravity = value;
  player.attributes.gravity = std::move(attribute);
  player.no_gravity = no_gravity ? 1 : 0;
  ++player.derived_cache_drops;
  return {};
}

Result<void> restore::restore_water_movement_efficiency(PlayerState& player, const DriverState& driver,
                                                        AttributeInstance attribute) {
  LOAM_TRY(restore::before_first_tick(driver, "water movement efficiency must be restored before the first tick"));
  const double value = LOAM_TRY(evaluate(attribute, 0.0, 1.0));
  player.values.water_movement_efficiency = value;
  player.attributes.water_movement_efficiency = std::move(attribute);
  ++player.derived_cache_drops;
  return {};
}

Result<void> restore::restore_movement_efficiency(PlayerState& player, const DriverState& driver,
                                                  AttributeInstance attribute) {
  LOAM_TRY(restore::before_first_tick(driver, "movement efficiency must be restored before the first tick"));
  const double value = LOAM_TRY(evaluate(attribute, 0.0, 1.0));
  player.values.movement_efficiency = value;
  player.attributes.movement_efficiency = std::move(attribute);
  ++player.derived_cache_drops;
  return {};
}

Result<void> restore::restore_mining_attributes(PlayerState& player, const DriverState& driver,
                                                player_data::MiningAttributes attributes) {
  LOAM_TRY(restore::before_first_tick(driver, "mining attributes must be restored before the first tick"));
  // All three are evaluated before the first store. If the submerged speed fails, the efficiency
  // and break speed already computed are dropped and the player keeps its old set of three.
  const double efficiency = LOAM_TRY(evaluate(attributes.mining_efficiency, 0.0, 1024.0));
  const double break_speed = LOAM_TRY(evaluate(attributes.block_break_speed, 0.0, 1024.0));
  const double submerged = LOAM_TRY(evaluate(attributes.submerged_mining_speed, 0.0, 20.0));
  // The three doubles are given by position, so swapping two of them would still compile.
  player.mining_values = MiningValues{efficiency, break_speed, submerged};
  player.attributes.mining_efficiency = std::move(attributes.mining_efficiency);
  player.attributes.block_break_speed = std::move(attributes.block_break_speed);
  player.attributes.submerged_mining_speed = std::move(attributes.submerged_mining_speed);
  ++player.derived_cache_drops;
  return {};
}

Result<void> restore::restore_luck(PlayerState& player, const DriverState& driver, AttributeInstance attribute) {
  LOAM_TRY(restore::before_first_tick(driver, "luck must be restored before the first tick"));
  // The evaluation serves only as a check here: its number is dropped and just the instance is
  // kept, with a flag that a saved luck exists.
  LOAM_TRY(evaluate(attribute, -1024.0, 1024.0));
  player.attributes.luck = std::move(attribute);
  player.saved_luck_present = true;
  return {};
}

Result<void> restore::restore_movement_speed(PlayerState& player, const DriverState& driver,
                                             AttributeInstance attribute) {
  LOAM_TRY(evaluate(attribute, 0.0, 1024.0));
  // Reached only after the attribute has evaluated, so a refused one does not mark the player as
  // changed during play.
  if (driver.ticks_completed != 0) player.attributes_changed_during_play = 1;
  player.attributes.movement_speed = std::move(attribute);
  // No evaluated speed is stored here. The cached one came from the attribute just replaced, so it
  // must go.
  player.movement_speed_cache.reset();
  return {};
}

Result<void> restore::restore_attack_speed(PlayerState& player, const DriverState& driver,
                                           AttributeInstance attribute) {
  LOAM_TRY(restore::before_first_tick(driver, "attack speed must be restored before the first tick"));
  const double value = LOAM_TRY(evaluate(attribute, 0.0, 1024.0));
  // The attack charge keeps the saved attribute; the status effects add their modifiers to its copy.
  AttackCooldown& cooldown = player.actions.attack_cooldown;
  // Both copies are taken before the parameter is moved into `player.attributes` below; after that
  // move it can no longer be relied on.
  cooldown.saved_attack_speed = attribute;
  cooldown.attack_speed = attribute;
  cooldown.value = value;
  player.attributes.attack_speed = std::move(attribute);
  player.values.attack_speed = value;
  return {};
}

Result<void> restore::restore_flight_speed(PlayerState& player, const DriverState& driver, float speed) {
  LOAM_TRY(restore::before_first_tick(driver, "saved flight speed must be restored before the first tick"));
  // Refuses NaN and both infinities. Sign and size are not limited here, so 0 is stored as given.
  if (!std::isfinite(speed)) return fail(std::string("invalid saved flight speed"));
  player.flight_speed = speed;
  return {};
}

Result<void> restore::restore_walking_speed(PlayerState& player, const DriverState& driver, float speed) {
  LOAM_TRY(restore::before_first_tick(driver, "saved walking speed must be restored before the first tick"));
  if (!std::isfinite(speed)) return fail(std::string("invalid saved walking speed"));
  player.walking_speed = speed;
  return {};
}

Result<void> restore::restore_flight_state(PlayerState& player, const DriverState& driver, bool flying) {
  LOAM_TRY(restore::before_first_tick(driver, "saved flight state must be restored before the first tick"));
  // The mode decides how the saved flag is used, so the game mode must be set before this call. A
  // spectator flies even when `flying` is false, creative takes the flag, and in any other mode
  // `player.flying` keeps its present value.
  if (player.game_mode == GameMode::Spectator) {
    player.flying = 1;
  } else if (player.game_mode == GameMode::Creative) {
    player.flying = flying ? 1 : 0;
  }
  return {};
}

}  // namespace loam
