#pragma once

// The tooltip's own expander of enchantment tags: entries resolve against the descriptions just read,
// not against a registry.

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "gamedata/enchantments/enchantment_tooltips.h"
#include "resources/game_resources.h"
#include "resources/resource_id.h"

namespace loam::enchantment_tags {

// A chain of tags is followed at most this deep; a lattice of tags costs at most this many expansions.
inline constexpr std::size_t kMaxOpenTags = 128;
inline constexpr std::size_t kMaxExpansions = 4096;

// What the expansions below one `load` share.
struct ExpansionState {
  std::set<std::string, std::less<>> open;  // the keys of the tags being expanded
  // Only results that dropped no nested error: the others may depend on which tags were open.
  std::map<ResourceId, std::vector<std::string>> memo;
  std::size_t expansions = 0;
};

// The enchantment keys of the tag `tag` ("namespace:path"), each once, in expansion order.
Result<std::vector<std::string>> load(const EnchantmentTooltipEntries& entries, const GameResources& resources,
                                      std::string_view tag);
Result<std::vector<std::string>> expand(const GameResources& resources, const ResourceId& tag,
                                        const EnchantmentTooltipEntries& entries, ExpansionState& state);

}  // namespace loam::enchantment_tags
