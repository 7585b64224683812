/*
 * Reads bed rules and the respawn anchor setting from attributes objects and from timeline tracks.
 * parse_attributes does the central work, and parse_track reuses it by wrapping each keyframe
 * value in a small attributes object, so every keyframe carries a RespawnRules of its own. Rules
 * that the input does not mention stay empty, which keeps "not set" apart from any set value.
 * sample then picks the keyframe in force.
 */
#include "gamedata/environment/respawn_rules.h"

#include <fmt/format.h>

namespace loam::respawn_rules {
namespace {

constexpr environment::TrackMessages kTrack{
    .missing_clock = "missing timeline clock",
    .invalid_period = "invalid timeline period",
    .period_not_positive = "timeline period must be positive",
    .invalid_modifier = "invalid track modifier",
    .missing_keyframes = "missing keyframes",
    .empty_keyframes = "empty keyframes",
    .three_ticks = "three identical keyframe ticks",
};

Result<bool> optional_flag(const nlohmann::json& rule, std::string_view name) {
  const nlohmann::json* flag = data_document::member(rule, name);
  // The flags may be left out and count as false, unlike the two conditions, which parse_bed_rule
  // requires.
  if (flag == nullptr) return false;
  if (!flag->is_boolean()) return fail(fmt::format("invalid {}", name));
  return flag->get<bool>();
}

// A bed rule given directly, or failing that an override object holding one.
Result<BedRule> parse_bed_rule_value(const nlohmann::json& value) {
  // The direct form wins when an object could be read both ways. Its error is dropped on failure,
  // so a rule with a misspelt condition and no "modifier" is reported as "invalid bed rule".
  if (Result<BedRule> direct = parse_bed_rule(value)) return direct;
  const nlohmann::json* modifier = data_document::member(value, "modifier");
  if (modifier == nullptr) return fail("invalid bed rule");
  if (!modifier->is_string()) return fail("invalid bed rule modifier");
  const ResourceId id = LOAM_TRY(ResourceId::parse(modifier->get_ref<const std::string&>()));
  if (id.ns != kDefaultNamespace || id.path != "override") return fail("unsupported bed rule modifier");
  const nlohmann::json* argument = data_document::member(value, "argument");
  if (argument == nullptr) return fail("missing bed rule argument");
  return parse_bed_rule(*argument);
}

}  // namespace

Result<BedRuleCondition> parse_condition(const nlohmann::json* value, std::string_view name) {
  // An absent member arrives as a null pointer and shares the failure below with wrong types and
  // unknown words.
  if (value != nullptr && value->is_string()) {
    const std::string& text = value->get_ref<const std::string&>();
    if (text == "always") return BedRuleCondition::Always;
    if (text == "when_dark") return BedRuleCondition::WhenDark;
    if (text == "never") return BedRuleCondition::Never;
  }
  return fail(fmt::format("invalid or missing bed rule {}", name));
}

Result<BedRule> parse_bed_rule(const nlohmann::json& value) {
  if (!value.is_object()) return fail("bed rule must be an object");
  BedRule rule;
  rule.can_sleep = LOAM_TRY(parse_condition(data_document::member(value, "can_sleep"), "can_sleep"));
  rule.can_set_spawn = LOAM_TRY(parse_condition(data_document::member(value, "can_set_spawn"), "can_set_spawn"));
  rule.destroy_on_use = LOAM_TRY(optional_flag(value, "destroy_on_use"));
  rule.destroy_on_leave = LOAM_TRY(optional_flag(value, "destroy_on_leave"));
  return rule;
}

Result<RespawnRules> parse_attributes(const nlohmann::json& attributes) {
  if (!attributes.is_object()) return fail("environment attributes must be an object");
  RespawnRules rules;
  LOAM_TRY(environment::visit_attributes(
      attributes, [&](const ResourceId& id, const std::string& name, const nlohmann::json& value) -> Result<void> {
        // The pointer selects which optional to fill, so both bed kinds share one branch. Null
        // means that the name is no bed rule; names other than the three handled here are skipped
        // without failure.
        std::optional<BedRule>* bed = id.path == "gameplay/bed_rule"         ? &rules.bed_rule
                                      : id.path == "gameplay/straw_bed_rule" ? &rules.straw_bed_rule
                                                                             : nullptr;
        if (bed != nullptr) {
          if (*bed) return fail(fmt::format("duplicate environment attribute {}", name));
          *bed = LOAM_TRY(parse_bed_rule_value(value));
        } else if (id.path == "gameplay/respawn_anchor_works") {
          if (rules.respawn_anchor_works) return fail(fmt::format("duplicate environment attribute {}", name));
          // The modifier and its argument are stored unevaluated, whereas read_bool_attribute
          // applies them to false at once.
          rules.respawn_anchor_works = LOAM_TRY(environment::parse_bool_value(value));
        }
        return {};
      }));
  return rules;
}

Result<RespawnTrack> parse_track(const nlohmann::json& timeline, const nlohmann::json& track,
                                 std::string_view member_name) {
  RespawnTrack result;
  result.clock = LOAM_TRY(environment::read_track_clock(timeline, kTrack));
  result.period = LOAM_TRY(environment::read_track_period(timeline, kTrack));
  result.ease = LOAM_TRY(easing::parse(data_document::member(track, "ease")));
  const std::optional<std::string> modifier = LOAM_TRY(environment::read_modifier_text(track, kTrack));
  // Must be set before the keyframes are read, because read_value puts this text into every object
  // it builds. The text is not checked here: an unsupported modifier fails when the first keyframe
  // value is parsed.
  result.modifier = modifier.value_or("override");
  // Each value is read as the attributes object it stands for, so a track accepts exactly what the
  // attribute itself would with that modifier.
  const auto read_value = [&](const nlohmann::json& value) -> Result<RespawnRules> {
    nlohmann::json attributes = nlohmann::json::object();
    // For "gameplay/bed_rule" and a value V this builds {"gameplay/bed_rule": {"modifier":
    // "override", "argument": V}}. Only that one rule is set in the result; a valid id that
    // parse_attributes does not handle yields keyframes with no rule set.
    attributes[std::string(member_name)] = {{"modifier", result.modifier}, {"argument", value}};
    return parse_attributes(attributes);
  };
  result.keyframes =
      LOAM_TRY(environment::read_keyframes<RespawnRules>(track, kTrack, result.period, false, read_value));
  return result;
}

// The reference points into the track's keyframes, so the track must outlive its use.
const RespawnRules& sample(const RespawnTrack& track, std::int64_t time) {
  return environment::sample_step(track, time);
}

}  // namespace loam::respawn_rules
