#include "session/game/state/restore.h"

#include <cmath>
#include <limits>
#include <utility>

#include "core/uniquifier_seed.h"
#include "session/game/player/spawn_search.h"
#include "session/game/state/dimension_sky.h"
#include "session/game/state/loaded_game.h"

namespace loam {
SetupState::SetupState() = default;
SetupState::~SetupState() = default;
SetupState::SetupState(SetupState&&) noexcept = default;
SetupState& SetupState::operator=(SetupState&&) noexcept = default;

namespace {

// A missing chunk is answered with its position, so that the opening loads it and asks again.
Result<SpawnAnswer> search_world_spawn(LoadedGame& game) {
  SpawnResult<SpawnPosition> found = world_spawn_position(game);
  if (!found) {
    // Built in place: a chunk position moved in through a whole variant copies the variant's unused bytes,
    // which the Windows build's optimiser reports as read before they were written.
    if (found.error().missing) {
      return Result<SpawnAnswer>{std::in_place, std::in_place_type<ChunkPos>, *found.error().missing};
    }
    return std::unexpected(std::move(found).error().error);
  }
  if (!found->found) return SpawnAnswer{SpawnAskAgain{}};
  const IVec3& o = game.world.origin;
  return SpawnAnswer{
      std::array<double, 3>{found->position[0] - o.x, found->position[1] - o.y, found->position[2] - o.z}};
}

bool valid_max_health(float health) { return std::isfinite(health) && health >= 1.0f && health <= 1024.0f; }

}  // namespace

namespace restore {

Lcg48Random fresh_weather_generator() { return Lcg48Random(new_random_seed()); }

WeatherLevels initial_levels(const WeatherState& state) {
  const float rain = state.raining ? 1.0f : 0.0f;
  const float thunder = state.raining && state.thundering ? 1.0f : 0.0f;
  return {rain, thunder, rain, thunder};
}

void advance_clock(ClockState& clock) {
  const float x = clock.partial_tick + clock.rate;
  std::int32_t n = 0;
  if (std::isnan(x)) {
    n = 0;
  } else if (x >= 2147483520.0f) {
    n = std::numeric_limits<std::int32_t>::max();
  } else if (x <= -2147483648.0f) {
    n = std::numeric_limits<std::int32_t>::min();
  } else {
    n = static_cast<std::int32_t>(x);
  }
  if (static_cast<float>(n) > x) --n;
  clock.partial_tick = x - static_cast<float>(n);
  std::int64_t total = 0;
  if (__builtin_add_overflow(clock.total_ticks, static_cast<std::int64_t>(n), &total)) {
    total = n > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  clock.total_ticks = total;
}

bool simulation_begun(const DriverState& driver) {
  return driver.ticks_completed != 0 || driver.accumulator.seconds != 0 || driver.accumulator.nanos != 0;
}

Result<void> before_first_tick(const DriverState& driver, std::string_view message) {
  if (simulation_begun(driver)) return fail(std::string(message));
  return {};
}

Result<void> no_tick_yet(const DriverState& driver, std::string_view message) {
  if (driver.ticks_completed != 0) return fail(std::string(message));
  return {};
}

}  // namespace restore

void restore::refresh_respawn_validity(LoadedGame& game) {
  std::optional<bool> valid;
  if (game.setup.saved_respawn) {
    std::optional<std::pair<float, float>> weather;
    if (game.restores.weather_participation == 0 && game.setup.weather) {
      weather = std::pair{0.0f, 0.0f};
    } else if (game.restores.weather_participation != 2 && game.setup.weather && game.restores.weather_levels) {
      const WeatherLevels& levels = *game.restores.weather_levels;
      weather = std::pair{levels.rain, levels.rain * levels.thunder};
    }
    valid = dimension_sky::respawn_condition(game.setup, game.restores.world_clocks.value_or(ClockStates{}), weather);
  }
  if (valid != game.setup.respawn_valid) {
    game.setup.respawn_valid = valid;
    game.setup.respawn_choice_stale = true;
  }
}

Result<void> restore::set_random_sequences(const DriverState& driver, RestoreSlots& restores, SetupState& setup,
                                           std::uint64_t world_seed, RandomSequences sequences) {
  LOAM_TRY(restore::before_first_tick(driver, "random sequences must be loaded before the first tick"));
  // Advanced states in the overlay would no longer be the document's: such a source is dirty.
  if (setup.random_sequences || !sequences.overlay.empty())
    return fail(std::string("random sequence source is already set or dirty"));
  setup.random_sequences = std::optional{std::pair{std::move(sequences), world_seed}};
  restores.world_seed = static_cast<std::int64_t>(world_seed);
  return {};
}

Result<void> restore::set_game_time(LoadedGame& game, std::int64_t time) {
  LOAM_TRY(restore::before_first_tick(game.driver, "game time must be restored before simulation begins"));
  if (time != game.driver.game_time) ++game.setup.time_cache_drops;
  // An ordering counts from the time it was built; another time would misplace every tick in it.
  if (game.scheduled.block_ordering && game.scheduled.block_ordering->base != time)
    game.scheduled.block_ordering.reset();
  if (game.scheduled.fluid_ordering && game.scheduled.fluid_ordering->base != time)
    game.scheduled.fluid_ordering.reset();
  game.driver.game_time = time;
  game.setup.game_time_restored = true;
  game.setup.level_source.reset();
  game.published_view_mut().game_time = time;
  return {};
}

Result<void> restore::set_level_data(const DriverState& driver, SetupState& setup, Shared<NbtRoot> level) {
  LOAM_TRY(restore::before_first_tick(driver, "level source must be captured before simulation begins"));
  if (!setup.game_time_restored || setup.level_source)
    return fail(std::string("initial level time is not ready or source was already captured"));
  const std::int64_t saved = LOAM_TRY(level_dat::read_time(*level));
  if (saved != driver.game_time) return fail(std::string("level source differs from the initialized time"));
  setup.level_source = std::optional{std::move(level)};
  return {};
}

Result<void> restore::set_weather_tick_order(const DriverState& driver, RestoreSlots& restores, SetupState& setup,
                                             std::span<const std::uint8_t> order) {
  LOAM_TRY(restore::before_first_tick(driver, "weather tick order must be set before simulation begins"));
  std::uint64_t sum = 0;
  for (std::uint8_t byte : order) sum += byte;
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

Result<void> restore::capture_weather_source(const DriverState& driver, SetupState& setup,
                                             std::optional<NbtRoot> document) {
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

void restore::set_precipitation_environment(SetupState& setup, Shared<PrecipitationBiomes> environment,
                                            std::int32_t first, std::int32_t second) {
  setup.precipitation_environment = std::move(environment);
  setup.precipitation_first = first;
  setup.precipitation_second = second;
}

Result<void> restore::set_fast_lava_environment(RestoreSlots& restores, SetupState& setup,
                                                Shared<BooleanAttribute> attribute, double parameter) {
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
  ++setup.water_evaporation_cache;
}

namespace {

void reset_respawn_caches(SetupState& setup) { setup.respawn_choice_stale = true; }

}  // namespace

Result<void> restore::clear_saved_respawn(SurvivalState& survival, const DriverState& driver, SetupState& setup) {
  LOAM_TRY(restore::no_tick_yet(driver, kRespawnRestoreTooLate));
  setup.saved_respawn.reset();
  survival.respawn.no_saved_respawn = 1;
  reset_respawn_caches(setup);
  return {};
}

Result<void> restore::restore_saved_respawn(LoadedGame& game, SavedRespawn respawn) {
  LOAM_TRY(restore::no_tick_yet(game.driver, kRespawnRestoreTooLate));
  if (!valid_max_health(respawn.max_health)) return fail(std::string("invalid respawn maximum health"));
  game.setup.saved_respawn = std::move(respawn);
  game.survival.respawn.no_saved_respawn = 0;
  restore::refresh_respawn_validity(game);
  reset_respawn_caches(game.setup);
  return {};
}

Result<void> restore::set_world_respawn(LoadedGame& game, WorldRespawn respawn) {
  LOAM_TRY(restore::no_tick_yet(game.driver, kRespawnRestoreTooLate));
  if (!valid_max_health(respawn.max_health)) return fail(std::string("invalid respawn maximum health"));
  if (respawn.radius < 0 || !std::isfinite(respawn.point.yaw) || !std::isfinite(respawn.point.pitch))
    return fail(std::string("invalid world spawn settings"));
  if (respawn.point.dimension.to_string() != game.world.world->dimension)
    return fail(std::string("world spawn is in another dimension"));
  game.setup.world_respawn = std::move(respawn);
  reset_respawn_caches(game.setup);
  return {};
}

Result<SpawnAnswer> restore::set_initial_player_spawn(LoadedGame& game) {
  LOAM_TRY(restore::before_first_tick(game.driver, "initial player spawn must be resolved before the first tick"));
  Result<SpawnAnswer> answer = search_world_spawn(game);
  if (!answer || !std::holds_alternative<SpawnAskAgain>(*answer)) ++game.setup.spawn_search_resets;
  return answer;
}

bool restore::has_loaded_chunk(const LoadedGame& game, std::int32_t chunk_x, std::int32_t chunk_z) {
  return game.world.world->chunks.contains(ChunkPos{chunk_x, chunk_z});
}

Result<void> restore::publish_initial_weather_terrain(LoadedGame& game) {
  LOAM_TRY(
      restore::before_first_tick(game.driver, "initial weather terrain must be published before simulation begins"));
  PrecipitationRecord record;
  record.environment = game.setup.precipitation_environment;
  record.first = game.setup.precipitation_first;
  record.second = game.setup.precipitation_second;
  record.dimension_environment = game.setup.dimension_environment;
  record.min_y = game.world.min_y;
  record.top = game.world.top;
  record.sky_light = game.setup.sky_light_capability;
  game.restores.precipitation = record;
  PublishedView& view = game.published_view_mut();
  view.world = game.world.world;
  view.precipitation = std::move(record);
  return {};
}

void restore::set_commands_allowed(RestoreSlots& restores, SetupState& setup, bool allowed) {
  restores.commands_allowed = allowed ? 1 : 0;
  ++setup.game_mode_change_drops;
}

std::uint64_t restore::count_fallback_outline_states(const StateCaches& states) {
  std::uint64_t count = 0;
  for (const std::optional<CollisionShape>& shape : states.outline_shapes) {
    if (!shape) ++count;
  }
  return count;
}

void restore::set_fov_effect_scale(SetupState& setup, float scale) {
  if (!std::isfinite(scale)) return;
  setup.fov_effect_scale = std::clamp(scale, 0.0f, 1.0f);
}

// ---- Set-up calls ----

void restore::set_weather_state(LoadedGame& game, std::uint8_t participation, std::optional<WeatherState> state,
                                bool advance_weather) {
  game.restores.weather_participation = participation;
  game.setup.weather_drivers.clear();
  if ((participation & 1) != 0) game.setup.weather_drivers.emplace_back(std::nullopt);
  game.setup.weather = state;
  game.restores.weather_levels = state ? std::optional{restore::initial_levels(*state)} : std::nullopt;
  game.setup.weather_source.reset();
  game.setup.advance_weather = advance_weather;
  if (game.driver.ticks_completed == 0) restore::refresh_respawn_validity(game);

  std::optional<WeatherLevels> published;
  if (participation != 2 && state) {
    published = participation == 0 ? WeatherLevels{} : *game.restores.weather_levels;
  }
  game.published_view_mut().weather_levels = published;
}

void restore::set_game_mode(LoadedGame& game, std::uint8_t mode) {
  if (game.player.previous_game_mode && mode != game.player.game_mode) game.player.previous_game_mode = 0;
  game.player.mining.reset();
  ++game.setup.game_mode_change_drops;
  game.player.game_mode = mode;
  if (mode == 3) {
    game.player.flying = 1;
  } else if (mode != 1) {
    game.player.flying = 0;
  }
  game.survival.flags.game_mode = mode;
  game.published_view_mut().flags.game_mode = mode;
}

void restore::set_death_rules(LoadedGame& game, std::uint32_t packed) {
  game.restores.keep_inventory = static_cast<std::uint8_t>(packed & 0xFF);
  game.restores.immediate_respawn = static_cast<std::uint8_t>((packed >> 8) & 0xFF);
  game.survival.show_death_messages = static_cast<std::uint8_t>((packed >> 16) & 0xFF);
  if (game.survival.death.state != kDeathStateAlive) game.survival.death.rule = game.survival.show_death_messages;
  game.published_view_mut().death =
      game.survival.death.state != kDeathStateAlive ? std::optional{game.survival.death} : std::nullopt;
}

void restore::restore_health_and_food(LoadedGame& game, const HealthAndFood& values) {
  game.survival.health_and_food = values;
  const bool dead = !(values.health > 0.0f);
  game.survival.death = DeathRecord{game.driver.ticks_completed,
                                    game.survival.score,
                                    0,
                                    game.survival.show_death_messages,
                                    0,
                                    0,
                                    dead ? kDeathStateDead : kDeathStateAlive};
  game.survival.respawn.player_dead = dead ? 1 : 0;
  // A player saved dead had the death's drops made in the game that saved it, and the drops never
  // run for a death already begun: marked done, so the respawn can be asked for and no stack is
  // dropped twice.
  game.survival.respawn.death_drops_done = dead ? 1 : 0;
  game.survival.respawn.pending = 0;
  game.survival.respawn.available = 0;
  game.survival.respawn.saved_unusable = 0;
  game.setup.respawn_choice_stale = true;
  PublishedView& view = game.published_view_mut();
  view.health_and_food = values;
  view.death = dead ? std::optional{game.survival.death} : std::nullopt;
}

void restore::restore_score(LoadedGame& game, std::int32_t score) {
  game.survival.score = score;
  if (game.survival.death.state != kDeathStateAlive) game.survival.death.score = score;
  game.published_view_mut().death =
      game.survival.death.state != kDeathStateAlive ? std::optional{game.survival.death} : std::nullopt;
}

Result<void> restore::set_world_spawn(LoadedGame& game, RespawnPoint spawn) {
  if (game.driver.ticks_completed != 0) return fail(std::string("world spawn must be set before the first tick"));
  game.published_view_mut().world_spawn = Shared<RespawnPoint>::make(std::move(spawn));
  return {};
}

Result<void> restore::apply_armor_equipment(LoadedGame& game, const AttributeInstance& armor,
                                            const AttributeInstance& toughness) {
  const Shared<EnchantmentRegistry> registry =
      game.installed.enchantments ? *game.installed.enchantments : Shared<EnchantmentRegistry>::make();
  const std::pair<double, double> values =
      LOAM_TRY(inventory::armor_and_toughness(armor, toughness, *game.inventory, ActiveRegistries(registry)));
  game.player.attributes.armor = armor;
  game.player.attributes.armor_toughness = toughness;
  game.survival.armor_values = values;
  game.published_view_mut().armor = values;
  return {};
}

Result<void> restore::configure_fall_damage(LoadedGame& game, AttributeInstance safe_fall_distance,
                                            AttributeInstance fall_damage_multiplier, ActiveEffects effects) {
  if (!game.installed.enchantments) return fail(std::string("active enchantment registry is unavailable"));
  if (game.driver.ticks_completed != 0) game.ticks.state_inexact = 1;
  install_fall_attributes(game.player, game.survival, std::move(safe_fall_distance), std::move(fall_damage_multiplier),
                          std::move(effects), *game.installed.enchantments);
  if (game.driver.ticks_completed == 0) {
    game.player.values.attack_speed = LOAM_TRY(game.player.attributes.attack_speed.value(0.0, 1024.0));
  }
  const EffectSlot& hunger = game.player.effects.slot(EffectSlotId::Hunger);
  const EffectSlot& poison = game.player.effects.slot(EffectSlotId::Poison);
  game.survival.flags.hunger = hunger.effect ? 1 : 0;
  game.survival.flags.poison = poison.effect ? 1 : 0;
  const EffectSlot& night = game.player.effects.slot(EffectSlotId::NightVision);
  PublishedView& view = game.published_view_mut();
  view.flags.hunger = game.survival.flags.hunger;
  view.flags.poison = game.survival.flags.poison;
  view.night_vision = night.effect ? std::optional{night.effect->duration} : std::nullopt;
  game.player.movement_speed_cache.reset();
  return {};
}

void restore::install_fall_attributes(PlayerState& player, SurvivalState& survival,
                                      AttributeInstance safe_fall_distance, AttributeInstance fall_damage_multiplier,
                                      ActiveEffects effects, Shared<EnchantmentRegistry> enchantments) {
  survival.fall_damage.safe_fall_distance = std::move(safe_fall_distance);
  survival.fall_damage.fall_damage_multiplier = std::move(fall_damage_multiplier);
  survival.fall_damage.enchantments = std::move(enchantments);
  player.effects = std::move(effects);
}

}  // namespace loam
