#include "session/game/state/restore.h"

#include <cmath>
#include <limits>
#include <utility>

#include "session/game/state/dimension_sky.h"
#include "session/game/state/loaded_game.h"

namespace loam {
namespace {

// The weather levels a weather state starts with: rain while raining, thunder only while raining and
// thundering.
WeatherLevels initial_levels(const WeatherState& state) {
  const float rain = state.raining ? 1.0f : 0.0f;
  const float thunder = state.raining && state.thundering ? 1.0f : 0.0f;
  return {rain, thunder, rain, thunder};
}

bool valid_max_health(float health) { return std::isfinite(health) && health >= 1.0f && health <= 1024.0f; }

void reset_respawn_caches(SetupState& setup) { setup.respawn_choice_stale = true; }

}  // namespace

void restore::refresh_respawn_validity(SetupState& setup, const RestoreSlots& restores) {
  std::optional<bool> valid;
  if (setup.saved_respawn) {
    std::optional<std::pair<float, float>> weather;
    if (restores.weather_participation == 0 && setup.weather) {
      weather = std::pair{0.0f, 0.0f};
    } else if (restores.weather_participation != 2 && setup.weather && restores.weather_levels) {
      const WeatherLevels& levels = *restores.weather_levels;
      weather = std::pair{levels.rain, levels.rain * levels.thunder};
    }
    valid = dimension_sky::respawn_condition(setup, restores.world_clocks.value_or(ClockStates{}), weather);
  }
  if (valid != setup.respawn_valid) {
    setup.respawn_valid = valid;
    setup.respawn_choice_stale = true;
  }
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

Result<void> restore::restore_saved_respawn(LoadedGame& game, SavedRespawn respawn) {
  LOAM_TRY(restore::no_tick_yet(game.driver, kRespawnRestoreTooLate));
  if (!valid_max_health(respawn.max_health)) return fail(std::string("invalid respawn maximum health"));
  game.setup.saved_respawn = std::move(respawn);
  game.survival.respawn.no_saved_respawn = 0;
  restore::refresh_respawn_validity(game.setup, game.restores);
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

bool restore::has_loaded_chunk(const BlockReads& reads, std::int32_t chunk_x, std::int32_t chunk_z) {
  return reads.world.world->chunks.contains(ChunkPos{chunk_x, chunk_z});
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

// ---- Set-up calls ----

void restore::set_weather_state(LoadedGame& game, std::uint8_t participation, std::optional<WeatherState> state,
                                bool advance_weather) {
  game.restores.weather_participation = participation;
  game.setup.weather_drivers.clear();
  if ((participation & 1) != 0) game.setup.weather_drivers.emplace_back(std::nullopt);
  game.setup.weather = state;
  game.restores.weather_levels = state ? std::optional{initial_levels(*state)} : std::nullopt;
  game.setup.weather_source.reset();
  game.setup.advance_weather = advance_weather;
  if (game.driver.ticks_completed == 0) restore::refresh_respawn_validity(game.setup, game.restores);

  std::optional<WeatherLevels> published;
  if (participation != 2 && state) {
    published = participation == 0 ? WeatherLevels{} : *game.restores.weather_levels;
  }
  game.published_view_mut().weather_levels = published;
}

void restore::set_game_mode(LoadedGame& game, GameMode mode) {
  if (game.player.previous_game_mode && mode != game.player.game_mode)
    game.player.previous_game_mode = GameMode::Survival;
  game.player.mining.reset();
  ++game.setup.game_mode_change_drops;
  game.player.game_mode = mode;
  if (mode == GameMode::Spectator) {
    game.player.flying = 1;
  } else if (mode != GameMode::Creative) {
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

void restore::restore_score(SurvivalState& survival, DriverState& driver, std::int32_t score) {
  survival.score = score;
  if (survival.death.state != kDeathStateAlive) survival.death.score = score;
  driver.published_view.make_mut().death =
      survival.death.state != kDeathStateAlive ? std::optional{survival.death} : std::nullopt;
}

Result<void> restore::set_world_spawn(DriverState& driver, RespawnPoint spawn) {
  if (driver.ticks_completed != 0) return fail(std::string("world spawn must be set before the first tick"));
  driver.published_view.make_mut().world_spawn = Shared<RespawnPoint>::make(std::move(spawn));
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

}  // namespace loam
