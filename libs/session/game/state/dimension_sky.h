#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "core/error.h"
#include "session/entities/respawn.h"
#include "session/game/state/setup_state.h"

namespace loam {

// The sky of the dimension the player is in, from its timelines under the clocks and weather (rain
// level, rain times thunder level; none without weather). Without the timelines nothing can be told.
namespace dimension_sky {

// None without sky-light environment data; else whether the data changes with time by itself.
std::optional<bool> sky_environment_varies(const SetupState& setup);
// The sky-light environment byte under the clocks and weather: 1 when the sky is dark, 0 when not.
Result<std::uint8_t> sky_light_environment(const SetupState& setup, const ClockStates* clocks,
                                           std::optional<std::pair<float, float>> weather);
// Whether the respawn rule's environment condition holds for the saved respawn point; none when it
// cannot be evaluated.
std::optional<bool> respawn_condition(const SetupState& setup, const ClockStates& clocks,
                                      std::optional<std::pair<float, float>> weather);
// The respawn rules of the saved respawn point's environment at `biome`.
Result<RespawnRuleValues> respawn_rules_at(const SetupState& setup, const RestoreSlots& restores,
                                           std::string_view biome);
// Whether the respawn dimension's sky is dark now; none when it cannot be told.
std::optional<bool> respawn_sky_dark(const SetupState& setup, const RestoreSlots& restores);

}  // namespace dimension_sky
}  // namespace loam

namespace loam {

struct TickState;

void refresh_sky_environment(const SetupState& setup, const RestoreSlots& restores, TickState& ticks);

}  // namespace loam
