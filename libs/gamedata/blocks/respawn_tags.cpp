/*
 * Turns four block tags into sets and keeps the registry ids beside them for later membership
 * checks.
 */
#include "gamedata/blocks/respawn_tags.h"

#include <fmt/format.h>

#include "gamedata/tags/block_tags.h"

namespace loam::respawn_tags {

Result<RespawnBlockTags> resolve(const BlockTagFiles& files, IdTextSet block_ids) {
  // Runs before the tags are resolved, so a bad registry is not reported as a tag failure.
  LOAM_TRY(block_tags::check_canonical(block_ids, "block registry identifiers must be canonical"));
  static const std::vector<ResourceId> kTags = block_tags::parse_fixed_ids(
      {"voxelmoor:climbable", "voxelmoor:invalid_spawn_inside", "voxelmoor:default_immune_to", "voxelmoor:fire"});
  TagCache cache;
  LoadedTags loaded;
  auto sets = LOAM_TRY(block_tags::resolve_in_order(files, block_ids, kTags, cache, loaded, [](const ResourceId& tag) {
    return fmt::format("cannot resolve respawn block tag {}", tag.path);
  }));
  // block_ids is moved only after the resolution has read it; the sets follow the order of kTags.
  return RespawnBlockTags{std::move(block_ids), std::move(sets[0]), std::move(sets[1]), std::move(sets[2]),
                          std::move(sets[3])};
}

}  // namespace loam::respawn_tags
