#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/error.h"
#include "persistence/dimension_id.h"
#include "session/game/state/setup_state.h"
#include "session/game/state/world_phase_state.h"
#include "session/residency/scheduled_ticks.h"

namespace loam {

struct LoadedGame;

// The opened dimension's weather outside the End: none (no sky light, the End itself, or a ceiling),
// weather (sky light and no ceiling), or undetermined (its type does not state a ceiling).
enum class OutsideEndMode : std::uint8_t { None = 0, Weather = 1, Undetermined = 2 };

namespace restore {

// The opened dimension's mode from its type's sky light and ceiling (absent when the type does not state one).
OutsideEndMode dimension_mode_outside_end(const DimensionId& dimension, bool has_skylight,
                                          std::optional<bool> has_ceiling);

// World opening: values that only the opening of a saved world writes, in the restore window.
Result<void> configure_sky_light(LoadedGame& game, bool has_skylight);
void restore_singleplayer_uuid(OpeningRules& opening_rules, std::optional<std::array<std::int32_t, 4>> uuid);
void set_world_seed(RestoreSlots& restores, bool known, std::int64_t seed);
void apply_rule_values(WorldPhaseState& phases, OpeningRules& opening_rules, bool natural_health_regeneration,
                       std::uint8_t difficulty, std::int32_t random_tick_speed);
void apply_drop_rules(RestoreSlots& restores, ScheduledTicks& scheduled, OpeningRules& opening_rules, bool block_drops,
                      bool entity_drops, bool water_source_conversion, bool lava_source_conversion);

}  // namespace restore
}  // namespace loam
