#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>
#include <vector>

#include "core/error.h"
#include "core/numeric.h"
#include "gamedata/enchantments/disk_predicate.h"
#include "gamedata/enchantments/enchantment_json.h"
#include "gamedata/enchantments/level_value.h"
#include "gamedata/enchantments/location_predicate.h"
#include "resources/game_resources.h"

namespace loam {

// What an enchantment does when its wearer changes place.
struct LocationEffect {
  enum class Kind : std::uint8_t { AllOf, Attribute, ChangeItemDamage, ReplaceDisk };

  static constexpr std::uint32_t kMaxDepth = 32;

  Kind kind = Kind::AllOf;
  std::vector<LocationEffect> effects;  // all_of, in order
  ResourceId attribute;                 // attribute
  ResourceId id;                        // attribute: the modifier's id
  AttributeOperation operation = AttributeOperation::AddValue;
  LevelBasedValue amount;  // attribute, change_item_damage
  LevelBasedValue radius;  // replace_disk
  LevelBasedValue height;
  IVec3 offset;
  // The predicate is kept with the JSON it was read from; effects are compared by that JSON.
  std::optional<DiskPredicate> predicate;
  std::optional<nlohmann::json> predicate_json;
  nlohmann::json block_state;  // read when the effect is applied
  std::optional<ResourceId> game_event;

  friend bool operator==(const LocationEffect&, const LocationEffect&);
};

struct ConditionalLocationEffect {
  LocationEffect effect;
  std::optional<LocationPredicate> requirements;  // none: always
};

struct LocationEffects {
  static constexpr std::size_t kMaxEffects = 256;

  EnchantmentDefinition definition;
  std::vector<ConditionalLocationEffect> effects;
  BlockTagMap block_tags;
};

struct AttributeModifierAction {
  bool add = true;  // false: remove
  ResourceId attribute;
  ResourceId modifier_id;  // the effect's id with "/" and the slot name after its path
  float amount = 0;
  AttributeOperation operation = AttributeOperation::AddValue;
};

struct ItemDamageAction {
  float amount = 0;
};

struct ReplaceDiskAction {
  std::int32_t radius = 0;
  std::int32_t height = 0;
  IVec3 offset;
  nlohmann::json block_state;
  std::optional<DiskPredicate> predicate;
  std::optional<nlohmann::json> predicate_json;
  std::optional<ResourceId> game_event;
};

using LocationEffectAction = std::variant<AttributeModifierAction, ItemDamageAction, ReplaceDiskAction>;

namespace enchantment_json {

Result<LocationEffects> parse_location_effects(const GameResources& resources, const nlohmann::json& document);

// Expands the block tags that the requirements name, in tag order; the first failure is returned.
Result<BlockTagMap> expand_requirement_tags(const GameResources& resources, const std::set<ResourceId>& tags);

// The block tags of every entry's requirements, resolved once for the world.
template <typename Entries>
Result<BlockTagMap> requirement_block_tags(const GameResources& resources, const Entries& entries) {
  std::set<ResourceId> tags;
  for (const auto& entry : entries) {
    if (entry.requirements) location_predicate::collect_tags(*entry.requirements, tags);
  }
  return expand_requirement_tags(resources, tags);
}

}  // namespace enchantment_json

namespace location_effects {

Result<LocationEffect> parse(const GameResources& resources, const nlohmann::json& value, std::uint32_t depth);

// `was` and `now`: whether the effect's requirements held before and hold now.
Result<void> evaluate(const LocationEffect& effect, std::uint32_t level, EquipmentSlot slot, bool was, bool now,
                      std::vector<LocationEffectAction>& actions);

}  // namespace location_effects

namespace replace_disk {

// None when the disk cannot be built: an overflow, or too many cells.
std::optional<DiskArea> region_at(const ReplaceDiskAction& action, const std::array<double, 3>& position);

}  // namespace replace_disk
}  // namespace loam
