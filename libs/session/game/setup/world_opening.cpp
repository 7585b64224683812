#include "session/game/setup/world_opening.h"

#include <string>

#include "session/game/state/loaded_game.h"

namespace loam {

OutsideEndMode restore::dimension_mode_outside_end(const DimensionId& dimension, bool has_skylight,
                                                   std::optional<bool> has_ceiling) {
  if (!has_skylight || (dimension.namespace_ == "voxelmoor" && dimension.path == "the_end"))
    return OutsideEndMode::None;
  if (!has_ceiling) return OutsideEndMode::Undetermined;
  return *has_ceiling ? OutsideEndMode::None : OutsideEndMode::Weather;
}

Result<void> restore::configure_sky_light(LoadedGame& game, bool has_skylight) {
  LOAM_TRY(restore::before_first_tick(game.driver, "sky-light capability must be configured before simulation begins"));
  game.opening_rules.has_skylight = has_skylight;
  game.opening_rules.sky_light_configured = true;
  if (has_skylight) ++game.setup.sky_light_capability;
  // In play the tracker follows every committed change, so a changed cell's sky light is recomputed
  // within the ticks its job takes.
  game.changes.sky_light.enabled = has_skylight;
  game.changes.sky_light.has_sky_light = has_skylight;
  return {};
}

void restore::restore_singleplayer_uuid(OpeningRules& opening_rules, std::optional<std::array<std::int32_t, 4>> uuid) {
  // Kept apart from the player's own identity, which a new player is given once by its own call.
  opening_rules.singleplayer_uuid = uuid;
}

void restore::set_world_seed(RestoreSlots& restores, bool known, std::int64_t seed) {
  restores.world_seed = known ? std::optional<std::int64_t>(seed) : std::nullopt;
}

void restore::apply_rule_values(WorldPhaseState& phases, OpeningRules& opening_rules, bool natural_health_regeneration,
                                std::uint8_t difficulty, std::int32_t random_tick_speed) {
  opening_rules.natural_health_regeneration = natural_health_regeneration;
  opening_rules.difficulty = difficulty;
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

}  // namespace loam
