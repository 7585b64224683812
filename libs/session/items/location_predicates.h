#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "core/random.h"
#include "gamedata/dimensions/dimension_timelines.h"
#include "gamedata/enchantments/disk_predicate.h"
#include "gamedata/enchantments/enchantment_location.h"
#include "gamedata/enchantments/location_predicate.h"
#include "persistence/world_clocks.h"

// The conditions of location-based behaviour: an enchantment's location requirements, one location
// effect for one equipment slot, the sky darkness and a biome's respawn
// rules.
namespace loam {

struct EffectEvaluation {
  bool active = false;
  std::vector<LocationEffectAction> outcomes;
};

struct RespawnRulesAt {
  BedRule bed_rule;
  BedRule straw_bed_rule;
  bool respawn_anchor_works = false;

  friend bool operator==(const RespawnRulesAt&, const RespawnRulesAt&) = default;
};

// The rain level and the thundering rain level (rain × thunder).
using WeatherSample = std::optional<std::pair<float, float>>;

namespace location_predicates {

// Draws from `random` only for the random-chance terms it reaches.
Result<bool> evaluate(const LocationPredicate& predicate, const LocationContext& context, const BlockTagMap* block_tags,
                      Lcg48Random& random);
// Effect `index` of an enchantment worn in equipment slot `slot` (0..5): whether it is active now, and
// its outcomes given whether it was active before (`context.enchantment_active`).
Result<EffectEvaluation> evaluate_effect(const LocationEffects& effects, std::size_t index, std::uint8_t slot,
                                         const LocationContext& context, Lcg48Random& random);
// Whether the sky is dark (darkness 4 or more) under the clocks and the weather.
Result<bool> environment(const RespawnEnvironment& timelines, const ClockStates& clocks, const WeatherSample& weather);
Result<RespawnRulesAt> respawn_rules_at(const RespawnEnvironment& timelines, std::string_view biome,
                                        const ClockStates& clocks);

}  // namespace location_predicates
}  // namespace loam
