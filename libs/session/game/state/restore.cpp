/*
 * Writes saved or configured settings into the session's state: time, weather, respawn, game mode,
 * health, armour and fall damage. Many values exist twice, in the working state and in the
 * driver's `published_view`, and the setters that change such a value write both so that they
 * agree. Calls that must come before play test the driver first and return an error without
 * storing anything. The respawn functions also share a stale flag, which they raise when the
 * choice of respawn has to be made anew.
 */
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
  // The same pair fills both halves, so the levels start without a difference between them.
  // Thundering without rain gives 0 for all four.
  return {rain, thunder, rain, thunder};
}

// Both ends are allowed, 1 and 1024; NaN and the infinities fail the first test.
bool valid_max_health(float health) { return std::isfinite(health) && health >= 1.0f && health <= 1024.0f; }

void reset_respawn_caches(SetupState& setup) { setup.respawn_choice_stale = true; }

}  // namespace

void restore::refresh_respawn_validity(SetupState& setup, const RestoreSlots& restores) {
  // Stays empty when there is no saved respawn, which is a different answer from false.
  std::optional<bool> valid;
  if (setup.saved_respawn) {
    std::optional<std::pair<float, float>> weather;
    // Participation 0 counts as clear weather, whatever the weather state says. With participation
    // 2, or without a weather state, no weather is handed on at all.
    if (restores.weather_participation == 0 && setup.weather) {
      weather = std::pair{0.0f, 0.0f};
    } else if (restores.weather_participation != 2 && setup.weather && restores.weather_levels) {
      const WeatherLevels& levels = *restores.weather_levels;
      // Thunder is scaled by rain, so rain 0.5 and thunder 0.5 are passed as 0.5 and 0.25.
      weather = std::pair{levels.rain, levels.rain * levels.thunder};
    }
    valid = dimension_sky::respawn_condition(setup, restores.world_clocks.value_or(ClockStates{}), weather);
  }
  // The flag is raised only when the answer changes; going from empty to false counts as a change.
  if (valid != setup.respawn_valid) {
    setup.respawn_valid = valid;
    setup.respawn_choice_stale = true;
  }
}

Result<void> restore::set_game_time(DriverState& driver, SetupState& setup, ScheduledTicks& scheduled,
                                    std::int64_t time) {
  LOAM_TRY(restore::before_first_tick(driver, "game time must be restored before simulation begins"));
  // Compared before `game_time` is overwritten below; afterwards the two would always be equal.
  // Setting the same time again counts no drop.
  if (time != driver.game_time) ++setup.time_cache_drops;
  // An ordering counts from the time it was built; another time would misplace every tick in it.
  if (scheduled.block_ordering && scheduled.block_ordering->base != time) scheduled.block_ordering.reset();
  // An ordering built at time 100 is dropped when the time becomes 250 and kept when it is set to
  // 100 again.
  if (scheduled.fluid_ordering && scheduled.fluid_ordering->base != time) scheduled.fluid_ordering.reset();
  driver.game_time = time;
  setup.game_time_restored = true;
  setup.level_source.reset();
  driver.published_view.make_mut().game_time = time;
  return {};
}

Result<void> restore::restore_saved_respawn(const DriverState& driver, SetupState& setup, SurvivalState& survival,
                                            const RestoreSlots& restores, SavedRespawn respawn) {
  LOAM_TRY(restore::no_tick_yet(driver, kRespawnRestoreTooLate));
  if (!valid_max_health(respawn.max_health)) return fail(std::string("invalid respawn maximum health"));
  setup.saved_respawn = std::move(respawn);
  survival.respawn.no_saved_respawn = 0;
  // Must follow the store above, because the refresh reads `setup.saved_respawn`.
  restore::refresh_respawn_validity(setup, restores);
  // Needed besides the refresh, which raises the flag only when validity changes. A new respawn as
  // valid as the old one would otherwise leave the earlier choice in use.
  reset_respawn_caches(setup);
  return {};
}

Result<void> restore::set_world_respawn(const DriverState& driver, SetupState& setup, const GameWorld& world,
                                        WorldRespawn respawn) {
  LOAM_TRY(restore::no_tick_yet(driver, kRespawnRestoreTooLate));
  if (!valid_max_health(respawn.max_health)) return fail(std::string("invalid respawn maximum health"));
  // A radius of 0 is accepted. All checks come before the move, so a refused spawn leaves the
  // earlier one in place.
  if (respawn.radius < 0 || !std::isfinite(respawn.point.yaw) || !std::isfinite(respawn.point.pitch))
    return fail(std::string("invalid world spawn settings"));
  if (respawn.point.dimension.to_string() != world.world->dimension)
    return fail(std::string("world spawn is in another dimension"));
  // Validity is not refreshed here, since it depends on the saved respawn and not on the world's;
  // only the choice between them becomes stale.
  setup.world_respawn = std::move(respawn);
  reset_respawn_caches(setup);
  return {};
}

bool restore::has_loaded_chunk(const BlockReads& reads, std::int32_t chunk_x, std::int32_t chunk_z) {
  // Takes chunk coordinates, not block coordinates.
  return reads.world.world->chunks.contains(ChunkPos{chunk_x, chunk_z});
}

Result<void> restore::publish_initial_weather_terrain(DriverState& driver, const SetupState& setup,
                                                      const GameWorld& world, RestoreSlots& restores) {
  LOAM_TRY(restore::before_first_tick(driver, "initial weather terrain must be published before simulation begins"));
  PrecipitationRecord record;
  record.environment = setup.precipitation_environment;
  record.first = setup.precipitation_first;
  record.second = setup.precipitation_second;
  record.dimension_environment = setup.dimension_environment;
  record.min_y = world.min_y;
  record.top = world.top;
  record.sky_light = setup.sky_light_capability;
  // Copied here first, because the view takes the record by move below.
  restores.precipitation = record;
  PublishedView& view = driver.published_view.make_mut();
  view.world = world.world;
  view.precipitation = std::move(record);
  return {};
}

// ---- Set-up calls ----

void restore::set_weather_state(DriverState& driver, SetupState& setup, RestoreSlots& restores,
                                std::uint8_t participation, std::optional<WeatherState> state, bool advance_weather) {
  restores.weather_participation = participation;
  setup.weather_drivers.clear();
  // Only the lowest bit matters here: participation 1 or 3 adds one driver entry, 0 or 2 leaves
  // the list empty.
  if ((participation & 1) != 0) setup.weather_drivers.emplace_back(std::nullopt);
  setup.weather = state;
  restores.weather_levels = state ? std::optional{initial_levels(*state)} : std::nullopt;
  setup.weather_source.reset();
  setup.advance_weather = advance_weather;
  // Runs after the participation, state and levels are stored, as the refresh reads all three.
  // Once a tick has completed, the validity is left as it stands.
  if (driver.ticks_completed == 0) restore::refresh_respawn_validity(setup, restores);

  std::optional<WeatherLevels> published;
  if (participation != 2 && state) {
    // `weather_levels` holds a value here because `state` does. Participation 0 publishes default
    // levels instead of those of the state.
    published = participation == 0 ? WeatherLevels{} : *restores.weather_levels;
  }
  driver.published_view.make_mut().weather_levels = published;
}

void restore::set_game_mode(DriverState& driver, SetupState& setup, PlayerState& player, SurvivalState& survival,
                            GameMode mode) {
  // Has to run before `game_mode` is assigned, since it compares the new mode with the old one.
  if (player.previous_game_mode && mode != player.game_mode) player.previous_game_mode = GameMode::Survival;
  player.mining.reset();
  ++setup.game_mode_change_drops;
  player.game_mode = mode;
  // Spectators always fly and modes other than creative never do; a change to creative keeps the
  // present flying state.
  if (mode == GameMode::Spectator) {
    player.flying = 1;
  } else if (mode != GameMode::Creative) {
    player.flying = 0;
  }
  survival.flags.game_mode = mode;
  driver.published_view.make_mut().flags.game_mode = mode;
}

void restore::set_death_rules(DriverState& driver, RestoreSlots& restores, SurvivalState& survival,
                              std::uint32_t packed) {
  // Three bytes are packed from the lowest up and the top byte is ignored: 0x00010001 sets
  // `keep_inventory` to 1, `immediate_respawn` to 0 and `show_death_messages` to 1.
  restores.keep_inventory = static_cast<std::uint8_t>(packed & 0xFF);
  restores.immediate_respawn = static_cast<std::uint8_t>((packed >> 8) & 0xFF);
  survival.show_death_messages = static_cast<std::uint8_t>((packed >> 16) & 0xFF);
  // A death already under way takes the new rule too, and the view is then given the updated
  // record. While the player is alive the view holds no death.
  if (survival.death.state != DeathState::Alive) survival.death.rule = survival.show_death_messages;
  driver.published_view.make_mut().death =
      survival.death.state != DeathState::Alive ? std::optional{survival.death} : std::nullopt;
}

void restore::restore_health_and_food(DriverState& driver, SetupState& setup, SurvivalState& survival,
                                      const HealthAndFood& values) {
  survival.health_and_food = values;
  // Written as a negation so that a NaN health counts as dead, which `health <= 0` would miss.
  const bool dead = !(values.health > 0.0f);
  // Builds a new record from the score and message rule known now. If either is set later,
  // `restore_score` and `set_death_rules` correct the record of a dead player, so the calls can
  // come in either order.
  survival.death = DeathRecord{driver.ticks_completed,
                               survival.score,
                               DeathCause{},
                               survival.show_death_messages,
                               0,
                               0,
                               dead ? DeathState::Dead : DeathState::Alive};
  survival.respawn.player_dead = dead ? 1 : 0;
  // A player saved dead had the death's drops made in the game that saved it, and the drops never
  // run for a death already begun: marked done, so the respawn can be asked for and no stack is
  // dropped twice.
  survival.respawn.death_drops_done = dead ? 1 : 0;
  survival.respawn.pending = 0;
  survival.respawn.available = 0;
  survival.respawn.saved_unusable = 0;
  setup.respawn_choice_stale = true;
  PublishedView& view = driver.published_view.make_mut();
  view.health_and_food = values;
  view.death = dead ? std::optional{survival.death} : std::nullopt;
}

void restore::restore_score(SurvivalState& survival, DriverState& driver, std::int32_t score) {
  survival.score = score;
  if (survival.death.state != DeathState::Alive) survival.death.score = score;
  driver.published_view.make_mut().death =
      survival.death.state != DeathState::Alive ? std::optional{survival.death} : std::nullopt;
}

Result<void> restore::set_world_spawn(DriverState& driver, RespawnPoint spawn) {
  if (driver.ticks_completed != 0) return fail(std::string("world spawn must be set before the first tick"));
  driver.published_view.make_mut().world_spawn = Shared<RespawnPoint>::make(std::move(spawn));
  return {};
}

Result<void> restore::apply_armor_equipment(DriverState& driver, PlayerState& player, SurvivalState& survival,
                                            const Shared<PlayerInventory>& inventory, const WorldTables& installed,
                                            const AttributeInstance& armor, const AttributeInstance& toughness) {
  // Without an installed registry a default-made one stands in, so armour can still be applied;
  // `configure_fall_damage` refuses in the same case.
  const Shared<EnchantmentRegistry> registry =
      installed.enchantments ? *installed.enchantments : Shared<EnchantmentRegistry>::make();
  // Computed before the first store, so a failure leaves attributes, armour values and view
  // unchanged.
  const std::pair<double, double> values =
      LOAM_TRY(inventory::armor_and_toughness(armor, toughness, *inventory, ActiveRegistries(registry)));
  player.attributes.armor = armor;
  player.attributes.armor_toughness = toughness;
  survival.armor_values = values;
  driver.published_view.make_mut().armor = values;
  return {};
}

Result<void> restore::configure_fall_damage(DriverState& driver, PlayerState& player, SurvivalState& survival,
                                            TickState& ticks, const WorldTables& installed,
                                            AttributeInstance safe_fall_distance,
                                            AttributeInstance fall_damage_multiplier, ActiveEffects effects) {
  if (!installed.enchantments) return fail(std::string("active enchantment registry is unavailable"));
  // A call during play is accepted, but it marks the tick state as inexact.
  if (driver.ticks_completed != 0) ticks.state_inexact = 1;
  install_fall_attributes(player, survival, std::move(safe_fall_distance), std::move(fall_damage_multiplier),
                          std::move(effects), *installed.enchantments);
  if (driver.ticks_completed == 0) {
    player.values.attack_speed = LOAM_TRY(player.attributes.attack_speed.value(0.0, 1024.0));
  }
  // The slots are read after the install above, so the flags describe the player's effects as they
  // are afterwards.
  const EffectSlot& hunger = player.effects.slot(EffectSlotId::Hunger);
  const EffectSlot& poison = player.effects.slot(EffectSlotId::Poison);
  survival.flags.hunger = hunger.effect ? 1 : 0;
  survival.flags.poison = poison.effect ? 1 : 0;
  const EffectSlot& night = player.effects.slot(EffectSlotId::NightVision);
  PublishedView& view = driver.published_view.make_mut();
  view.flags.hunger = survival.flags.hunger;
  view.flags.poison = survival.flags.poison;
  // Night vision is published as its duration, not as a flag; empty means that the effect is
  // absent.
  view.night_vision = night.effect ? std::optional{night.effect->duration} : std::nullopt;
  player.movement_speed_cache.reset();
  return {};
}

}  // namespace loam
