#pragma once

#include <cstdint>
#include <optional>

#include "core/error.h"
#include "core/position.h"
#include "core/shared.h"
#include "persistence/data_documents.h"
#include "session/blocks/changes/block_reads.h"
#include "session/game/state/setup_state.h"
#include "session/items/effects.h"
#include "session/residency/attribute_instance.h"
#include "session/residency/game_mode.h"
#include "session/residency/player_data.h"

namespace loam {

struct DriverState;
struct GameWorld;
struct PlayerInventory;
struct PlayerState;
struct ScheduledTicks;
struct SurvivalState;
struct TickState;
struct WorldTables;

namespace restore {

// The restores of the running game: they read or set the world, the player, the survival record or
// the published view beside the set-up records; one that sets a single record takes only that.

// Re-evaluates whether the saved respawn point is usable now; the cached choice goes stale on a change.
void refresh_respawn_validity(SetupState& setup, const RestoreSlots& restores);

Result<void> set_game_time(DriverState& driver, SetupState& setup, ScheduledTicks& scheduled, std::int64_t time);
Result<void> restore_saved_respawn(const DriverState& driver, SetupState& setup, SurvivalState& survival,
                                   const RestoreSlots& restores, SavedRespawn respawn);
Result<void> set_world_respawn(const DriverState& driver, SetupState& setup, const GameWorld& world,
                               WorldRespawn respawn);
bool has_loaded_chunk(const BlockReads& reads, std::int32_t chunk_x, std::int32_t chunk_z);
Result<void> publish_initial_weather_terrain(DriverState& driver, const SetupState& setup, const GameWorld& world,
                                             RestoreSlots& restores);
// Set-up calls that restore world and player state.
void set_weather_state(DriverState& driver, SetupState& setup, RestoreSlots& restores, std::uint8_t participation,
                       std::optional<WeatherState> state, bool advance_weather);
void set_game_mode(DriverState& driver, SetupState& setup, PlayerState& player, SurvivalState& survival, GameMode mode);
void set_death_rules(DriverState& driver, RestoreSlots& restores, SurvivalState& survival, std::uint32_t packed);
void restore_health_and_food(DriverState& driver, SetupState& setup, SurvivalState& survival,
                             const HealthAndFood& values);
void restore_score(SurvivalState& survival, DriverState& driver, std::int32_t score);
Result<void> set_world_spawn(DriverState& driver, RespawnPoint spawn);
Result<void> apply_armor_equipment(DriverState& driver, PlayerState& player, SurvivalState& survival,
                                   const Shared<PlayerInventory>& inventory, const WorldTables& installed,
                                   const AttributeInstance& armor, const AttributeInstance& toughness);
Result<void> configure_fall_damage(DriverState& driver, PlayerState& player, SurvivalState& survival, TickState& ticks,
                                   const WorldTables& installed, AttributeInstance safe_fall_distance,
                                   AttributeInstance fall_damage_multiplier, ActiveEffects effects);

}  // namespace restore
}  // namespace loam
