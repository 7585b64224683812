#pragma once

#include <set>

#include "core/error.h"
#include "gamedata/enchantments/enchantment_value.h"
#include "gamedata/tags/tags.h"
#include "resources/game_resources.h"

// The item and block tags that enchantment effects name, expanded once per world.
namespace loam::effect_tags {

// A tag that does not expand keeps its error text; the others are unaffected.
StoredTagSets expand_item_tags(const GameResources& resources, const std::set<ResourceId>& tags);
// Block requirements cannot be judged without their tags, so the first failure fails the whole list.
Result<std::map<ResourceId, IdTextSet>> expand_block_tags(const GameResources& resources,
                                                          const std::set<ResourceId>& tags);

}  // namespace loam::effect_tags
