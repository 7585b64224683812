#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "gamedata/enchantments/enchantment_value.h"
#include "gamedata/enchantments/level_value.h"
#include "resources/game_resources.h"
#include "resources/resource_id.h"

namespace loam {

// A condition on the type of damage an entity takes.
struct DamagePredicate {
  enum class Kind : std::uint8_t { Always, SourceProperties, AllOf, AnyOf, Inverted };

  struct TagTest {
    ResourceId tag;
    bool expected = false;
  };

  Kind kind = Kind::Always;
  std::vector<TagTest> tests;          // source properties
  std::vector<DamagePredicate> terms;  // all_of, any_of; inverted: its one term
};

struct DamageProtectionEffect {
  enum class Operation : std::uint8_t { Add, Multiply, Set };

  DamagePredicate requirements;
  Operation operation = Operation::Add;
  LevelBasedValue amount;
};

struct DamageImmunityEffect {
  DamagePredicate requirements;
};

enum class DamageEffects : std::uint8_t { Hurt = 0, Thorns = 1, Drowning = 2, Burning = 3, Poking = 4, Freezing = 5 };

struct DamageTypeDefinition {
  float exhaustion = 0;
  DamageEffects effects = DamageEffects::Hurt;

  friend bool operator==(const DamageTypeDefinition&, const DamageTypeDefinition&) = default;
};

class EnchantmentIndex;

namespace damage_predicate {

// One level less than the other predicates of enchantment documents: depth 31 is the deepest read.
inline constexpr std::uint32_t kMaxDepth = 31;

Result<DamagePredicate> parse(const nlohmann::json& value, std::uint32_t depth);
// `damage_type` is the type's id text (namespace:path); `tags` the world's damage type tags.
Result<bool> matches(const DamagePredicate& predicate, std::string_view damage_type, const StoredTagSets& tags);
// The same through the registry's index, which must be built.
Result<bool> matches(const DamagePredicate& predicate, std::string_view damage_type, const EnchantmentIndex& index);

}  // namespace damage_predicate

struct EnchantmentRegistry;

namespace damage_types {

Result<DamageTypeDefinition> parse_definition(std::span<const std::uint8_t> bytes);

using DefinitionMap = std::map<ResourceId, StoredComponent<DamageTypeDefinition>>;

// Each id's definition or the text of what kept it from loading; never fails as a whole.
DefinitionMap load_entries(const GameResources& resources, const std::set<ResourceId>& ids);

// The definition of a damage type id text; a stored reading error is the whole message.
Result<DamageTypeDefinition> definition(const EnchantmentRegistry& registry, std::string_view damage_type);
// Whether the damage type, as the namespace:path text given, is in the tag.
Result<bool> has_tag(const EnchantmentRegistry& registry, std::string_view tag, std::string_view damage_type);

}  // namespace damage_types

namespace fall_immunity {

// `tag` is null while the world's fall-immunity tag is unavailable.
Result<bool> tag_contains(const StoredComponent<IdTextSet>* tag, std::string_view entity_type);

}  // namespace fall_immunity

namespace damage_types {}  // namespace damage_types

namespace enchantment_json {

Result<std::vector<DamageProtectionEffect>> parse_damage_protection(const nlohmann::json& document);
Result<std::vector<DamageImmunityEffect>> parse_damage_immunity(const nlohmann::json& document);

}  // namespace enchantment_json
}  // namespace loam
