#pragma once

// The restores of the player's saved attributes and movement values into its state. Each attribute is
// evaluated into its bounds before anything is stored; those the tick reads from its first step on are
// refused once the simulation has begun.

#include "core/error.h"
#include "session/entities/player_state.h"
#include "session/game/state/frame_driver.h"
#include "session/residency/attribute_instance.h"
#include "session/residency/attributes.h"
#include "session/residency/player_data.h"

namespace loam::restore {

Result<void> restore_bounciness(PlayerState& player, AttributeInstance attribute);
Result<void> restore_jump_strength(PlayerState& player, AttributeInstance attribute);
Result<void> restore_gravity(PlayerState& player, const DriverState& driver, AttributeInstance attribute,
                             bool no_gravity);
Result<void> restore_water_movement_efficiency(PlayerState& player, const DriverState& driver,
                                               AttributeInstance attribute);
Result<void> restore_movement_efficiency(PlayerState& player, const DriverState& driver, AttributeInstance attribute);
Result<void> restore_mining_attributes(PlayerState& player, const DriverState& driver,
                                       player_data::MiningAttributes attributes);
Result<void> restore_luck(PlayerState& player, const DriverState& driver, AttributeInstance attribute);
Result<void> restore_movement_speed(PlayerState& player, const DriverState& driver, AttributeInstance attribute);
Result<void> restore_attack_speed(PlayerState& player, const DriverState& driver, AttributeInstance attribute);
Result<void> restore_flight_speed(PlayerState& player, const DriverState& driver, float speed);
Result<void> restore_walking_speed(PlayerState& player, const DriverState& driver, float speed);
Result<void> restore_flight_state(PlayerState& player, const DriverState& driver, bool flying);

}  // namespace loam::restore
