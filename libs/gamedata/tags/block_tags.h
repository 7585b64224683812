#pragma once

#include <initializer_list>
#include <map>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "gamedata/tags/tags.h"
#include "resources/game_resources.h"

namespace loam {

// The blocks that count for the two motion-blocking heightmaps of the world spawn.
struct HeightmapBlockTags {
  IdTextSet block_ids;
  IdTextSet blocks_motion;
  IdTextSet blocks_motion_no_leaves;
};

// A short list of block tags resolved together, beside the registry they were checked against.
struct BlockTagSet {
  IdTextSet block_ids;
  std::map<ResourceId, IdTextSet> tags;
};

namespace block_tags {

// Known block ids are the canonical texts of the client archive's blockstate assets.
Result<HeightmapBlockTags> check_registry_and_heightmaps(const BlockTagFiles& files, const IdTextSet& block_ids);
Result<BlockTagSet> check_registry_ids(const BlockTagFiles& files, const IdTextSet& block_ids, const TagIdSet& tags);

// Whether the block is in the tag. The block text is looked up as given, without parsing.
Result<bool> contains(const BlockTagSet& set, const ResourceId& tag, std::string_view block_id);
// Whether any tag of the set holds the block; for a set of one tag, whether that tag does.
bool in_any_tag(const BlockTagSet& set, std::string_view block_id);

// Fails "block registry is empty", with the parser's error, or with `noncanonical` for a text that does
// not read back as itself ("stone" for "voxelmoor:stone").
Result<void> check_canonical(const IdTextSet& block_ids, std::string_view noncanonical);

// The common pattern of the block resolvers: load every tag (a read error returned as it is), then
// expand each in order against the known blocks with one cache (the opening's shared one when `files`
// allows it) and a fresh in-progress set, a failure wrapped in the context that `context_of` gives for the
// tag.
template <typename ContextOf>
Result<std::vector<IdTextSet>> resolve_in_order(const BlockTagFiles& files, const IdTextSet& block_ids,
                                                const std::vector<ResourceId>& tags, TagCache& cache,
                                                LoadedTags& loaded, const ContextOf& context_of) {
  TagIdSet unresolvable;
  for (const ResourceId& tag : tags) LOAM_TRY(tags::load_block_tag(files, tag, loaded, unresolvable, 0));
  TagCache* shared = files.shared_expansions(loaded, unresolvable, tags, block_ids);
  TagCache& expansions = shared != nullptr ? *shared : cache;
  std::vector<IdTextSet> sets;
  sets.reserve(tags.size());
  for (const ResourceId& tag : tags) {
    TagIdSet in_progress;
    auto set = tags::expand_block_tag(tag, loaded, block_ids, expansions, in_progress);
    if (!set) return std::unexpected(std::move(set).error().context(std::string(context_of(tag))));
    sets.push_back(std::move(*set));
  }
  return sets;
}

// The fixed tag ids of the resolvers; they are valid by construction.
std::vector<ResourceId> parse_fixed_ids(std::initializer_list<std::string_view> texts);

}  // namespace block_tags
}  // namespace loam
