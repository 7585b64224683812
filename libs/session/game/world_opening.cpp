#include <string>

#include "session/game/loaded_game.h"

namespace loam {

Result<void> LoadedGame::configure_sky_light(bool has_skylight) {
  LOAM_TRY(restore::before_first_tick(driver, "sky-light capability must be configured before simulation begins"));
  opening_rules.has_skylight = has_skylight;
  opening_rules.sky_light_configured = true;
  if (has_skylight) ++setup.sky_light_capability;
  // In play the tracker follows every committed change, so a changed cell's sky light is recomputed
  // within the ticks its job takes.
  changes.sky_light.enabled = has_skylight;
  changes.sky_light.has_sky_light = has_skylight;
  return {};
}

void LoadedGame::restore_singleplayer_uuid(std::optional<std::array<std::int32_t, 4>> uuid) {
  // Kept apart from the player's own identity, which a new player is given once by its own call.
  opening_rules.singleplayer_uuid = uuid;
}

void LoadedGame::set_world_seed(bool known, std::int64_t seed) {
  restores.world_seed = known ? std::optional<std::int64_t>(seed) : std::nullopt;
}

void LoadedGame::apply_rule_values(bool natural_health_regeneration, std::uint8_t difficulty,
                                   std::int32_t random_tick_speed) {
  opening_rules.natural_health_regeneration = natural_health_regeneration;
  opening_rules.difficulty = difficulty;
  phases.random_tick_speed = random_tick_speed;
}

void LoadedGame::apply_drop_rules(bool block_drops, bool entity_drops, bool water_source_conversion,
                                  bool lava_source_conversion) {
  opening_rules.block_drops = block_drops;
  restores.entity_drops = entity_drops ? 1 : 0;
  scheduled.water_source_conversion = water_source_conversion ? 1 : 0;
  scheduled.lava_source_conversion = lava_source_conversion ? 1 : 0;
}

}  // namespace loam
