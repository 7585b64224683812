/*
 * Maps each named tag to its expanded members, with the two functions differing in whether a
 * failure is stored beside its tag or returned.
 */
#include "gamedata/enchantments/effect_tags.h"

namespace loam::effect_tags {

StoredTagSets expand_item_tags(const GameResources& resources, const std::set<ResourceId>& tags) {
  StoredTagSets expanded;
  for (const ResourceId& tag : tags)
    expanded.emplace(tag, store_component(tags::expand_registry_tag(resources, "item", tag)));
  return expanded;
}

Result<std::map<ResourceId, IdTextSet>> expand_block_tags(const GameResources& resources,
                                                          const std::set<ResourceId>& tags) {
  // Tags expanded before a failure are discarded with this map, so a caller never gets a partial
  // one.
  std::map<ResourceId, IdTextSet> expanded;
  for (const ResourceId& tag : tags)
    expanded.emplace(tag, LOAM_TRY(tags::expand_registry_tag(resources, "block", tag)));
  return expanded;
}

}  // namespace loam::effect_tags
