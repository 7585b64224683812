/*
 * Resolves two block tags over one shared cache, then a fluid tag, and bundles the three sets; the
 * first failure ends the load.
 */
#include "gamedata/blocks/bubble_column_tags.h"

#include "gamedata/tags/block_tags.h"

namespace loam {

Result<BubbleColumnTags> BubbleColumnTags::resolve(const BlockTagFiles& files, const IdTextSet& block_ids) {
  static const std::vector<ResourceId> kTags = block_tags::parse_fixed_ids(
      {"voxelmoor:enables_bubble_column_drag_down", "voxelmoor:enables_bubble_column_push_up"});
  TagCache cache;
  LoadedTags loaded;
  auto sets = LOAM_TRY(block_tags::resolve_in_order(files, block_ids, kTags, cache, loaded, [](const ResourceId& tag) {
    return tag == kTags[0] ? "cannot resolve bubble-column drag-down tag" : "cannot resolve bubble-column push-up tag";
  }));
  auto can_occupy = LOAM_TRY(tags::require_fluid_tag(files.resources(), "voxelmoor:bubble_column_can_occupy"));
  // The block sets are taken by position, so kTags must keep drag-down first and push-up second.
  return BubbleColumnTags{std::move(sets[0]), std::move(sets[1]), std::move(can_occupy)};
}

}  // namespace loam
