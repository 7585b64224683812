#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/random.h"
#include "gamedata/enchantments/level_value.h"
#include "gamedata/tags/tags.h"
#include "resources/resource_id.h"

namespace loam {

// A block tag's blocks as canonical texts, one entry per tag that a component's requirements name.
using BlockTagMap = std::map<ResourceId, IdTextSet>;

// A requirement over the state of the entity that carries an enchanted item.
struct LocationPredicate {
  enum class Kind : std::uint8_t {
    Always,
    AllOf,
    AnyOf,
    Inverted,
    EnchantmentActive,
    Flying,
    OnGround,
    Passenger,
    HorizontalSpeed,
    PeriodicTick,
    RandomChance,
    BlockSet,
    BlockTag,
  };

  static constexpr std::uint32_t kMaxDepth = 32;

  Kind kind = Kind::Always;
  std::vector<LocationPredicate> terms;  // all_of, any_of; inverted holds its one term
  bool flag = false;                     // the boolean the context's flag must equal
  std::optional<double> min_speed;       // blocks per second
  std::optional<double> max_speed;
  std::int32_t period = 1;
  // Random chance: the threshold, a constant when `chance_by_level` is unset.
  float chance = 0;
  std::optional<LevelBasedValue> chance_by_level;
  IdTextSet blocks;
  ResourceId tag;
};

// The entity state of one moment that a predicate is evaluated against.
struct LocationContext {
  std::string block;      // the block the entity's movement is affected by, namespace:path
  double velocity_x = 0;  // blocks per tick
  double velocity_z = 0;
  std::uint32_t level = 0;
  std::int32_t tick = 0;
  bool enchantment_active = false;
  bool flying = false;
  bool on_ground = false;
  bool passenger = false;
};

namespace location_predicate {

// The field readers shared by every predicate and provider reader of enchantment documents.
Result<const nlohmann::json::object_t*> expect_object(const nlohmann::json& value, std::string_view name);
// The member is not named: the message is the same for every reader that allows a fixed set.
Result<void> check_fields(const nlohmann::json::object_t& members, std::initializer_list<std::string_view> allowed);
Result<float> read_number(const nlohmann::json& value);
Result<ResourceId> read_id(const nlohmann::json& value, std::string_view name);
std::string display_key(const ResourceId& id);

Result<LocationPredicate> parse(const nlohmann::json& value, std::uint32_t depth);
Result<std::optional<double>> read_speed_bound(const nlohmann::json::object_t& bounds, std::string_view name);

// `block_tags` may be absent. Draws from `random` only for the random-chance terms it reaches.
Result<bool> evaluate(const LocationPredicate& predicate, const LocationContext& context, const BlockTagMap* block_tags,
                      Lcg48Random& random);

void collect_tags(const LocationPredicate& predicate, std::set<ResourceId>& tags);

}  // namespace location_predicate
}  // namespace loam
