#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "persistence/nbt_tag.h"
#include "resources/resource_id.h"

namespace loam {

class ItemRegistry;

// What the loot generator asks a prototype for: an item, and the potion its last `set_potion` names.
struct LootPrototypeRequest {
  ResourceId item;
  std::optional<ResourceId> potion;
};

// The savable form of a loot item before rolling: its default patch and maximum stack size.
struct LootItemPrototype {
  std::string item_id;  // namespace:path
  NbtTag components;
  std::optional<std::uint32_t> max_stack_size;
  std::int32_t count = 1;

  friend bool operator==(const LootItemPrototype&, const LootItemPrototype&) = default;
};

struct LootPrototypeEntry {
  ResourceId item;
  std::optional<ResourceId> potion;
  LootItemPrototype prototype;
};

// The prototypes of one chest generation, one entry per (item, potion) pair, in the order first met;
// the stacks of the generation are built from it afterwards.
struct LootPrototypeCache {
  std::vector<LootPrototypeEntry> entries;

  const LootItemPrototype* find(const ResourceId& item, const std::optional<ResourceId>& potion) const;
};

struct LootPrototypeContext {
  const ItemRegistry& registry;
  LootPrototypeCache& cache;
};

enum class LootDurability : std::uint8_t { unknown, none, damageable };

// What the generator needs of a loot item: whether and how far it takes damage, and its stack limit.
struct LootItemInfo {
  LootDurability durability = LootDurability::unknown;
  std::uint32_t max_damage = 0;  // meaningful when damageable
  std::uint32_t stack_limit = 0;

  friend bool operator==(const LootItemInfo&, const LootItemInfo&) = default;
};

// How a loot item's durability is decided: by its own patch (or not at all: an unknown item), by its
// stacking (`value` the maximum stack size, 0 for an equippable item without durability), or by a
// default durability `value`.
struct DamageProfile {
  enum class Kind : std::uint8_t { ByPatch = 0, Stacks = 1, DefaultDurability = 2 };
  Kind kind = Kind::ByPatch;
  std::uint32_t value = 0;
  std::int32_t count = 0;

  friend bool operator==(const DamageProfile&, const DamageProfile&) = default;
};

// Only potions and tipped arrows carry a potion, and only one of the game's own.
Result<LootItemPrototype> potion_loot_prototype(const LootPrototypeRequest& request, const ItemRegistry& registry);

namespace loot_prototype {

Result<DamageProfile> max_damage_of(std::string_view id, const NbtTag& components, bool resolved, std::int32_t count);

// Builds and checks the request's prototype and remembers the first of each (item, potion) pair; a
// later resolution must agree with it.
Result<LootItemInfo> resolve(LootPrototypeContext& context, const LootPrototypeRequest& request);

}  // namespace loot_prototype
}  // namespace loam
