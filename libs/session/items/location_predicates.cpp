/*
 * Works out conditions from data the caller passes in and keeps no state between calls.
 * evaluate_effect runs an effect's requirements through evaluate, then hands the earlier and the
 * current activity on to get the outcomes. environment folds clock-driven tracks and the weather
 * into one sky light value, and respawn_rules_at layers rules from built-in defaults up to
 * clock-driven tracks. A track whose clock is not among the given states makes the call fail
 * instead of being skipped.
 */
#include "session/items/location_predicates.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "core/saturating.h"
#include "gamedata/documents/equipment_slot.h"
#include "gamedata/enchantments/enchantment_json.h"
#include "gamedata/environment/environment.h"

namespace loam::location_predicates {
namespace {

constexpr std::uint32_t kMaxLevel = 255;
constexpr std::int32_t kDarkness = 4;
// How far rain and thunder pull the sky light towards 4.
constexpr float kRainPull = 0.3125f;
constexpr float kThunderPull = 0.52734375f;
constexpr std::string_view kSkyUnavailable = "sky light clock or weather is unavailable";

std::string id_text(const ResourceId& id) { return fmt::format("{}:{}", id.ns, id.path); }

// An effect without slot groups matches no slot, because any_of over an empty list is false.
bool slot_matches(const LocationEffects& effects, std::uint8_t slot) {
  return std::ranges::any_of(effects.definition.slot_groups, [&](const std::string& group) {
    return EquipmentSlotGroup::matches(static_cast<EquipmentSlot>(slot), group);
  });
}

// An absent rule keeps what the earlier layer set. The bed rules replace the value, but the anchor
// rule is a modifier applied to the current value, so the order of the layers matters.
void apply_rules(RespawnRulesAt& current, const RespawnRules& rules) {
  if (rules.bed_rule) current.bed_rule = *rules.bed_rule;
  if (rules.straw_bed_rule) current.straw_bed_rule = *rules.straw_bed_rule;
  if (rules.respawn_anchor_works) {
    current.respawn_anchor_works = environment::apply(
        rules.respawn_anchor_works->modifier, current.respawn_anchor_works, rules.respawn_anchor_works->argument);
  }
}

}  // namespace

Result<bool> evaluate(const LocationPredicate& predicate, const LocationContext& context, const BlockTagMap* block_tags,
                      Lcg48Random& random) {
  return location_predicate::evaluate(predicate, context, block_tags, random);
}

Result<EffectEvaluation> evaluate_effect(const LocationEffects& effects, std::size_t index, std::uint8_t slot,
                                         const LocationContext& context, Lcg48Random& random) {
  if (context.level < 1 || context.level > kMaxLevel) return fail("invalid enchantment level");
  if (index >= effects.effects.size()) return fail("unknown location effect");
  const ConditionalLocationEffect& effect = effects.effects[index];
  bool now = false;
  // Requirements are evaluated only for a matching slot, so a wrong slot draws nothing from the
  // random source.
  if (slot_matches(effects, slot)) {
    now = !effect.requirements || LOAM_TRY(evaluate(*effect.requirements, context, &effects.block_tags, random));
  }
  EffectEvaluation result;
  result.active = now;
  // Inactive before and inactive now leaves nothing to do. An effect that has just ended still
  // goes on to the evaluation below.
  if (!now && !context.enchantment_active) return result;
  LOAM_TRY(location_effects::evaluate(effect.effect, context.level, static_cast<EquipmentSlot>(slot),
                                      context.enchantment_active, now, result.outcomes));
  return result;
}

Result<bool> environment(const RespawnEnvironment& timelines, const ClockStates& clocks, const WeatherSample& weather) {
  // This test comes first, so fixed time answers "not dark" even when sky light or weather is
  // absent.
  if (timelines.fixed_time) return false;
  if (!timelines.sky_light) return fail("sky light environment is unavailable");
  if (!weather) return fail("weather is unavailable");
  const float rain = weather->first;
  const float thundering = weather->second;
  if (!std::isfinite(rain) || !std::isfinite(thundering)) return fail(std::string(kSkyUnavailable));
  float v = timelines.sky_light->base;
  for (const SkyLightTrack& track : timelines.sky_light->tracks) {
    const ClockState* clock = environment::find_clock(clocks, track.clock);
    if (clock == nullptr) return fail(std::string(kSkyUnavailable));
    v = sky_light::apply(track.modifier, v, sky_light::sample(track, clock->total_ticks));
  }
  // Thunder is taken out of the rain level so that its share is not pulled twice. From a light of
  // 15, full rain alone gives 15 - 11 * 0.3125 = 11.5625, a darkness below 4; full rain with full
  // thunder gives 15 - 11 * 0.52734375, about 9.2, which counts as dark.
  const float d = rain - thundering;
  if (d > 0.0f) v = v + d * ((v + (4.0f - v) * kRainPull) - v);
  if (thundering > 0.0f) v = v + thundering * ((v + (4.0f - v) * kThunderPull) - v);
  // A NaN must stop here: the max below would turn it into 0 and report full darkness.
  if (!std::isfinite(v)) return fail(std::string(kSkyUnavailable));
  const std::int32_t darkness = saturating_cast<std::int32_t>(15.0f - std::min(15.0f, std::max(0.0f, v)));
  return darkness >= kDarkness;
}

Result<RespawnRulesAt> respawn_rules_at(const RespawnEnvironment& timelines, std::string_view biome,
                                        const ClockStates& clocks) {
  const ResourceId id = LOAM_TRY(ResourceId::parse(biome));
  const auto entry = timelines.biome_rules.find(id);
  if (entry == timelines.biome_rules.end()) return fail("unknown biome " + id_text(id));

  RespawnRulesAt current;
  current.bed_rule = BedRule{BedRuleCondition::WhenDark, BedRuleCondition::Always, false, false};
  current.straw_bed_rule = BedRule{BedRuleCondition::WhenDark, BedRuleCondition::Never, false, true};
  apply_rules(current, timelines.dimension_rules);
  apply_rules(current, entry->second);

  // Each clock is looked up once, however many tracks share it. Tracks apply in list order, so a
  // later one overrides or modifies an earlier one.
  std::map<ResourceId, const ClockState*> seen;
  for (const RespawnTrack& track : timelines.respawn_tracks) {
    auto [at, fresh] = seen.try_emplace(track.clock, nullptr);
    if (fresh) at->second = environment::find_clock(clocks, track.clock);
    if (at->second == nullptr) return fail("missing clock " + id_text(track.clock));
    apply_rules(current, respawn_rules::sample(track, at->second->total_ticks));
  }
  return current;
}

}  // namespace loam::location_predicates
