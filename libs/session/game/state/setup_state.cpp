/*
 * Fills the world-level setup records before play and refuses input that contradicts what is
 * already there. The restores that return a Result check first and write last, so a failed one
 * leaves the records as they were; the void ones neither fail nor look at the driver. Several
 * build on earlier state: the level source needs the restored game time, the weather order needs
 * the participation, the weather source needs the weather state, and fast lava reads the world
 * clocks.
 */
#include "session/game/state/setup_state.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "core/uniquifier_seed.h"
#include "session/entities/player_view.h"

namespace loam {
SetupState::SetupState() = default;
SetupState::~SetupState() = default;
SetupState::SetupState(SetupState&&) noexcept = default;
SetupState& SetupState::operator=(SetupState&&) noexcept = default;

namespace {

// The fresh generator of a weather driver: the seed uniquifier advanced, combined with the clock.
Lcg48Random fresh_weather_generator() { return Lcg48Random(new_random_seed()); }

void reset_respawn_caches(SetupState& setup) { setup.respawn_choice_stale = true; }

}  // namespace

namespace restore {

// Frame time counts even before it adds up to a tick: with no ticks completed and 10 ms in the
// accumulator this is already true.
bool simulation_begun(const DriverState& driver) {
  return driver.ticks_completed != 0 || driver.accumulator.seconds != 0 || driver.accumulator.nanos != 0;
}

Result<void> before_first_tick(const DriverState& driver, std::string_view message) {
  if (simulation_begun(driver)) return fail(std::string(message));
  return {};
}

// Looser than before_first_tick: accumulated frame time still passes, only a completed tick fails.
Result<void> no_tick_yet(const DriverState& driver, std::string_view message) {
  if (driver.ticks_completed != 0) return fail(std::string(message));
  return {};
}

}  // namespace restore

Result<void> restore::set_random_sequences(const DriverState& driver, RestoreSlots& restores, SetupState& setup,
                                           std::uint64_t world_seed, RandomSequences sequences) {
  LOAM_TRY(restore::before_first_tick(driver, "random sequences must be loaded before the first tick"));
  // Advanced states in the overlay would no longer be the document's: such a source is dirty.
  if (setup.random_sequences || !sequences.overlay.empty())
    return fail(std::string("random sequence source is already set or dirty"));
  setup.random_sequences = std::optional{std::pair{std::move(sequences), world_seed}};
  // The signed copy keeps the same 64 bits, so a seed of 2^64 - 1 is held here as -1.
  restores.world_seed = static_cast<std::int64_t>(world_seed);
  return {};
}

Result<void> restore::set_level_data(const DriverState& driver, SetupState& setup, Shared<NbtRoot> level) {
  LOAM_TRY(restore::before_first_tick(driver, "level source must be captured before simulation begins"));
  // The saved time is compared with the driver's below, which means something only once the
  // driver's time has been restored.
  if (!setup.game_time_restored || setup.level_source)
    return fail(std::string("initial level time is not ready or source was already captured"));
  const std::int64_t saved = LOAM_TRY(level_dat::read_time(*level));
  if (saved != driver.game_time) return fail(std::string("level source differs from the initialized time"));
  setup.level_source = std::optional{std::move(level)};
  return {};
}

// A zero byte gives that driver its own fresh generator, any other byte leaves it without one.
// With participation 1, the order {0, 1, 0} sums to 1 and gives generator, none, generator, while
// {1, 1} sums to 2 and is refused. With participation 0 or 2 only zeros pass, and so does an empty
// order.
Result<void> restore::set_weather_tick_order(const DriverState& driver, RestoreSlots& restores, SetupState& setup,
                                             std::span<const std::uint8_t> order) {
  LOAM_TRY(restore::before_first_tick(driver, "weather tick order must be set before simulation begins"));
  // Summed in 64 bits, since a byte-wide sum would wrap and let a wrong order match.
  std::uint64_t sum = 0;
  for (std::uint8_t byte : order) sum += byte;
  const std::uint64_t expected = restores.weather_participation == 2 ? 0 : restores.weather_participation;
  if (sum != expected) return fail(std::string("weather tick order does not match the current dimension"));
  std::vector<std::optional<Lcg48Random>> drivers;
  drivers.reserve(order.size());
  for (std::uint8_t byte : order) {
    if (byte == 0) {
      drivers.emplace_back(fresh_weather_generator());
    } else {
      drivers.emplace_back(std::nullopt);
    }
  }
  // Replaces an earlier list whole; unlike the captured sources, the order may be set again before
  // simulation begins.
  setup.weather_drivers = std::move(drivers);
  return {};
}

Result<void> restore::capture_weather_source(const DriverState& driver, SetupState& setup,
                                             std::optional<NbtRoot> document) {
  LOAM_TRY(restore::before_first_tick(driver, "weather source must be captured before simulation begins"));
  if (setup.weather_source) return fail(std::string("weather source was already captured"));
  if (document) {
    const WeatherState saved = LOAM_TRY(weather::decode(*document));
    // A dimension without weather state matches no document, not even one that decodes to the
    // default state.
    if (!setup.weather || *setup.weather != saved)
      return fail(std::string("weather source differs from the initialized state"));
  } else if (setup.weather && *setup.weather != WeatherState{}) {
    return fail(std::string("weather source differs from the initialized state"));
  }
  setup.weather_source = std::move(document);
  return {};
}

void restore::set_precipitation_environment(SetupState& setup, Shared<PrecipitationBiomes> environment,
                                            std::int32_t first, std::int32_t second) {
  setup.precipitation_environment = std::move(environment);
  setup.precipitation_first = first;
  setup.precipitation_second = second;
}

Result<void> restore::set_fast_lava_environment(RestoreSlots& restores, SetupState& setup,
                                                Shared<BooleanAttribute> attribute, double parameter) {
  // The attribute is evaluated now, against the clocks restored so far or an empty set, so clocks
  // restored later do not change the stored flag by themselves.
  const std::optional<bool> value = restores.world_clocks
                                        ? environment::bool_attribute_at(*attribute, *restores.world_clocks)
                                        : environment::bool_attribute_at(*attribute, ClockStates{});
  if (!value) return fail(std::string("timeline clock is unavailable"));
  setup.fast_lava = *value ? 1 : 0;
  setup.fast_lava_attribute = std::move(attribute);
  setup.fast_lava_parameter = parameter;
  return {};
}

void restore::set_water_evaporation_environment(SetupState& setup, Shared<BooleanAttribute> attribute) {
  setup.water_evaporation = std::move(attribute);
  // Raised on each call without comparing attributes, so installing the same one again also counts
  // as a change.
  ++setup.water_evaporation_cache;
}

Result<void> restore::clear_saved_respawn(SurvivalState& survival, const DriverState& driver, SetupState& setup) {
  // The looser guard lets the respawn be cleared after frame time has accumulated, as long as no
  // tick has completed.
  LOAM_TRY(restore::no_tick_yet(driver, kRespawnRestoreTooLate));
  setup.saved_respawn.reset();
  survival.respawn.no_saved_respawn = 1;
  // The choice cached earlier may rest on the respawn point just removed, so it has to be made
  // again.
  reset_respawn_caches(setup);
  return {};
}

void restore::set_commands_allowed(RestoreSlots& restores, SetupState& setup, bool allowed) {
  restores.commands_allowed = allowed ? 1 : 0;
  // Raised even when the permission keeps its value.
  ++setup.game_mode_change_drops;
}

void restore::set_fov_effect_scale(SetupState& setup, float scale) {
  // The qualifier is needed: inside this function the plain name finds the restore function of the
  // same name first and hides the one in loam.
  loam::set_fov_effect_scale(setup.fov_effect_scale, scale);
}

}  // namespace loam
