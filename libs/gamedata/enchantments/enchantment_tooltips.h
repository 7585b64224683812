#pragma once

// What item tooltips show of enchantments: each one's description and maximum level, its attribute
// effects, and the order and curse tags, read once per set of game resources.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/error.h"
#include "gamedata/enchantments/enchantment_json.h"
#include "persistence/nbt_tag.h"
#include "resources/game_resources.h"

namespace loam {

struct EnchantmentTooltipEntry {
  NbtTag description;                           // the text component in NBT form
  std::int32_t max_level = 0;                   // as written
  std::optional<TooltipAttributes> attributes;  // none when they do not parse
};

// Keyed by the enchantment's id text with its namespace written out.
using EnchantmentTooltipEntries = std::map<std::string, EnchantmentTooltipEntry, std::less<>>;

struct EnchantmentTooltips {
  EnchantmentTooltipEntries entries;
  std::vector<std::string> tooltip_order;  // each key once, in expansion order
  std::set<std::string, std::less<>> curses;
};

namespace enchantment_json {

// Any problem but a vanished document or attributes that do not parse ends the load.
Result<EnchantmentTooltips> load_tooltip_order(const GameResources& resources);

}  // namespace enchantment_json
}  // namespace loam
