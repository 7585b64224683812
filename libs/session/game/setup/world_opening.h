#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "persistence/dimension_id.h"
#include "session/entities/player_view.h"
#include "session/game/state/setup_state.h"
#include "session/game/state/world_phase_state.h"
#include "session/residency/game_mode.h"
#include "session/residency/scheduled_ticks.h"

namespace loam {

struct BlockChangeState;
struct DriverState;

// The opened dimension's weather outside the End: none (no sky light, the End itself, or a ceiling),
// weather (sky light and no ceiling), or undetermined (its type does not state a ceiling).
enum class OutsideEndMode : std::uint8_t { None = 0, Weather = 1, Undetermined = 2 };

namespace restore {

// The opened dimension's mode from its type's sky light and ceiling (absent when the type does not state one).
OutsideEndMode dimension_mode_outside_end(const DimensionId& dimension, bool has_skylight,
                                          std::optional<bool> has_ceiling);

// World opening: values that only the opening of a saved world writes, in the restore window.
Result<void> configure_sky_light(const DriverState& driver, SetupState& setup, OpeningRules& opening_rules,
                                 BlockChangeState& changes, bool has_skylight);
void restore_singleplayer_uuid(OpeningRules& opening_rules, std::optional<std::array<std::int32_t, 4>> uuid);
void set_world_seed(RestoreSlots& restores, bool known, std::int64_t seed);
void apply_rule_values(WorldPhaseState& phases, OpeningRules& opening_rules, bool natural_health_regeneration,
                       std::uint8_t difficulty, std::int32_t random_tick_speed);
void apply_drop_rules(RestoreSlots& restores, ScheduledTicks& scheduled, OpeningRules& opening_rules, bool block_drops,
                      bool entity_drops, bool water_source_conversion, bool lava_source_conversion);

}  // namespace restore

// What the opening works out from the saved player and the world before the game exists.
namespace world_opening {

// Yaw and pitch in degrees, as saved.
struct SavedRotation {
  float yaw = 0.0f;
  float pitch = 0.0f;
};

// The chunk coordinate of a position: the floor saturated to 32 bits (NaN as 0), shifted right by 4.
std::int32_t origin_chunk_coordinate(double value);

// The start handed to the game's constructor, relative to `origin`; the feet height goes through the
// eye height so that it lands where a standing player's eyes put it.
PlayerPlacement player_start(double x, double y, double z, SavedRotation rotation, IVec3 origin);

// The weather mode of steps that the game is given, and whether a topology's order is used.
struct WeatherDecision {
  std::uint8_t mode = 2;
  bool use_topology = false;
};
// `outside_end_mode` is the dimension's own mode; `topology` is what the weather topology loader gave
// (none when it failed, answered none, or was not asked).
WeatherDecision decide_weather(OutsideEndMode outside_end_mode, bool advance_weather,
                               const std::optional<std::vector<DimensionId>>& topology, const DimensionId& opened);
// One byte per listed dimension: 1 for the opened one.
std::vector<std::uint8_t> weather_tick_order(const std::vector<DimensionId>& topology, const DimensionId& opened);

// 32 lower-case hexadecimal digits, most significant word first, in groups of 8-4-4-4-12.
std::string uuid_text(const std::array<std::uint32_t, 4>& words);

// The player's saved mode where it has one, else the world's game type (outside 0..=3 survival).
GameMode game_mode_of(std::int32_t level_game_type, std::optional<GameMode> player_game_mode);

}  // namespace world_opening
}  // namespace loam
