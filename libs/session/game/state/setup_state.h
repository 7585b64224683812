#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "core/random.h"
#include "core/shared.h"
#include "gamedata/dimensions/biome_list.h"
#include "gamedata/dimensions/biomes.h"
#include "gamedata/environment/environment.h"
#include "persistence/data_documents.h"
#include "persistence/level_dat.h"
#include "persistence/nbt_tag.h"
#include "persistence/random_sequences.h"
#include "persistence/world_clocks.h"
#include "session/entities/player_state.h"
#include "session/entities/published_view.h"
#include "session/entities/weather_levels.h"
#include "session/game/state/frame_driver.h"
#include "session/residency/player_data.h"

namespace loam {

// The player's saved respawn point.
struct SavedRespawn {
  RespawnPoint point;
  bool forced = false;
  float max_health = 20.0f;
  friend bool operator==(const SavedRespawn&, const SavedRespawn&) = default;
};

// Where a player without a usable respawn point comes back: level.dat's spawn with its search radius.
struct WorldRespawn {
  RespawnPoint point;  // yaw and pitch are the spawn angles
  std::int32_t radius = 0;
  float max_health = 20.0f;
  friend bool operator==(const WorldRespawn&, const WorldRespawn&) = default;
};

// The answer of the initial spawn search: a position (local coordinates), a request to ask again, or
// a chunk that must be loaded first.
struct SpawnAskAgain {};
using SpawnAnswer = std::variant<std::array<double, 3>, SpawnAskAgain, ChunkPos>;

// What the world-level restores fill before play and what the tick opening moves.
struct SetupState {
  // Out of line: compiled once rather than in every file that holds one.
  SetupState();
  ~SetupState();
  SetupState(SetupState&&) noexcept;
  SetupState& operator=(SetupState&&) noexcept;

  CapturedSlot<std::pair<RandomSequences, std::uint64_t>> random_sequences;  // with the world seed
  bool game_time_restored = false;
  CapturedSlot<Shared<NbtRoot>> level_source;

  // Weather. No state at all is the mark of a dimension without weather. A driver without its own
  // generator draws from the world random source.
  std::optional<WeatherState> weather;
  std::vector<std::optional<Lcg48Random>> weather_drivers;
  bool advance_weather = false;
  CapturedSlot<NbtRoot> weather_source;

  std::optional<Shared<PrecipitationBiomes>> precipitation_environment;
  std::int32_t precipitation_first = 0;
  std::int32_t precipitation_second = 0;
  std::optional<Shared<RespawnEnvironment>> dimension_environment;
  std::uint8_t sky_light_capability = 0;

  std::optional<Shared<BooleanAttribute>> fast_lava_attribute;
  double fast_lava_parameter = 0.0;
  std::uint8_t fast_lava = 0;
  std::optional<Shared<BooleanAttribute>> water_evaporation;
  std::uint64_t water_evaporation_cache = 0;  // dropped (raised) on every install

  std::optional<SavedRespawn> saved_respawn;
  std::optional<WorldRespawn> world_respawn;
  std::optional<bool> respawn_valid;  // the last refresh's answer
  bool respawn_choice_stale = true;   // the cached respawn choice must be made again
  std::uint64_t spawn_search_resets = 0;

  bool advance_time = false;
  CapturedSlot<std::vector<std::uint8_t>> clock_source;

  float fov_effect_scale = 1.0f;
  std::uint64_t game_mode_change_drops = 0;
  std::uint64_t time_cache_drops = 0;
};

// The values of the tick opening that later phases of the same tick use.
struct OpeningValues {
  float eye_height = 1.62f;
  std::uint8_t sprinting = 0;
  std::uint8_t flying = 0;
  float movement_speed = 0.1f;
  std::int32_t light_min_y = 0;
  std::int32_t light_top = 0;
};

// What the set-up restores fill before the first tick.
struct RestoreSlots {
  std::uint8_t commands_allowed = 0;
  std::uint8_t weather_participation = 2;  // 2: no weather
  std::optional<WeatherLevels> weather_levels;
  std::optional<ClockStates> world_clocks;
  std::optional<std::int64_t> world_seed;
  std::optional<PrecipitationRecord> precipitation;
  std::uint8_t entity_drops = 1;
  std::uint8_t keep_inventory = 0;
  std::uint8_t immediate_respawn = 0;
};

// World opening: what the opening of a saved world sets beside the restores.
struct OpeningRules {
  bool has_skylight = false;
  bool sky_light_configured = false;
  std::optional<std::array<std::int32_t, 4>> singleplayer_uuid;
  // The food and peaceful-healing steps of every tick read these.
  FoodRules food_rules;
  bool block_drops = true;
};

inline constexpr std::string_view kRespawnRestoreTooLate = "respawn support must be set before the first tick";

namespace restore {

// The set-up restores of these records, which run before the first tick and need nothing else of the
// game.

// Whether simulation has begun: a tick ran or frame time was accumulated.
bool simulation_begun(const DriverState& driver);
// `message` as the error once simulation has begun, or once a tick ran.
Result<void> before_first_tick(const DriverState& driver, std::string_view message);
Result<void> no_tick_yet(const DriverState& driver, std::string_view message);

Result<void> set_random_sequences(const DriverState& driver, RestoreSlots& restores, SetupState& setup,
                                  std::uint64_t world_seed, RandomSequences sequences);
Result<void> set_level_data(const DriverState& driver, SetupState& setup, Shared<NbtRoot> level);
Result<void> set_weather_tick_order(const DriverState& driver, RestoreSlots& restores, SetupState& setup,
                                    std::span<const std::uint8_t> order);
Result<void> capture_weather_source(const DriverState& driver, SetupState& setup, std::optional<NbtRoot> document);
void set_precipitation_environment(SetupState& setup, Shared<PrecipitationBiomes> environment, std::int32_t first,
                                   std::int32_t second);
Result<void> set_fast_lava_environment(RestoreSlots& restores, SetupState& setup, Shared<BooleanAttribute> attribute,
                                       double parameter);
void set_water_evaporation_environment(SetupState& setup, Shared<BooleanAttribute> attribute);
Result<void> clear_saved_respawn(SurvivalState& survival, const DriverState& driver, SetupState& setup);
void set_commands_allowed(RestoreSlots& restores, SetupState& setup, bool allowed);
void set_fov_effect_scale(SetupState& setup, float scale);

}  // namespace restore
}  // namespace loam
