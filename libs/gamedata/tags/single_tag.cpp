/*
 * Resolves one named block tag to the set of known blocks it holds. The named functions supply
 * just a tag text and an error context to single_tag::resolve, which passes a list of one tag to
 * resolve_in_order. check_canonical is not run on this path, so block_ids is used as the caller
 * gives it.
 */
#include "gamedata/tags/single_tag.h"

#include "gamedata/tags/block_tags.h"

namespace loam::single_tag {

Result<IdTextSet> resolve(const BlockTagFiles& files, const IdTextSet& block_ids, std::string_view tag_text,
                          std::string_view context) {
  // A tag text that does not parse returns the parser's error without `context`.
  const ResourceId tag = LOAM_TRY(ResourceId::parse(tag_text));
  // Used only when `files` offers no shared expansions; it is dropped when the call ends.
  TagCache cache;
  LoadedTags loaded;
  // The context wraps expansion failures, while loading errors pass through unchanged.
  auto sets = LOAM_TRY(
      block_tags::resolve_in_order(files, block_ids, {tag}, cache, loaded, [&](const ResourceId&) { return context; }));
  // One tag in means exactly one set out on success, so index 0 exists.
  return std::move(sets[0]);
}

Result<IdTextSet> resolve_grows_crops(const BlockTagFiles& files, const IdTextSet& block_ids) {
  return resolve(files, block_ids, "voxelmoor:grows_crops", "cannot resolve crop growth soil tag");
}

Result<IdTextSet> resolve_climbable(const BlockTagFiles& files, const IdTextSet& block_ids) {
  return resolve(files, block_ids, "voxelmoor:climbable", "cannot resolve movement climbable tag");
}

Result<IdTextSet> resolve_supports_crops(const BlockTagFiles& files, const IdTextSet& block_ids) {
  return resolve(files, block_ids, "voxelmoor:supports_crops", "cannot resolve crop support tag");
}

Result<IdTextSet> resolve_maintains_farmland(const BlockTagFiles& files, const IdTextSet& block_ids) {
  return resolve(files, block_ids, "voxelmoor:maintains_farmland", "cannot resolve farmland maintenance tag");
}

Result<IdTextSet> resolve_suppresses_bounce(const BlockTagFiles& files, const IdTextSet& block_ids) {
  return resolve(files, block_ids, "voxelmoor:suppresses_bounce", "cannot resolve bounce suppression tag");
}

}  // namespace loam::single_tag

namespace loam::fluid_tags {
Result<IdTextSet> resolve_washed_away(const BlockTagFiles& files, const IdTextSet& block_ids) {
  return single_tag::resolve(files, block_ids, "voxelmoor:washed_away_by_fluids",
                             "cannot resolve blocks washed away by fluids");
}
}  // namespace loam::fluid_tags

namespace loam::fire_tags {
Result<IdTextSet> resolve(const BlockTagFiles& files, const IdTextSet& block_ids) {
  // The qualifier is needed: inside fire_tags a bare resolve would find this two-parameter
  // function instead.
  return single_tag::resolve(files, block_ids, "voxelmoor:fire", "cannot resolve falling-block fire tag");
}
}  // namespace loam::fire_tags
