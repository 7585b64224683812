#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "gamedata/enchantments/level_value.h"
#include "gamedata/tags/tags.h"
#include "resources/resource_id.h"

namespace loam {

// One component as the registry keeps it: the value its reader built, or the whole text of the error the
// reader met, which play reports when it first needs the component.
template <typename T>
using StoredComponent = std::expected<T, std::string>;

template <typename T>
StoredComponent<T> store_component(Result<T> result) {
  if (!result) return std::unexpected(result.error().to_string());
  return std::move(*result);
}

// What an item must be for an item-damage or block-experience effect to apply.
struct ItemDamagePredicate {
  enum class Kind : std::uint8_t { Always, Item, ItemTag, Inverted };

  Kind kind = Kind::Always;
  ResourceId id;                          // item or item tag
  std::vector<ItemDamagePredicate> term;  // inverted: its one owned term
};

// One entry of an item_damage or block_experience component.
struct ItemDamageEffect {
  ItemDamagePredicate requirements;
  // Some for remove_binomial: the chance of each unit's removal; otherwise `effect` applies.
  std::optional<LevelBasedValue> binomial_chance;
  ValueEffect effect;
};

// Per tag, its members' id texts or the text of the error met while reading or expanding it.
using StoredTagSets = std::map<ResourceId, StoredComponent<IdTextSet>>;

// The members of a tag that requirements test: "damage type tag is missing" when it was never
// expanded, "invalid damage type tag: " and the stored text when its expansion failed.
Result<const IdTextSet*> tested_tag(const StoredTagSets& tags, const ResourceId& tag);
// The same for the tag's entry as already found; null when there is none.
Result<const IdTextSet*> tested_tag(const StoredComponent<IdTextSet>* found);

namespace item_damage_predicate {

inline constexpr std::uint32_t kMaxDepth = 32;

Result<ItemDamagePredicate> parse(const nlohmann::json* value, std::uint32_t depth);
Result<bool> matches(const ItemDamagePredicate& predicate, const ResourceId& item, const StoredTagSets& item_tags);
void collect_tag(const ItemDamagePredicate& predicate, std::set<ResourceId>& into);

}  // namespace item_damage_predicate

namespace enchantment_json {

// Lists of effects in one component; more are refused before any is read.
inline constexpr std::size_t kMaxEffectsPerComponent = 256;

// None when the document has no repair_with_xp component, which differs from an empty one.
Result<std::optional<std::vector<ValueEffect>>> parse_repair_with_xp(const nlohmann::json& document);
// `path` is "item_damage" or "block_experience".
Result<std::vector<ItemDamageEffect>> parse_effect_map(const nlohmann::json& document, std::string_view path);

}  // namespace enchantment_json
}  // namespace loam
