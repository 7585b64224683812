/*
 * Stores the values a saved world brings into the session state, and works out the player's start,
 * the weather mode and the identity text. The restore functions write their arguments into the
 * state structs, and configure_sky_light can fail because it first checks that simulation has not
 * begun. The world_opening functions touch no shared state. The mode from
 * dimension_mode_outside_end has the type that decide_weather takes, which weighs it against the
 * weather topology.
 */
#include "session/game/setup/world_opening.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "session/game/state/loaded_game.h"

namespace loam {

OutsideEndMode restore::dimension_mode_outside_end(const DimensionId& dimension, bool has_skylight,
                                                   std::optional<bool> has_ceiling) {
  // This test comes before the ceiling is looked at, so a dimension without sky light is None even
  // when its type states no ceiling. Undetermined is left for sky-lit dimensions other than the
  // End.
  if (!has_skylight || (dimension.namespace_ == "voxelmoor" && dimension.path == "the_end"))
    return OutsideEndMode::None;
  if (!has_ceiling) return OutsideEndMode::Undetermined;
  return *has_ceiling ? OutsideEndMode::None : OutsideEndMode::Weather;
}

Result<void> restore::configure_sky_light(const DriverState& driver, SetupState& setup, OpeningRules& opening_rules,
                                          BlockChangeState& changes, bool has_skylight) {
  // Checked before any write, so a call that comes too late leaves all three structs as they were.
  LOAM_TRY(restore::before_first_tick(driver, "sky-light capability must be configured before simulation begins"));
  opening_rules.has_skylight = has_skylight;
  opening_rules.sky_light_configured = true;
  // A counter, not a flag: each call with sky light raises it, and a call without leaves it alone.
  if (has_skylight) ++setup.sky_light_capability;
  // In play the tracker follows every committed change, so a changed cell's sky light is recomputed
  // within the ticks its job takes.
  changes.sky_light.enabled = has_skylight;
  changes.sky_light.has_sky_light = has_skylight;
  return {};
}

void restore::restore_singleplayer_uuid(OpeningRules& opening_rules, std::optional<std::array<std::int32_t, 4>> uuid) {
  // Kept apart from the player's own identity, which a new player is given once by its own call.
  opening_rules.singleplayer_uuid = uuid;
}

void restore::set_world_seed(RestoreSlots& restores, bool known, std::int64_t seed) {
  // An unknown seed clears the slot and ignores the argument, so a known seed of 0 stays distinct
  // from no seed.
  restores.world_seed = known ? std::optional<std::int64_t>(seed) : std::nullopt;
}

void restore::apply_rule_values(WorldPhaseState& phases, OpeningRules& opening_rules, bool natural_health_regeneration,
                                std::uint8_t difficulty, std::int32_t random_tick_speed) {
  opening_rules.food_rules = FoodRules{natural_health_regeneration, difficulty};
  phases.random_tick_speed = random_tick_speed;
}

void restore::apply_drop_rules(RestoreSlots& restores, ScheduledTicks& scheduled, OpeningRules& opening_rules,
                               bool block_drops, bool entity_drops, bool water_source_conversion,
                               bool lava_source_conversion) {
  opening_rules.block_drops = block_drops;
  restores.entity_drops = entity_drops ? 1 : 0;
  scheduled.water_source_conversion = water_source_conversion ? 1 : 0;
  scheduled.lava_source_conversion = lava_source_conversion ? 1 : 0;
}

namespace world_opening {
namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kMaxPitchRadians = 1.5707964f;
constexpr double kEyeHeight = 1.62;

}  // namespace

std::int32_t origin_chunk_coordinate(double value) {
  const double floor = std::floor(value);
  std::int32_t block = 0;
  // NaN and values beyond 32 bits are sorted out before the cast, because converting them to an
  // integer is undefined behaviour.
  if (std::isnan(floor)) {
    block = 0;
  } else if (floor >= 2147483647.0) {
    block = std::numeric_limits<std::int32_t>::max();
  } else if (floor <= -2147483648.0) {
    block = std::numeric_limits<std::int32_t>::min();
  } else {
    block = static_cast<std::int32_t>(floor);
  }
  // The shift rounds towards negative infinity: -0.5 floors to block -1 and gives chunk -1, where
  // dividing by 16 would give 0.
  return block >> 4;
}

PlayerPlacement player_start(double x, double y, double z, SavedRotation rotation, IVec3 origin) {
  PlayerPlacement start;
  // Subtracted as doubles and narrowed afterwards: at 30000000.3 with origin 30000000 this keeps
  // about 0.3, which a float of the full coordinate could not hold. The height is not shifted by
  // the origin.
  start.x = static_cast<float>(x - static_cast<double>(origin.x));
  start.z = static_cast<float>(z - static_cast<double>(origin.z));
  const float eye = static_cast<float>(y + kEyeHeight);
  // The sum is narrowed to float before the eye height comes off again, so the result can differ
  // from a plain cast of y in its last bits. Simplifying the two lines would change the start
  // height.
  start.y = eye - static_cast<float>(kEyeHeight);
  // Turned by half a circle and not wrapped: a saved -180 gives 0, a saved 0 gives about 3.14.
  start.yaw = (rotation.yaw + 180.0f) * kDegreesToRadians;
  // The sign flips, so a saved 45 becomes about -0.785.
  start.pitch = std::clamp(-rotation.pitch * kDegreesToRadians, -kMaxPitchRadians, kMaxPitchRadians);
  return start;
}

WeatherDecision decide_weather(OutsideEndMode outside_end_mode, bool advance_weather,
                               const std::optional<std::vector<DimensionId>>& topology, const DimensionId& opened) {
  WeatherDecision decision{static_cast<std::uint8_t>(outside_end_mode), false};
  if (!advance_weather) return decision;
  if (topology && outside_end_mode != OutsideEndMode::Undetermined) {
    const bool listed = std::ranges::find(*topology, opened) != topology->end();
    // The topology is used only when it agrees with the dimension's own mode: listed with Weather,
    // or not listed with None.
    decision.use_topology = listed == (outside_end_mode == OutsideEndMode::Weather);
  }
  // Reached only while weather advances. Without the topology, Weather goes from 1 to 2 and None
  // stays 0; Undetermined is already 2 and must not be doubled to 4.
  if (!decision.use_topology && decision.mode != 2) decision.mode = static_cast<std::uint8_t>(decision.mode * 2);
  return decision;
}

std::vector<std::uint8_t> weather_tick_order(const std::vector<DimensionId>& topology, const DimensionId& opened) {
  std::vector<std::uint8_t> order;
  order.reserve(topology.size());
  // All bytes are 0 when the opened dimension is not listed, which decide_weather accepts for mode
  // None.
  for (const DimensionId& id : topology) order.push_back(id == opened ? 1 : 0);
  return order;
}

std::string uuid_text(const std::array<std::uint32_t, 4>& words) {
  // Padding every word to eight digits keeps the cuts below in place: words 1, 2, 3, 4 give
  // 00000001-0000-0002-0000-000300000004.
  const std::string hex = fmt::format("{:08x}{:08x}{:08x}{:08x}", words[0], words[1], words[2], words[3]);
  return fmt::format("{}-{}-{}-{}-{}", hex.substr(0, 8), hex.substr(8, 4), hex.substr(12, 4), hex.substr(16, 4),
                     hex.substr(20));
}

GameMode game_mode_of(std::int32_t level_game_type, std::optional<GameMode> player_game_mode) {
  // The argument of value_or is evaluated first, so from_saved runs even when the player has a
  // mode of its own.
  return player_game_mode.value_or(game_mode::from_saved(level_game_type));
}

}  // namespace world_opening
}  // namespace loam
