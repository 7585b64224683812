#pragma once

// The candidates of random enchanting, read straight from the enchantment documents: chest loot is bound
// before, and apart from, the world's enchantment registry.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "core/error.h"
#include "core/shared.h"
#include "gamedata/tags/tags.h"
#include "resources/game_resources.h"
#include "resources/resource_id.h"

namespace loam {

// The item ids of the world's item registry, shared by every option set of one loot binding.
using ItemIdSet = std::set<ResourceId>;

struct EnchantmentOption {
  ResourceId id;
  IdTextSet supported_items;  // empty when compatibility was not asked for
  std::uint8_t max_level = 1;

  friend bool operator==(const EnchantmentOption&, const EnchantmentOption&) = default;
};

struct EnchantmentOptions {
  std::vector<EnchantmentOption> options;  // in candidate order; a candidate named twice is listed twice
  bool only_compatible = false;
  Shared<ItemIdSet> item_ids;  // the ids "supported_items" was resolved against
};

namespace enchantment_json {

inline constexpr std::int64_t kMaxEnchantmentLevel = 255;

// `options` is the loot modifier's holder set (an id, "#" and a tag, or a list), or null for every
// enchantment of the world. The first error ends the reading.
Result<EnchantmentOptions> load_options(const GameResources& resources, Shared<ItemIdSet> item_ids,
                                        const nlohmann::json* options, bool only_compatible);

}  // namespace enchantment_json
}  // namespace loam
