#pragma once

#include <array>
#include <cstdint>

#include "core/error.h"
#include "persistence/nbt_tag.h"
#include "session/entities/player_state.h"
#include "session/game/state/frame_driver.h"
#include "session/items/effects.h"
#include "session/items/inventory.h"
#include "session/residency/attribute_instance.h"
#include "session/residency/attributes.h"
#include "session/residency/player_data.h"

namespace loam {

struct LoadedGame;

namespace restore {

// Player restores.
Result<void> restore_player_motion(LoadedGame& game, const std::array<double, 3>& position, const PlayerMotion& motion);
void replace_inventory(LoadedGame& game, PlayerInventory inventory);
Result<void> begin_new_player(LoadedGame& game);
Result<std::array<std::uint32_t, 4>> init_player_identity(LoadedGame& game);
void restore_experience(LoadedGame& game, float progress, std::int32_t level, std::int32_t total);
Result<void> restore_player_data(LoadedGame& game, const NbtRoot& player_compound);
Result<void> restore_breathing_state(LoadedGame& game, BreathingEffects effects, const AttributeInstance& oxygen_bonus);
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

}  // namespace restore
}  // namespace loam
