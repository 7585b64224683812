#pragma once

// The respawn rules of a dimension or biome: the bed rules and whether respawn anchors work.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "gamedata/environment/environment.h"

namespace loam {

enum class BedRuleCondition : std::uint8_t { Always = 0, WhenDark = 1, Never = 2 };

struct BedRule {
  BedRuleCondition can_sleep = BedRuleCondition::Always;
  BedRuleCondition can_set_spawn = BedRuleCondition::Always;
  bool destroy_on_use = false;
  bool destroy_on_leave = false;

  friend bool operator==(const BedRule&, const BedRule&) = default;
};

// Each rule absent where the attributes do not set it; a keyframe's rules set exactly one.
struct RespawnRules {
  std::optional<BedRule> bed_rule;
  std::optional<BedRule> straw_bed_rule;
  std::optional<BooleanModification> respawn_anchor_works;

  friend bool operator==(const RespawnRules&, const RespawnRules&) = default;
};

// The modifier is kept as written ("override" when absent); each keyframe's value was read with it.
using RespawnTrack = AttributeTrack<RespawnRules, std::string>;

namespace respawn_rules {

// `value` none when the member is absent.
Result<BedRuleCondition> parse_condition(const nlohmann::json* value, std::string_view name);
Result<BedRule> parse_bed_rule(const nlohmann::json& value);
Result<RespawnRules> parse_attributes(const nlohmann::json& attributes);

// `member_name` is the track's name as written in the timeline's "tracks".
Result<RespawnTrack> parse_track(const nlohmann::json& timeline, const nlohmann::json& track,
                                 std::string_view member_name);
const RespawnRules& sample(const RespawnTrack& track, std::int64_t time);

}  // namespace respawn_rules
}  // namespace loam
