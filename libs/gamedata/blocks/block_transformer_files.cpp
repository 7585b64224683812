/*
 * Loads the transformer document of one tool and resolves the block tags its rules test. The order
 * is fixed: parse the entries, collect tag ids from their predicates, load those tags, then expand
 * them into block_tags.
 */
#include "gamedata/blocks/block_transformer_files.h"

#include <fmt/format.h>

#include <string>

namespace loam::block_transformers {

std::string_view kind_name(BlockTransformerKind kind) {
  switch (kind) {
    case BlockTransformerKind::Axe: return "axe";
    case BlockTransformerKind::Shovel: return "shovel";
    case BlockTransformerKind::Hoe: return "hoe";
  }
  // Reached only by a value outside the enumerators.
  fatal("unknown block transformer kind");
}

Result<BlockTransformer> load(const BlockTagFiles& files, BlockTransformerKind kind) {
  const std::string path = fmt::format("data/voxelmoor/block_transformer/{}.json", kind_name(kind));
  auto bytes = LOAM_TRY(files.resources().read_data(path));
  // A failed read has already returned its error above; this case is a read that succeeded but
  // found no data.
  if (!bytes) return fail(fmt::format("missing block transformer {}", path));
  BlockTransformer transformer =
      LOAM_TRY(block_transformer::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())));

  TagIdSet collected;
  for (const TransformEntry& entry : transformer.definitions) {
    // An entry with a plain provider has no conditions and so adds no tags.
    if (const auto* rule_based = std::get_if<RuleBasedProvider>(&entry.provider)) {
      for (const TransformRule& rule : rule_based->rules) block_predicate::collect_tags(rule.if_true, collected);
    }
  }
  LoadedTags loaded;
  TagIdSet unresolvable;
  for (const ResourceId& tag : collected) LOAM_TRY(tags::load_block_tag(files, tag, loaded, unresolvable, 0));
  TagCache cache;
  for (const ResourceId& tag : collected) {
    if (cache.contains(tag)) continue;
    // Each expansion starts with its own empty set, while the cache is shared between them.
    TagIdSet in_progress;
    (void)tags::expand_tag(tag, loaded, cache, in_progress);
  }
  transformer.block_tags.insert(std::make_move_iterator(cache.begin()), std::make_move_iterator(cache.end()));
  return transformer;
}

}  // namespace loam::block_transformers
