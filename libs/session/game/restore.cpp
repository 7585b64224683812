/*
 * Puts saved and initial values into a LoadedGame: clocks, weather, respawn points, health, game
 * mode, death rules and attributes. A strict guard refuses a call once a tick has completed or
 * frame time has accumulated, a looser one only once a tick has completed. Values the client reads
 * are copied into the published view in the same call. Some calls depend on others: the game time
 * comes before the level source, and the weather state before its tick order and its source
 * document. Setters that touch the respawn mark the respawn choice stale, so that it is made
 * again.
 */
#include "session/game/restore.h"

#include <cmath>
#include <limits>
#include <utility>

#include "session/game/loaded_game.h"
#include "session/game/player_control.h"

namespace loam {
// Defaulted here rather than in the header, so these members are compiled once, in this file.
SetupState::SetupState() = default;
SetupState::~SetupState() = default;
SetupState::SetupState(SetupState&&) noexcept = default;
SetupState& SetupState::operator=(SetupState&&) noexcept = default;

namespace {

// Both ends are included: 1 and 1024 pass, while 0.5, NaN and the infinities fail.
bool valid_max_health(float health) { return std::isfinite(health) && health >= 1.0f && health <= 1024.0f; }

}  // namespace

namespace restore {

// Seeded anew at each call and not from the world seed, so the sequence is not repeatable from the
// save.
Lcg48Random fresh_weather_generator() { return Lcg48Random(new_random_seed()); }

// Starts the levels at their end values instead of fading them in. Thunder needs rain: thundering
// without raining gives 0 for both. The same pair fills the first and the last two fields.
WeatherLevels initial_levels(const WeatherState& state) {
  const float rain = state.raining ? 1.0f : 0.0f;
  const float thunder = state.raining && state.thundering ? 1.0f : 0.0f;
  return {rain, thunder, rain, thunder};
}

// Adds the rate to the kept fraction, moves the whole ticks into total_ticks and keeps the rest: a
// fraction of 0.75 and a rate of 0.5 make 1.25, so one tick passes and 0.25 stays.
void advance_clock(ClockState& clock) {
  const float x = clock.partial_tick + clock.rate;
  std::int32_t n = 0;
  // Converting NaN or an out-of-range float to an integer is undefined, so these cases are caught
  // before the cast. 2147483520 is the largest float below 2^31.
  if (std::isnan(x)) {
    n = 0;
  } else if (x >= 2147483520.0f) {
    n = std::numeric_limits<std::int32_t>::max();
  } else if (x <= -2147483648.0f) {
    n = std::numeric_limits<std::int32_t>::min();
  } else {
    n = static_cast<std::int32_t>(x);
  }
  // The cast cuts toward zero, so a negative sum is lowered to its floor here: -0.25 gives 0, then
  // -1, and leaves the fraction 0.75 rather than a negative one.
  if (static_cast<float>(n) > x) --n;
  clock.partial_tick = x - static_cast<float>(n);
  std::int64_t total = 0;
  // On overflow the total stops at the limit that the sign of n points to, instead of wrapping
  // round.
  if (__builtin_add_overflow(clock.total_ticks, static_cast<std::int64_t>(n), &total)) {
    total = n > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  clock.total_ticks = total;
}

// Accumulated frame time counts as a beginning too: with no tick completed and 1 nanosecond
// gathered, this is already true.
bool simulation_begun(const DriverState& driver) {
  return driver.ticks_completed != 0 || driver.accumulator.seconds != 0 || driver.accumulator.nanos != 0;
}

// The strict guard: it also fails between the first frame and the first completed tick.
Result<void> before_first_tick(const DriverState& driver, std::string_view message) {
  if (simulation_begun(driver)) return fail(std::string(message));
  return {};
}

// The looser guard: frame time may have gathered, as long as no tick has completed.
Result<void> no_tick_yet(const DriverState& driver, std::string_view message) {
  if (driver.ticks_completed != 0) return fail(std::string(message));
  return {};
}

}  // namespace restore

// Judges the saved respawn again with the clocks and weather restored so far; clocks not restored
// count as default ones. Without a saved respawn the answer is none.
void restore::refresh_respawn_validity(LoadedGame& game) {
  std::optional<bool> valid;
  if (game.setup.saved_respawn) {
    std::optional<std::pair<float, float>> weather;
    // Participation 0 is judged as dry whatever levels are stored, 2 passes no weather at all, and
    // other values pass the stored levels when there are any.
    if (game.restores.weather_participation == 0 && game.setup.weather) {
      weather = std::pair{0.0f, 0.0f};
    } else if (game.restores.weather_participation != 2 && game.setup.weather && game.restores.weather_levels) {
      const WeatherLevels& levels = *game.restores.weather_levels;
      // Thunder is scaled by rain, so rain 0.5 with thunder 0.5 passes 0.25.
      weather = std::pair{levels.rain, levels.rain * levels.thunder};
    }
    valid = game.services.loot->respawn_condition(game, *game.setup.saved_respawn,
                                                  game.restores.world_clocks.value_or(ClockStates{}), weather);
  }
  // Optionals are compared, so a step from no answer to false counts as a change; an equal answer
  // leaves the stale mark as it was.
  if (valid != game.setup.respawn_valid) {
    game.setup.respawn_valid = valid;
    game.setup.respawn_choice_stale = true;
  }
}

// Accepts a source only once; a refused call leaves the stored one in place.
Result<void> LoadedGame::set_random_sequences(std::uint64_t world_seed, RandomSequences sequences) {
  LOAM_TRY(restore::before_first_tick(driver, "random sequences must be loaded before the first tick"));
  // Advanced states in the overlay would no longer be the document's: such a source is dirty.
  if (setup.random_sequences || !sequences.overlay.empty())
    return fail(std::string("random sequence source is already set or dirty"));
  // The seed is kept twice: unsigned beside the sequences, and with the same bits as the signed
  // world seed.
  setup.random_sequences = std::optional{std::pair{std::move(sequences), world_seed}};
  restores.world_seed = static_cast<std::int64_t>(world_seed);
  return {};
}

// Sets the time in the driver and the published view, and drops what was worked out for another
// time.
Result<void> LoadedGame::set_game_time(std::int64_t time) {
  LOAM_TRY(restore::before_first_tick(driver, "game time must be restored before simulation begins"));
  if (time != driver.game_time) ++setup.time_cache_drops;
  // An ordering counts from the time it was built; another time would misplace every tick in it.
  if (scheduled.block_ordering && scheduled.block_ordering->base != time) scheduled.block_ordering.reset();
  if (scheduled.fluid_ordering && scheduled.fluid_ordering->base != time) scheduled.fluid_ordering.reset();
  driver.game_time = time;
  setup.game_time_restored = true;
  // The level source was checked against the time before this call, so it is dropped even when the
  // time is equal and must be captured again.
  setup.level_source.reset();
  published_view_mut().game_time = time;
  return {};
}

// Needs set_game_time first, and the document must hold that same time: a saved 6000 against a
// driver at 5999 is refused. A second capture fails until set_game_time clears the first.
Result<void> LoadedGame::set_level_data(Shared<NbtRoot> level) {
  LOAM_TRY(restore::before_first_tick(driver, "level source must be captured before simulation begins"));
  if (!setup.game_time_restored || setup.level_source)
    return fail(std::string("initial level time is not ready or source was already captured"));
  const std::int64_t saved = LOAM_TRY(level_dat::read_time(*level));
  if (saved != driver.game_time) return fail(std::string("level source differs from the initialized time"));
  setup.level_source = std::optional{std::move(level)};
  return {};
}

// Builds one driver slot per byte, in order: 0 gives a fresh generator, another value an empty
// slot. With participation 1 the order 0, 1, 0 passes and gives generator, empty, generator. The
// list is replaced only after the check, and set_weather_state clears it, so call this afterwards.
Result<void> LoadedGame::set_weather_tick_order(std::span<const std::uint8_t> order) {
  LOAM_TRY(restore::before_first_tick(driver, "weather tick order must be set before simulation begins"));
  std::uint64_t sum = 0;
  for (std::uint8_t byte : order) sum += byte;
  // Participation 2 expects the same as 0: no marked entry.
  const std::uint64_t expected = restores.weather_participation == 2 ? 0 : restores.weather_participation;
  if (sum != expected) return fail(std::string("weather tick order does not match the current dimension"));
  std::vector<std::optional<Lcg48Random>> drivers;
  drivers.reserve(order.size());
  for (std::uint8_t byte : order) {
    if (byte == 0) {
      drivers.emplace_back(restore::fresh_weather_generator());
    } else {
      drivers.emplace_back(std::nullopt);
    }
  }
  setup.weather_drivers = std::move(drivers);
  return {};
}

// The document must decode to the state already set. A missing document is accepted only when no
// state is set or the state is the default one, and it leaves the source empty.
Result<void> LoadedGame::capture_weather_source(std::optional<NbtRoot> document) {
  LOAM_TRY(restore::before_first_tick(driver, "weather source must be captured before simulation begins"));
  if (setup.weather_source) return fail(std::string("weather source was already captured"));
  if (document) {
    const WeatherState saved = LOAM_TRY(weather::decode(*document));
    if (!setup.weather || *setup.weather != saved)
      return fail(std::string("weather source differs from the initialized state"));
  } else if (setup.weather && *setup.weather != WeatherState{}) {
    return fail(std::string("weather source differs from the initialized state"));
  }
  setup.weather_source = std::move(document);
  return {};
}

// The client sees these values only once publish_initial_weather_terrain copies them, so set them
// before that call.
void LoadedGame::set_precipitation_environment(Shared<PrecipitationBiomes> environment, std::int32_t first,
                                               std::int32_t second) {
  setup.precipitation_environment = std::move(environment);
  setup.precipitation_first = first;
  setup.precipitation_second = second;
}

// Works the flag out at the restored clocks, or at default ones when none are restored, so the
// clocks belong before this call. When the attribute gives no value, nothing is stored.
Result<void> LoadedGame::set_fast_lava_environment(Shared<BooleanAttribute> attribute, double parameter) {
  const std::optional<bool> value = restores.world_clocks
                                        ? environment::bool_attribute_at(*attribute, *restores.world_clocks)
                                        : environment::bool_attribute_at(*attribute, ClockStates{});
  if (!value) return fail(std::string("timeline clock is unavailable"));
  setup.fast_lava = *value ? 1 : 0;
  // Moved only now, because the evaluation above reads through the handle.
  setup.fast_lava_attribute = std::move(attribute);
  setup.fast_lava_parameter = parameter;
  return {};
}

// The counter rises at each call, even when the same attribute is set again.
void LoadedGame::set_water_evaporation_environment(Shared<BooleanAttribute> attribute) {
  setup.water_evaporation = std::move(attribute);
  ++setup.water_evaporation_cache;
}

namespace {

void reset_respawn_caches(SetupState& setup) { setup.respawn_choice_stale = true; }

}  // namespace

// The no_saved_respawn flag mirrors whether setup holds a saved respawn; here and in
// restore_saved_respawn the two change together.
Result<void> LoadedGame::clear_saved_respawn() {
  LOAM_TRY(restore::no_tick_yet(driver, kRespawnRestoreTooLate));
  setup.saved_respawn.reset();
  survival.respawn.no_saved_respawn = 1;
  reset_respawn_caches(setup);
  return {};
}

Result<void> LoadedGame::restore_saved_respawn(SavedRespawn respawn) {
  LOAM_TRY(restore::no_tick_yet(driver, kRespawnRestoreTooLate));
  if (!valid_max_health(respawn.max_health)) return fail(std::string("invalid respawn maximum health"));
  setup.saved_respawn = std::move(respawn);
  survival.respawn.no_saved_respawn = 0;
  restore::refresh_respawn_validity(*this);
  // Marked stale even when the validity came out as before, since the point itself may be another
  // one.
  reset_respawn_caches(setup);
  return {};
}

// A radius of 0 is allowed. The spawn's dimension must be the loaded world's, compared as text.
Result<void> LoadedGame::set_world_respawn(WorldRespawn respawn) {
  LOAM_TRY(restore::no_tick_yet(driver, kRespawnRestoreTooLate));
  if (!valid_max_health(respawn.max_health)) return fail(std::string("invalid respawn maximum health"));
  if (respawn.radius < 0 || !std::isfinite(respawn.point.yaw) || !std::isfinite(respawn.point.pitch))
    return fail(std::string("invalid world spawn settings"));
  if (respawn.point.dimension.to_string() != world.world->dimension)
    return fail(std::string("world spawn is in another dimension"));
  setup.world_respawn = std::move(respawn);
  reset_respawn_caches(setup);
  return {};
}

Result<SpawnAnswer> LoadedGame::set_initial_player_spawn() {
  LOAM_TRY(restore::before_first_tick(driver, "initial player spawn must be resolved before the first tick"));
  Result<SpawnAnswer> answer = services.entities->search_world_spawn(*this);
  // Everything but a request to ask again ends this search and counts as a reset, errors included.
  // The error test comes first, since the answer can be read only on success.
  if (!answer || !std::holds_alternative<SpawnAskAgain>(*answer)) ++setup.spawn_search_resets;
  return answer;
}

bool LoadedGame::has_loaded_chunk(std::int32_t chunk_x, std::int32_t chunk_z) const {
  return world.world->chunks.contains(ChunkPos{chunk_x, chunk_z});
}

// Gathers what the precipitation and world setters left in setup, so it must run after them.
Result<void> LoadedGame::publish_initial_weather_terrain() {
  LOAM_TRY(restore::before_first_tick(driver, "initial weather terrain must be published before simulation begins"));
  PrecipitationRecord record;
  record.environment = setup.precipitation_environment;
  record.first = setup.precipitation_first;
  record.second = setup.precipitation_second;
  record.dimension_environment = setup.dimension_environment;
  record.min_y = world.min_y;
  record.top = world.top;
  record.sky_light = setup.sky_light_capability;
  // Copied here, because the record is moved into the view below.
  restores.precipitation = record;
  PublishedView& view = published_view_mut();
  view.world = world.world;
  view.precipitation = std::move(record);
  return {};
}

void LoadedGame::set_commands_allowed(bool allowed) {
  restores.commands_allowed = allowed ? 1 : 0;
  ++setup.game_mode_change_drops;
}

std::uint64_t LoadedGame::count_fallback_outline_states() const {
  std::uint64_t count = 0;
  for (const std::optional<CollisionShape>& shape : states.outline_shapes) {
    if (!shape) ++count;
  }
  return count;
}

void LoadedGame::set_fov_effect_scale(float scale) {
  if (!std::isfinite(scale)) return;
  setup.fov_effect_scale = std::clamp(scale, 0.0f, 1.0f);
}

// ---- Set-up calls ----

void LoadedGame::set_weather_state(std::uint8_t participation, std::optional<WeatherState> state,
                                   bool advance_weather) {
  restores.weather_participation = participation;
  // An odd participation starts with one empty driver slot, an even one with none;
  // set_weather_tick_order replaces the list.
  setup.weather_drivers.clear();
  if ((participation & 1) != 0) setup.weather_drivers.emplace_back(std::nullopt);
  setup.weather = state;
  restores.weather_levels = state ? std::optional{restore::initial_levels(*state)} : std::nullopt;
  // The captured document was compared with the former state, so it has to be captured again.
  setup.weather_source.reset();
  setup.advance_weather = advance_weather;
  if (driver.ticks_completed == 0) restore::refresh_respawn_validity(*this);

  std::optional<WeatherLevels> published;
  // The client's levels can differ from the stored ones: participation 0 publishes default levels,
  // and 2 or a missing state publishes none.
  if (participation != 2 && state) {
    published = participation == 0 ? WeatherLevels{} : *restores.weather_levels;
  }
  published_view_mut().weather_levels = published;
}

// The mode is held in the player, the survival flags and the published view, and all three are
// written here. Mining is reset even when the mode stays the same.
void LoadedGame::set_game_mode(std::uint8_t mode) {
  // Must run before game_mode is overwritten, as it compares the new mode with the old.
  if (player.previous_game_mode && mode != player.game_mode) player.previous_game_mode = 0;
  player.mining.reset();
  ++setup.game_mode_change_drops;
  player.game_mode = mode;
  // Mode 3 forces flight on, mode 1 leaves it as it was, and other modes end it.
  if (mode == 3) {
    player.flying = 1;
  } else if (mode != 1) {
    player.flying = 0;
  }
  survival.flags.game_mode = mode;
  published_view_mut().flags.game_mode = mode;
}

// Unpacks three bytes, lowest first: 0x010001 sets keep_inventory to 1, immediate_respawn to 0 and
// the third rule to 1.
void LoadedGame::set_death_rules(std::uint32_t packed) {
  restores.keep_inventory = static_cast<std::uint8_t>(packed & 0xFF);
  restores.immediate_respawn = static_cast<std::uint8_t>((packed >> 8) & 0xFF);
  survival.death_rule_c = static_cast<std::uint8_t>((packed >> 16) & 0xFF);
  // A death already recorded takes the new rule as well, so the published record agrees with it.
  if (survival.death.state != kDeathStateAlive) survival.death.rule = survival.death_rule_c;
  published_view_mut().death = survival.death.state != kDeathStateAlive ? std::optional{survival.death} : std::nullopt;
}

void LoadedGame::restore_health_and_food(const HealthAndFood& values) {
  survival.health_and_food = values;
  // The negated comparison also counts NaN as dead, along with zero and negative health.
  const bool dead = !(values.health > 0.0f);
  // The values follow the field order of DeathRecord. The score and the rule are the ones set so
  // far; restore_score and set_death_rules correct a recorded death when they run later.
  survival.death = DeathRecord{driver.ticks_completed,
                               survival.score,
                               0,
                               survival.death_rule_c,
                               0,
                               0,
                               dead ? kDeathStateDead : kDeathStateAlive};
  survival.respawn.player_dead = dead ? 1 : 0;
  // A player saved dead had the death's drops made in the game that saved it, and the drops never
  // run for a death already begun: marked done, so the respawn can be asked for and no stack is
  // dropped twice.
  survival.respawn.death_drops_done = dead ? 1 : 0;
  survival.respawn.pending = 0;
  survival.respawn.available = 0;
  survival.respawn.saved_unusable = 0;
  setup.respawn_choice_stale = true;
  PublishedView& view = published_view_mut();
  view.health_and_food = values;
  view.death = dead ? std::optional{survival.death} : std::nullopt;
}

// A recorded death takes the score too, so this works before or after restore_health_and_food.
void LoadedGame::restore_score(std::int32_t score) {
  survival.score = score;
  if (survival.death.state != kDeathStateAlive) survival.death.score = score;
  published_view_mut().death = survival.death.state != kDeathStateAlive ? std::optional{survival.death} : std::nullopt;
}

Result<void> LoadedGame::set_world_spawn(RespawnPoint spawn) {
  if (driver.ticks_completed != 0) return fail(std::string("world spawn must be set before the first tick"));
  published_view_mut().world_spawn = Shared<RespawnPoint>::make(std::move(spawn));
  return {};
}

// The armour is evaluated before anything is stored, so a failure leaves attributes, cached values
// and view unchanged.
Result<void> LoadedGame::apply_armor_equipment(const AttributeInstance& armor, const AttributeInstance& toughness) {
  const Shared<EnchantmentRegistry> registry =
      installed.enchantments ? *installed.enchantments : Shared<EnchantmentRegistry>::make();
  const std::pair<double, double> values =
      LOAM_TRY(services.inventory->evaluate_armor(*inventory, armor, toughness, registry));
  player.attributes.armor = armor;
  player.attributes.armor_toughness = toughness;
  survival.armor_values = values;
  published_view_mut().armor = values;
  return {};
}

// Needs the installed enchantment registry. The hunger, poison and night vision shown to the
// client are read back from the player's slots after the effects are installed, so that order must
// stay.
Result<void> LoadedGame::configure_fall_damage(AttributeInstance safe_fall_distance,
                                               AttributeInstance fall_damage_multiplier, ActiveEffects effects) {
  if (!installed.enchantments) return fail(std::string("active enchantment registry is unavailable"));
  // Changing attributes after play has begun is allowed, but it marks the tick state as inexact.
  if (driver.ticks_completed != 0) ticks.state_inexact = 1;
  install_fall_attributes(std::move(safe_fall_distance), std::move(fall_damage_multiplier), std::move(effects),
                          *installed.enchantments);
  if (driver.ticks_completed == 0) {
    player.values.attack_speed = LOAM_TRY(player.attributes.attack_speed.value(0.0, 1024.0));
  }
  const EffectSlot& hunger = player.effects.slot(EffectSlotId::Hunger);
  const EffectSlot& poison = player.effects.slot(EffectSlotId::Poison);
  survival.flags.hunger = hunger.effect ? 1 : 0;
  survival.flags.poison = poison.effect ? 1 : 0;
  const EffectSlot& night = player.effects.slot(EffectSlotId::NightVision);
  PublishedView& view = published_view_mut();
  view.flags.hunger = survival.flags.hunger;
  view.flags.poison = survival.flags.poison;
  view.night_vision = night.effect ? std::optional{night.effect->duration} : std::nullopt;
  // The speed cached under the former effects no longer holds.
  player.movement_speed_cache.reset();
  return {};
}

}  // namespace loam
