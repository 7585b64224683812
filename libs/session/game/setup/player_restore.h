/*
 * Declares the steps that put a player into the game: motion, inventory, identity, experience,
 * saved data and breathing. Those that can refuse their input return a Result, and the others
 * apply it directly. Some take the whole LoadedGame, others only the player, driver and survival
 * parts they touch.
 */
#pragma once

#include <array>
#include <cstdint>

#include "core/error.h"
#include "core/shared.h"
#include "persistence/nbt_tag.h"
#include "session/entities/player_state.h"
#include "session/game/state/frame_driver.h"
#include "session/items/effects.h"
#include "session/items/inventory.h"
#include "session/residency/attribute_instance.h"
#include "session/residency/attributes.h"
#include "session/residency/player_data.h"
#include "session/residency/world_tables.h"

namespace loam {

struct LoadedGame;

namespace restore {

// Player restores.
Result<void> restore_player_motion(PlayerState& player, DriverState& driver, const std::array<double, 3>& position,
                                   const PlayerMotion& motion);
// Takes the inventory by value, so a caller can move a large one in.
void replace_inventory(LoadedGame& game, PlayerInventory inventory);
Result<void> begin_new_player(const PlayerState& player, DriverState& driver);
// Goes through restore_player_data itself, so the caller must not restore a saved compound for the
// same player beforehand.
Result<std::array<std::uint32_t, 4>> init_player_identity(LoadedGame& game);
void restore_experience(SurvivalState& survival, DriverState& driver, float progress, std::int32_t level,
                        std::int32_t total);
// Can succeed with a warning in the game's messages when only the last death location was
// unreadable.
Result<void> restore_player_data(LoadedGame& game, const NbtRoot& player_compound);
Result<void> restore_breathing_state(DriverState& driver, PlayerState& player, SurvivalState& survival,
                                     const Shared<PlayerInventory>& inventory, const WorldTables& installed,
                                     BreathingEffects effects, const AttributeInstance& oxygen_bonus);

}  // namespace restore
}  // namespace loam
