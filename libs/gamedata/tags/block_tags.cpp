/*
 * Resolves groups of block tags to sets of block names and answers membership questions on the
 * result. Both check_registry functions first run check_canonical over the known names, then hand
 * a fresh cache and load table to resolve_in_order. The sets come back in the order of the
 * requested tags, so position alone ties a set to its tag. Queries on a finished BlockTagSet
 * compare plain text and never reach the resources.
 */
#include "gamedata/tags/block_tags.h"

#include <fmt/format.h>

#include <algorithm>

namespace loam::block_tags {

std::vector<ResourceId> parse_fixed_ids(std::initializer_list<std::string_view> texts) {
  std::vector<ResourceId> ids;
  ids.reserve(texts.size());
  for (std::string_view text : texts) {
    auto id = ResourceId::parse(text);
    // fatal must not return, since the next line dereferences id.
    if (!id) fatal(fmt::format("fixed tag id {} does not parse", text));
    ids.push_back(std::move(*id));
  }
  return ids;
}

Result<void> check_canonical(const IdTextSet& block_ids, std::string_view noncanonical) {
  if (block_ids.empty()) return fail("block registry is empty");
  for (const std::string& text : block_ids) {
    const ResourceId id = LOAM_TRY(ResourceId::parse(text));
    // Later lookups compare raw text, so a block listed under a second spelling would not be found
    // by its canonical name.
    if (id.to_string() != text) return fail(std::string(noncanonical));
  }
  return {};
}

Result<HeightmapBlockTags> check_registry_and_heightmaps(const BlockTagFiles& files, const IdTextSet& block_ids) {
  LOAM_TRY(check_canonical(block_ids, "block registry identifiers must be canonical"));
  static const std::vector<ResourceId> kTags =
      parse_fixed_ids({"voxelmoor:blocks_motion_in_heightmap", "voxelmoor:blocks_motion_in_heightmap_no_leaves"});
  TagCache cache;
  LoadedTags loaded;
  auto sets = LOAM_TRY(resolve_in_order(files, block_ids, kTags, cache, loaded, [&](const ResourceId& tag) {
    return tag == kTags[0] ? "cannot resolve the motion heightmap tag" : "cannot resolve the no-leaves heightmap tag";
  }));
  // Index 0 and 1 follow kTags; reordering that list means changing this line and the context
  // lambda with it.
  return HeightmapBlockTags{block_ids, std::move(sets[0]), std::move(sets[1])};
}

Result<BlockTagSet> check_registry_ids(const BlockTagFiles& files, const IdTextSet& block_ids, const TagIdSet& tags) {
  LOAM_TRY(check_canonical(block_ids, "noncanonical block registry ID"));
  const std::vector<ResourceId> ordered(tags.begin(), tags.end());
  TagCache cache;
  LoadedTags loaded;
  auto sets = LOAM_TRY(resolve_in_order(files, block_ids, ordered, cache, loaded, [](const ResourceId& tag) {
    return fmt::format("cannot resolve ore tag {}:{}", tag.ns, tag.path);
  }));
  BlockTagSet set{block_ids, {}};
  // sets[i] belongs to ordered[i] because both follow the one vector copied from the tag set.
  for (std::size_t i = 0; i < ordered.size(); ++i) set.tags.emplace(ordered[i], std::move(sets[i]));
  return set;
}

Result<bool> contains(const BlockTagSet& set, const ResourceId& tag, std::string_view block_id) {
  // An unknown block is an error, not false, and is reported before a missing tag.
  if (!set.block_ids.contains(block_id)) return fail(fmt::format("block {} is absent from registry", block_id));
  auto found = set.tags.find(tag);
  if (found == set.tags.end()) return fail("ore tag not loaded");
  return found->second.contains(block_id);
}

bool in_any_tag(const BlockTagSet& set, std::string_view block_id) {
  // Unlike contains, this gives false for an unknown block, and also when the set has no tags.
  return std::ranges::any_of(set.tags, [&](const auto& entry) { return entry.second.contains(block_id); });
}

}  // namespace loam::block_tags
