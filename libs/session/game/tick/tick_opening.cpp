/*
 * Starts a tick: time, clocks and weather move first, then the respawn check, the lava setting,
 * the player's opening values and the chunk residency follow. What is stored in `game.opening` is
 * a snapshot that later phases read after the player itself may have changed; the upkeep, for one,
 * takes its eye height, speed and flight from there.
 */
#include "session/game/tick/tick_opening.h"

#include <algorithm>
#include <limits>

#include "session/game/player/equipment_values.h"
#include "session/game/setup/residency_update.h"
#include "session/game/state/loaded_game.h"
#include "session/game/tick/world_clocks.h"
#include "session/items/weather_cycle.h"

namespace loam {
namespace tick_opening {

void advance_world_clocks(ClockStates& clocks, bool advance_time) {
  if (!advance_time) return;
  for (auto& [id, clock] : clocks) {
    if (!clock.paused) restore::advance_clock(clock);
  }
}

void advance_weather(SetupState& setup, RestoreSlots& restores, Lcg48Random& world_random) {
  // Without a weather state or without drivers, the levels stay as they are too.
  if (!setup.weather || setup.weather_drivers.empty()) return;
  WeatherState& weather = *setup.weather;
  for (std::optional<Lcg48Random>& driver : setup.weather_drivers) {
    // A driver with its own random source steps just the timers; an empty entry draws from the
    // world's random source and also moves the levels.
    if (driver) {
      if (setup.advance_weather) weather::advance_cycle(weather, *driver);
      continue;
    }
    WeatherLevels levels = restores.weather_levels.value_or(WeatherLevels{});
    levels.previous_rain = levels.rain;
    levels.previous_thunder = levels.thunder;
    // The cycle runs before the levels move, so rain that starts in this tick already raises them.
    // With the cycle switched off, the levels still drift towards the current weather: from 0 to 1
    // takes about 100 steps of 0.01.
    if (setup.advance_weather) weather::advance_cycle(weather, world_random);
    levels.rain = std::clamp(levels.rain + (weather.raining ? 0.01f : -0.01f), 0.0f, 1.0f);
    levels.thunder = std::clamp(levels.thunder + (weather.thundering ? 0.01f : -0.01f), 0.0f, 1.0f);
    restores.weather_levels = levels;
  }
}

float movement_speed(const EquipmentValueContext& context) {
  // The refresh must come first, as the cache is dereferenced below without a check. Entry 0 is
  // walking, entry 1 sprinting.
  equipment_values::refresh_movement_speed(context);
  const PlayerState& player = context.player;
  return (*player.movement_speed_cache)[player.sprinting != 0 ? 1 : 0];
}

}  // namespace tick_opening

namespace tick {

void opening(LoadedGame& game) {
  std::int64_t& time = game.driver.game_time;
  // The time stops at its largest value, since signed overflow is undefined.
  if (time != std::numeric_limits<std::int64_t>::max()) ++time;

  if (game.restores.world_clocks)
    tick_opening::advance_world_clocks(*game.restores.world_clocks, game.setup.advance_time);
  tick_opening::advance_weather(game.setup, game.restores, game.randoms.world_random);
  restore::refresh_respawn_validity(game.setup, game.restores);

  if (game.setup.fast_lava_attribute) {
    const std::optional<bool> fast = environment::bool_attribute_at(**game.setup.fast_lava_attribute,
                                                                    game.restores.world_clocks.value_or(ClockStates{}));
    // No answer from the attribute leaves the earlier setting in place.
    if (fast) game.setup.fast_lava = *fast ? 1 : 0;
  }

  // Taken before inputs and movement run, so these are the values the tick began with.
  game.opening.eye_height = pose_eye_height(game.player.pose);
  game.opening.sprinting = game.player.sprinting;
  game.opening.flying = game.player.flying;
  game.opening.movement_speed = tick_opening::movement_speed(EquipmentValueContext(game));

  update_chunk_residency(game);

  // Copied after the residency update, so the light bounds match the world as that update leaves
  // it.
  game.opening.light_min_y = game.world.min_y;
  game.opening.light_top = game.world.top;
}

}  // namespace tick
}  // namespace loam
