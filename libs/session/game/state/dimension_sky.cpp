/*
 * Tells whether the dimension's sky is dark, whether that changes with time, and which respawn
 * rules hold, by evaluating the environment in the setup state under the saved clocks and weather.
 * Without an environment the queries give none or an error. refresh_sky_environment keeps the
 * answer in the tick state as 0, 1 or 2 for unknown, and counts a light cache drop whenever light
 * worked out earlier may no longer hold.
 */
#include "session/game/state/dimension_sky.h"

#include "session/game/state/loaded_game.h"
#include "session/items/location_predicates.h"

namespace loam::dimension_sky {

namespace {

// Missing clocks are read as an empty set. The fallback is static because the function returns a
// reference, which must outlive the call.
const ClockStates& clocks_of(const RestoreSlots& restores) {
  static const ClockStates kNoClocks;
  return restores.world_clocks ? *restores.world_clocks : kNoClocks;
}

}  // namespace

// The sky light moves with the clocks only through its tracks.
std::optional<bool> sky_environment_varies(const SetupState& setup) {
  if (!setup.dimension_environment) return std::nullopt;
  const RespawnEnvironment& environment = **setup.dimension_environment;
  // A fixed time, no sky light or no tracks each give false, which callers must keep apart from
  // none.
  return !environment.fixed_time && environment.sky_light && !environment.sky_light->tracks.empty();
}

Result<std::uint8_t> sky_light_environment(const SetupState& setup, const ClockStates* clocks,
                                           std::optional<std::pair<float, float>> weather) {
  if (!setup.dimension_environment) return std::unexpected(Error::msg("sky light environment is unavailable"));
  static const ClockStates kNoClocks;
  // A null pointer stands for no clocks and is evaluated as an empty set. An evaluation error goes
  // straight to the caller.
  const bool dark = LOAM_TRY(location_predicates::environment(**setup.dimension_environment,
                                                              clocks != nullptr ? *clocks : kNoClocks, weather));
  return static_cast<std::uint8_t>(dark ? 1 : 0);
}

// The condition is the sky's darkness; when the timelines cannot be evaluated it stays unknown.
std::optional<bool> respawn_condition(const SetupState& setup, const ClockStates& clocks,
                                      std::optional<std::pair<float, float>> weather) {
  if (!setup.dimension_environment) return std::nullopt;
  const Result<bool> dark = location_predicates::environment(**setup.dimension_environment, clocks, weather);
  if (!dark) return std::nullopt;
  return *dark;
}

Result<RespawnRuleValues> respawn_rules_at(const SetupState& setup, const RestoreSlots& restores,
                                           std::string_view biome) {
  if (!setup.dimension_environment) return std::unexpected(Error::msg("respawn rules are unavailable"));
  // Evaluated under the restored clocks alone; weather plays no part in these rules.
  const RespawnRulesAt rules =
      LOAM_TRY(location_predicates::respawn_rules_at(**setup.dimension_environment, biome, clocks_of(restores)));
  return RespawnRuleValues{rules.bed_rule.can_set_spawn, rules.straw_bed_rule.can_set_spawn,
                           rules.respawn_anchor_works};
}

std::optional<bool> respawn_sky_dark(const SetupState& setup, const RestoreSlots& restores) {
  if (!setup.dimension_environment) return std::nullopt;
  WeatherSample weather;
  // Thunder counts only as far as it rains: rain 0.5 and thunder 0.5 give the pair 0.5 and 0.25.
  if (const std::optional<WeatherLevels>& levels = restores.weather_levels)
    weather = std::pair{levels->rain, levels->rain * levels->thunder};
  const Result<bool> dark =
      location_predicates::environment(**setup.dimension_environment, clocks_of(restores), weather);
  if (!dark) return std::nullopt;
  return *dark;
}

}  // namespace loam::dimension_sky

namespace loam {

void refresh_sky_environment(const SetupState& setup, const RestoreSlots& restores, TickState& ticks) {
  // Read before the field is overwritten, since the choice at the end compares both values.
  const std::uint8_t old = ticks.sky_environment;
  const std::optional<bool> varies = dimension_sky::sky_environment_varies(setup);
  if (!varies) {
    ticks.sky_environment = 2;
    // Only the step from known to unknown counts a drop, so repeated calls without an environment
    // leave the caches alone.
    if (old != 2) ++ticks.light_cache_drops;
    return;
  }
  std::optional<std::pair<float, float>> weather;
  const std::uint8_t participation = restores.weather_participation;
  // Participation 0 means an explicit clear sky. With 2, or with no saved levels, the weather
  // stays empty and the evaluation gets none.
  if (participation == 0) {
    weather = std::pair{0.0f, 0.0f};
  } else if (participation != 2 && restores.weather_levels) {
    const WeatherLevels& levels = *restores.weather_levels;
    weather = std::pair{levels.rain, levels.rain * levels.thunder};
  }
  const ClockStates* clocks = restores.world_clocks ? &*restores.world_clocks : nullptr;
  const Result<std::uint8_t> value = dimension_sky::sky_light_environment(setup, clocks, weather);
  // A failed evaluation is stored as unknown and not reported.
  ticks.sky_environment = value ? *value : 2;
  const bool had = old != 2;
  const bool has = ticks.sky_environment != 2;
  // Light counts as stale unless shown otherwise, so a change from 0 to 1, or between known and
  // unknown, always drops it.
  bool stale = true;
  // An equal byte is enough only for a sky that does not vary: with tracks, 0 followed by 0 still
  // drops, as the byte records no more than dark or not.
  if (had && has && old == ticks.sky_environment && !*varies) stale = false;
  // Unknown both times drops only when the sky varies by itself.
  if (!had && !has) stale = *varies;
  if (stale) ++ticks.light_cache_drops;
}

}  // namespace loam
