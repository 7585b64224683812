#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "resources/game_resources.h"
#include "resources/resource_id.h"

namespace loam {

// One element of a tag file's "values": a game id in canonical text, or a reference to another tag.
struct TagEntry {
  bool is_tag = false;
  std::string id;  // an element's canonical text (namespace:path)
  ResourceId tag;  // the referenced tag
  bool required = true;

  friend bool operator==(const TagEntry&, const TagEntry&) = default;
};

struct TagFile {
  bool replace = false;
  std::vector<TagEntry> entries;  // in file order, duplicates kept
};

// Ids as canonical texts, in byte order.
using IdTextSet = std::set<std::string, std::less<>>;
using TagIdSet = std::set<ResourceId>;
// Every tag's entries merged over all layers.
using LoadedTags = std::map<ResourceId, std::vector<TagEntry>>;
// Finished expansions, so that a tag referenced many times is expanded once.
using TagCache = std::map<ResourceId, IdTextSet>;
// A block set as bits over a table of block names in byte order: bit k (word k / 64, bit k % 64) is name k.
using BlockBits = std::vector<std::uint64_t>;
using BlockBitsCache = std::map<ResourceId, BlockBits>;
// The caches of the self-contained expanders also remember that a tag has no file.
using MaybeTagCache = std::map<ResourceId, std::optional<IdTextSet>>;
using PresetTagCache = std::map<ResourceId, std::optional<std::vector<ResourceId>>>;

namespace tags {

// At most this many tags are open at once: the root and 127 levels below it.
inline constexpr std::size_t kMaxOpenTags = 128;
inline constexpr std::uint32_t kMaxDepth = kMaxOpenTags - 1;
// At most this many distinct tags take part in one resolution.
inline constexpr std::size_t kMaxTags = 4096;

// The five fluids of the game; fluid tags name no others.
inline constexpr std::array<std::string_view, 5> kFluidIds = {
    "voxelmoor:empty", "voxelmoor:water", "voxelmoor:flowing_water", "voxelmoor:lava", "voxelmoor:flowing_lava"};

Result<TagFile> parse_tag_file(std::span<const std::uint8_t> bytes);

// Adds every id of `from`: a large set is merged in one ordered pass instead of one search per id.
void add_all(IdTextSet& into, const IdTextSet& from);

// "data/{namespace}/tags/{folder}/{path}.json"; the folder is "block", "worldgen/world_preset", a registry ...
std::string tag_file_path(std::string_view folder, const ResourceId& tag);

// The tag's entries over every data-pack layer, lowest first, a layer with "replace" dropping those below.
// None when no layer has the file; a read or parse error is returned.
Result<std::vector<TagEntry>> merge_layers(const std::vector<Bytes>& layers);
Result<std::optional<std::vector<TagEntry>>> read_merged(const GameResources& resources, std::string_view folder,
                                                         const ResourceId& tag);

}  // namespace tags

// The block tag files of one world opening, each read over the layers and parsed once and then handed to
// every resolver that loads it: the opener runs its resolvers one after another, and they share most of
// their nested tags. What a resolver makes of a file (loaded, unresolvable, its place in the bounds) is
// still decided by that resolver alone, so its answers and messages are those of a fresh read. One
// thread at a time, like the resources it reads.
class BlockTagFiles {
 public:
  // Not explicit: a resolver handed the game resources themselves reads through a cache of its own.
  BlockTagFiles(const GameResources& resources) : resources_(&resources) {}

  const GameResources& resources() const { return *resources_; }

  // The entries merged over the layers; none when no layer has the file or a copy does not parse. A read
  // error is returned and not kept, so the next resolver meets it as it would without the cache.
  Result<const std::optional<std::vector<TagEntry>>*> read(const ResourceId& tag) const;

  // The expansions the resolvers of this opening share, for a resolver that loaded `loaded` and
  // `unresolvable` from `roots`; null when sharing could change its answers. Without a bound and without
  // a cycle an expansion depends on nothing but the files and the known blocks, so it is shared only when
  // loading met no bound (every unresolvable tag lacks a sound file), no root reaches a cycle or a chain
  // of more than `tags::kMaxOpenTags` tags, and the known blocks are those of the earlier expansions.
  TagCache* shared_expansions(const LoadedTags& loaded, const TagIdSet& unresolvable,
                              const std::vector<ResourceId>& roots, const IdTextSet& known_blocks) const;

 private:
  struct SharedExpansions {
    IdTextSet known_blocks;
    TagCache expanded;
  };

  const GameResources* resources_;
  mutable std::map<ResourceId, std::optional<std::vector<TagEntry>>> files_;
  mutable std::optional<SharedExpansions> expansions_;
};

namespace tags {

// Lenient: a tag without a file, with a broken file, too deep or over the count goes into `unresolvable`.
// Only a data-pack read error is an error.
Result<void> load_block_tag(const BlockTagFiles& files, const ResourceId& tag, LoadedTags& loaded,
                            TagIdSet& unresolvable, std::uint32_t depth);
Result<IdTextSet> expand_block_tag(const ResourceId& tag, const LoadedTags& loaded, const IdTextSet& known_blocks,
                                   TagCache& cache, TagIdSet& in_progress);
// The same expansion, read where `cache` holds it: for callers that keep the cache, no copy is made.
Result<const IdTextSet*> expand_block_tag_in_cache(const ResourceId& tag, const LoadedTags& loaded,
                                                   const IdTextSet& known_blocks, TagCache& cache,
                                                   TagIdSet& in_progress);

// The same expansion with its sets as bits over `names`, the known blocks in byte order: the same answers
// and messages, for a caller that expands every tag of the data and would pay a tree node per member.
Result<const BlockBits*> expand_block_tag_bits(const ResourceId& tag, const LoadedTags& loaded,
                                               std::span<const std::string> names, BlockBitsCache& cache,
                                               TagIdSet& in_progress);

Result<IdTextSet> expand_registry_tag(const GameResources& resources, std::string_view registry, const ResourceId& tag);
// Element ids are taken as they stand. `cache` may be shared by several roots.
Result<IdTextSet> expand_tag(const ResourceId& tag, const LoadedTags& loaded, TagCache& cache, TagIdSet& in_progress);

// Self-contained expanders: none when the tag has no file.
Result<std::optional<std::vector<ResourceId>>> expand_world_preset_tag(const GameResources& resources,
                                                                       const ResourceId& tag,
                                                                       const TagIdSet& known_presets,
                                                                       PresetTagCache& cache, TagIdSet& in_progress);
Result<std::optional<IdTextSet>> expand_game_event_tag(const GameResources& resources, const ResourceId& tag,
                                                       const IdTextSet& known_events, MaybeTagCache& cache,
                                                       TagIdSet& in_progress);
Result<std::optional<IdTextSet>> expand_fluid_tag(const GameResources& resources, const ResourceId& tag,
                                                  MaybeTagCache& cache, TagIdSet& in_progress);

// A tag that must exist: its absence is an error naming the text as given.
Result<IdTextSet> require_game_event_tag(const GameResources& resources, const IdTextSet& known_events,
                                         MaybeTagCache& cache, TagIdSet& in_progress, std::string_view tag_text);
Result<IdTextSet> require_fluid_tag(const GameResources& resources, std::string_view tag_text);

}  // namespace tags
}  // namespace loam
