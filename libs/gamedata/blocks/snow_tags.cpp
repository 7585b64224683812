/*
 * Resolves the snow tags and sorts a block by the support pair into 0, 1 or 2.
 */
#include "gamedata/blocks/snow_tags.h"

#include "gamedata/tags/block_tags.h"
#include "gamedata/tags/single_tag.h"

namespace loam {

namespace snow_tags {

Result<SnowTags> resolve(const BlockTagFiles& files, const IdTextSet& block_ids) {
  static const std::vector<ResourceId> kTags =
      block_tags::parse_fixed_ids({"voxelmoor:cannot_support_snow_layer", "voxelmoor:support_override_snow_layer"});
  TagCache cache;
  LoadedTags loaded;
  auto sets = LOAM_TRY(block_tags::resolve_in_order(files, block_ids, kTags, cache, loaded, [](const ResourceId& tag) {
    return tag == kTags[0] ? "cannot resolve snow exclusion tag" : "cannot resolve snow support tag";
  }));
  // The sets are taken by position, so kTags must keep the exclusion tag first and the support tag
  // second.
  return SnowTags{std::move(sets[0]), std::move(sets[1])};
}

Result<IdTextSet> resolve_snowy(const BlockTagFiles& files, const IdTextSet& block_ids) {
  return single_tag::resolve(files, block_ids, "voxelmoor:snow", "cannot resolve snowy block tag");
}

}  // namespace snow_tags

namespace snow_support {

std::uint8_t classify(const SnowTags& tags, std::string_view block_id) {
  // Exclusion is tested before the override, so a block in both sets gives 0; a block in neither
  // gives 2.
  if (tags.cannot_support.contains(block_id)) return 0;
  if (tags.support_override.contains(block_id)) return 1;
  return 2;
}

}  // namespace snow_support
}  // namespace loam
