#include "gamedata/mining_tags.h"

#include <fmt/format.h>

#include <vector>

namespace loam::mining_tags {

Result<MiningTags> resolve(const BlockTagFiles& files, const IdTextSet& block_ids) {
  if (block_ids.empty()) return fail("block registry is empty");
  std::vector<ResourceId> rows;
  for (std::string_view path : kRows) rows.push_back(LOAM_TRY(ResourceId::parse(path)));
  const std::vector<ResourceId> listed = LOAM_TRY(files.resources().list_data("tags/block"));

  LoadedTags loaded;
  TagIdSet unresolvable;
  for (const ResourceId& tag : rows) LOAM_TRY(tags::load_block_tag(files, tag, loaded, unresolvable, 0));
  for (const ResourceId& tag : listed) LOAM_TRY(tags::load_block_tag(files, tag, loaded, unresolvable, 0));

  MiningTags result;
  for (const std::string& id : block_ids) result.block_flags.emplace_hint(result.block_flags.end(), id, 0);
  TagCache cache;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    TagIdSet in_progress;
    auto set = tags::expand_block_tag_in_cache(rows[row], loaded, block_ids, cache, in_progress);
    if (!set) {
      return std::unexpected(std::move(set).error().context(
          fmt::format("cannot resolve mining block tag {}:{}", rows[row].ns, rows[row].path)));
    }
    for (const std::string& id : **set) {
      auto flags = result.block_flags.find(id);
      if (flags == result.block_flags.end()) fatal("resolved block belongs to registry");
      flags->second |= static_cast<std::uint16_t>(1u << row);
    }
  }
  for (const ResourceId& tag : listed) {
    if (cache.contains(tag)) continue;  // already expanded as a reference: no copy needed
    TagIdSet in_progress;
    // A listed tag that fails is only left out.
    (void)tags::expand_block_tag_in_cache(tag, loaded, block_ids, cache, in_progress);
  }
  std::vector<ResourceId> roots = rows;
  roots.insert(roots.end(), listed.begin(), listed.end());
  // Its own walk stays private, so which tags it lists is its own; the later resolvers of the opening
  // take their expansions from these.
  if (TagCache* shared = files.shared_expansions(loaded, unresolvable, roots, block_ids)) {
    for (const auto& [tag, set] : cache) shared->try_emplace(tag, set);
  }
  for (auto& [tag, set] : cache) result.block_tags.emplace(tag.to_string(), std::move(set));
  return result;
}

}  // namespace loam::mining_tags
