#pragma once

#include <cstdint>
#include <optional>

#include "core/error.h"
#include "core/position.h"
#include "persistence/data_documents.h"
#include "session/blocks/changes/block_reads.h"
#include "session/game/state/setup_state.h"
#include "session/items/effects.h"
#include "session/residency/attribute_instance.h"
#include "session/residency/game_mode.h"
#include "session/residency/player_data.h"

namespace loam {

struct DriverState;
struct LoadedGame;
struct SurvivalState;

namespace restore {

// The restores of the running game: they read or set the world, the player, the survival record or
// the published view beside the set-up records; one that sets a single record takes only that.

// Re-evaluates whether the saved respawn point is usable now; the cached choice goes stale on a change.
void refresh_respawn_validity(SetupState& setup, const RestoreSlots& restores);

Result<void> set_game_time(LoadedGame& game, std::int64_t time);
Result<void> restore_saved_respawn(LoadedGame& game, SavedRespawn respawn);
Result<void> set_world_respawn(LoadedGame& game, WorldRespawn respawn);
bool has_loaded_chunk(const BlockReads& reads, std::int32_t chunk_x, std::int32_t chunk_z);
Result<void> publish_initial_weather_terrain(LoadedGame& game);
// Set-up calls that restore world and player state.
void set_weather_state(LoadedGame& game, std::uint8_t participation, std::optional<WeatherState> state,
                       bool advance_weather);
void set_game_mode(LoadedGame& game, GameMode mode);
void set_death_rules(LoadedGame& game, std::uint32_t packed);
void restore_health_and_food(LoadedGame& game, const HealthAndFood& values);
void restore_score(SurvivalState& survival, DriverState& driver, std::int32_t score);
Result<void> set_world_spawn(DriverState& driver, RespawnPoint spawn);
Result<void> apply_armor_equipment(LoadedGame& game, const AttributeInstance& armor,
                                   const AttributeInstance& toughness);
Result<void> configure_fall_damage(LoadedGame& game, AttributeInstance safe_fall_distance,
                                   AttributeInstance fall_damage_multiplier, ActiveEffects effects);

}  // namespace restore
}  // namespace loam
