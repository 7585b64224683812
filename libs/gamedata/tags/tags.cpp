/*
 * Resolves tags to the ids they stand for: file bytes become entries, the layers' entries are
 * merged, references are followed to load further tags, and the loaded map is expanded into flat
 * sets. Block and registry tags load first and expand afterwards, while preset, game event and
 * fluid tags go through one shared expander with their own member checks. The expansions share a
 * cache of finished results and a set of open tags, which catches cycles and bounds the nesting. A
 * cache belongs to one set of loaded tags and known names.
 */
#include "gamedata/tags/tags.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "gamedata/documents/data_document.h"
#include "gamedata/tags/self_contained_tags.h"

namespace loam::tags {

namespace {

std::string tag_text(const ResourceId& tag) { return fmt::format("{}:{}", tag.ns, tag.path); }

// Removes a tag from the in-progress set on every way out of its expansion.
class OpenTag {
 public:
  // Expects `tag` to be in the set already and holds it by reference, so the tag must outlive this
  // object. Create it only after the cycle check: its destructor would otherwise remove the entry
  // of an outer expansion of the same tag.
  OpenTag(TagIdSet& in_progress, const ResourceId& tag) : in_progress_(in_progress), tag_(tag) {}
  OpenTag(const OpenTag&) = delete;
  OpenTag& operator=(const OpenTag&) = delete;
  ~OpenTag() { in_progress_.erase(tag_); }

 private:
  TagIdSet& in_progress_;
  const ResourceId& tag_;
};

// An element is a plain string or an object with "id" and an optional "required". Both forms meet
// in `text`, so '#' marks a tag in either of them.
Result<TagEntry> parse_entry(const nlohmann::json& element) {
  TagEntry entry;
  const std::string* text = element.get_ptr<const std::string*>();
  if (text == nullptr) {
    const nlohmann::json* id = data_document::member(element, "id");
    if (id == nullptr || !id->is_string()) return fail("tag entry must have an id");
    text = id->get_ptr<const std::string*>();
    if (const nlohmann::json* required = data_document::member(element, "required")) {
      if (!required->is_boolean()) return fail("required must be a boolean");
      entry.required = required->get<bool>();
    }
  }
  if (text->starts_with('#')) {
    entry.is_tag = true;
    entry.tag = LOAM_TRY(ResourceId::parse(std::string_view(*text).substr(1)));
  } else {
    // The round trip through ResourceId fills in the default namespace: "stone" becomes
    // "voxelmoor:stone", and later checks can compare plain texts.
    entry.id = LOAM_TRY(ResourceId::parse(*text)).to_string();
  }
  return entry;
}

// The ids of one tag, gathered while its entries are checked in order and built once all passed: the
// largest nested set is copied whole (a structural copy needs no comparisons), the others merged into it.
struct TagIds {
  // Pointers into the loaded entries and into cache nodes. They stay valid up to build(), since
  // the walk leaves the entries alone and a map does not move its nodes on insertion.
  std::vector<const std::string*> own;
  std::vector<const IdTextSet*> nested;

  IdTextSet build() && {
    IdTextSet ids;
    auto largest = std::ranges::max_element(nested, {}, [](const IdTextSet* set) { return set->size(); });
    if (largest != nested.end()) ids = **largest;
    for (auto it = nested.begin(); it != nested.end(); ++it) {
      if (it != largest) add_all(ids, **it);
    }
    for (const std::string* id : own) ids.insert(*id);
    return ids;
  }
};

// The expansion of registry tags: element ids as they stand, a failed optional reference adds nothing.
// Results are read from the cache where they are stored, so a tag's set is built once and copied only
// into the sets that reference it.
struct RegistryWalk {
  const LoadedTags& loaded;
  TagCache& cache;
  TagIdSet& in_progress;
  // A set and not a counter: a failed tag is not cached, so a later reference may expand it again
  // without counting it twice.
  TagIdSet started;  // the distinct tags this root has begun to expand
  bool too_many = false;

  Result<const IdTextSet*> expand(const ResourceId& tag) {
    // A cached tag needs neither an open slot nor a place in `started`, so it is answered even
    // when a bound is reached.
    if (auto cached = cache.find(tag); cached != cache.end()) return &cached->second;
    if (in_progress.size() >= kMaxOpenTags) return fail("registry tag nesting is too deep");
    if (in_progress.contains(tag)) return fail("cyclic tag reference");
    started.insert(tag);
    if (started.size() > kMaxTags) {
      too_many = true;
      return fail("too many nested registry tags");
    }
    in_progress.insert(tag);
    OpenTag open(in_progress, tag);
    auto entries = loaded.find(tag);
    if (entries == loaded.end()) return fail("referenced tag is missing");
    TagIds ids;
    for (const TagEntry& entry : entries->second) {
      if (!entry.is_tag) {
        ids.own.push_back(&entry.id);
        continue;
      }
      auto nested = expand(entry.tag);
      if (nested) {
        ids.nested.push_back(*nested);
      } else if (too_many) {
        // The bound holds for the whole root: no optional reference may hide it.
        return nested;
      } else if (entry.required) {
        return std::unexpected(std::move(nested).error().context("required tag could not be resolved"));
      }
    }
    return &cache.emplace(tag, std::move(ids).build()).first->second;
  }
};

// The block tag expansion; as above, results are read where the cache holds them. `Ids` keeps the sets
// in one of two forms (texts or bits over the known blocks); the walk, its bounds and its messages are
// the same for both.
template <typename Ids>
Result<const typename Ids::Set*> walk_block_tag(const ResourceId& tag, const LoadedTags& loaded, const Ids& known,
                                                std::map<ResourceId, typename Ids::Set>& cache, TagIdSet& in_progress) {
  if (auto cached = cache.find(tag); cached != cache.end()) return &cached->second;
  // With 128 tags open a further one counts as unresolvable, as the loader treats a tag too deep.
  if (in_progress.size() >= kMaxOpenTags) return fail("required block tag is missing or invalid");
  if (!in_progress.insert(tag).second) return fail("cyclic block tag reference");
  OpenTag open(in_progress, tag);
  auto entries = loaded.find(tag);
  if (entries == loaded.end()) return fail("required block tag is missing or invalid");
  typename Ids::Builder ids;
  for (const TagEntry& entry : entries->second) {
    if (!entry.is_tag) {
      if (known.add(ids, entry.id)) continue;
      if (entry.required) return fail(fmt::format("required block {} is absent from the registry", entry.id));
      continue;
    }
    const bool startable = cache.contains(entry.tag) || in_progress.size() < kMaxOpenTags;
    // Being optional excuses only a tag that did not load or cannot be started. A cycle or an
    // absent required block further down still fails the expansion, unlike in RegistryWalk, which
    // drops failed optional references unless the count bound was met.
    if (!entry.required && (!loaded.contains(entry.tag) || !startable)) continue;
    auto nested = walk_block_tag(entry.tag, loaded, known, cache, in_progress);
    if (!nested) {
      return std::unexpected(
          std::move(nested).error().context(fmt::format("cannot resolve block tag {}", tag_text(entry.tag))));
    }
    ids.nested.push_back(*nested);
  }
  return &cache.emplace(tag, known.build(std::move(ids))).first->second;
}

struct TextIds {
  using Set = IdTextSet;
  using Builder = TagIds;
  const IdTextSet& known_blocks;

  bool add(TagIds& ids, const std::string& id) const {
    if (!known_blocks.contains(id)) return false;
    ids.own.push_back(&id);
    return true;
  }
  IdTextSet build(TagIds&& ids) const { return std::move(ids).build(); }
};

struct BitIds {
  using Set = BlockBits;
  struct Builder {
    std::vector<std::size_t> own;
    std::vector<const BlockBits*> nested;
  };
  std::span<const std::string> names;

  bool add(Builder& ids, const std::string& id) const {
    const auto found = std::ranges::lower_bound(names, id, std::less<>{});
    if (found == names.end() || *found != id) return false;
    ids.own.push_back(static_cast<std::size_t>(found - names.begin()));
    return true;
  }
  BlockBits build(Builder&& ids) const {
    // Rounded up to whole words: 64 names take one word, 65 take two.
    BlockBits bits((names.size() + 63) / 64, 0);
    for (const BlockBits* nested : ids.nested) {
      // Nested sets come from the same cache and name table, so they have equally many words and a
      // plain OR unites them.
      for (std::size_t w = 0; w < bits.size(); ++w) bits[w] |= (*nested)[w];
    }
    // Position 70 is bit 6 of word 1. The one must be 64 bits wide, as the shift goes up to 63.
    for (const std::size_t k : ids.own) bits[k / 64] |= std::uint64_t{1} << (k % 64);
    return bits;
  }
};

Result<const IdTextSet*> expand_cached_block_tag(const ResourceId& tag, const LoadedTags& loaded,
                                                 const IdTextSet& known_blocks, TagCache& cache,
                                                 TagIdSet& in_progress) {
  return walk_block_tag(tag, loaded, TextIds{known_blocks}, cache, in_progress);
}

// The folder, then the messages for a bound, a cycle, an unknown member, a missing nested tag and
// an unusable file. The missing-tag text takes namespace and path separately, so a new wording
// must keep the number of placeholders.
const MemberRules kPresetRules{"worldgen/world_preset",
                               "world preset tag nesting limit exceeded",
                               "cyclic world preset tag",
                               "required world preset {} is missing",
                               "required world preset tag {}:{} is missing",
                               "invalid preset tag {}"};
const MemberRules kGameEventRules{"game_event",
                                  "game-event tag nesting or count limit exceeded",
                                  "cyclic game-event tag reference",
                                  "required game event {} is absent from the registry",
                                  "required game-event tag {}:{} is missing",
                                  "invalid game-event tag {}"};
const MemberRules kFluidRules{"fluid",
                              "fluid tag nesting or count limit exceeded",
                              "cyclic fluid tag reference",
                              "required fluid {} is absent from the 26.3 registry",
                              "required fluid tag {}:{} is missing",
                              "invalid fluid tag {}"};

}  // namespace

// One bad entry rejects the whole file, and unknown members are ignored. The entries own their
// texts, so nothing points into the document once it is gone.
Result<TagFile> parse_tag_file(std::span<const std::uint8_t> bytes) {
  const nlohmann::json document = LOAM_TRY(data_document::parse(bytes));
  TagFile file;
  if (const nlohmann::json* replace = data_document::member(document, "replace")) {
    if (!replace->is_boolean()) return fail("replace must be a boolean");
    file.replace = replace->get<bool>();
  }
  const nlohmann::json* values = data_document::member(document, "values");
  if (values == nullptr || !values->is_array()) return fail("values must be an array");
  file.entries.reserve(values->size());
  for (const nlohmann::json& element : *values) file.entries.push_back(LOAM_TRY(parse_entry(element)));
  return file;
}

// The sizes choose the way: 2 ids into 50 give 16 < 50 and are inserted singly, 34 into 50 give
// 272 and are merged. An id present in both sets is kept once.
void add_all(IdTextSet& into, const IdTextSet& from) {
  // Below this ratio single searches cost less than walking the whole target.
  constexpr std::size_t kMergeRatio = 8;
  // The merge takes nodes out of `into` while it reads `from`. With one and the same set it would
  // remove the node that `theirs` still points to.
  if (&into == &from) return;
  if (from.size() * kMergeRatio < into.size()) {
    into.insert(from.begin(), from.end());
    return;
  }
  // One ordered pass: the nodes already held move over, only the new ids are copied.
  IdTextSet merged;
  auto mine = into.begin();
  auto theirs = from.begin();
  while (mine != into.end() || theirs != from.end()) {
    // The smaller id goes first, and of an equal pair ours is kept: {a, c} with {b, c} moves a,
    // copies b, moves c and steps over the other c.
    if (theirs == from.end() || (mine != into.end() && *mine <= *theirs)) {
      if (theirs != from.end() && *mine == *theirs) ++theirs;
      // Taken before extract(), which invalidates `mine`.
      auto next = std::next(mine);
      // Ids arrive in ascending order, so end() is the right hint and spares a search.
      merged.insert(merged.end(), into.extract(mine));
      mine = next;
    } else {
      merged.emplace_hint(merged.end(), *theirs);
      ++theirs;
    }
  }
  into = std::move(merged);
}

std::string tag_file_path(std::string_view folder, const ResourceId& tag) {
  return fmt::format("data/{}/tags/{}/{}.json", tag.ns, folder, tag.path);
}

// A replacing layer clears what was gathered below it and then adds its own entries: [stone]
// followed by [dirt] with replace gives [dirt]. A layer that does not parse fails the merge, even
// if a higher layer would have replaced it.
Result<std::vector<TagEntry>> merge_layers(const std::vector<Bytes>& layers) {
  std::vector<TagEntry> merged;
  for (const Bytes& layer : layers) {
    TagFile file = LOAM_TRY(parse_tag_file(layer));
    if (file.replace) merged.clear();
    std::move(file.entries.begin(), file.entries.end(), std::back_inserter(merged));
  }
  return merged;
}

Result<std::optional<std::vector<TagEntry>>> read_merged(const GameResources& resources, std::string_view folder,
                                                         const ResourceId& tag) {
  const auto layers = LOAM_TRY(resources.read_data_layers(tag_file_path(folder, tag)));
  if (layers.empty()) return std::optional<std::vector<TagEntry>>{};
  return std::optional(LOAM_TRY(merge_layers(layers)));
}

// Follows references depth first and records each tag as loaded or unresolvable. Whether a
// reference is required plays no part here; the expansion judges that later from what is in
// `loaded`.
Result<void> load_block_tag(const BlockTagFiles& files, const ResourceId& tag, LoadedTags& loaded,
                            TagIdSet& unresolvable, std::uint32_t depth) {
  // The first encounter settles a tag. This ends cycles, and a shorter path found later does not
  // bring back a tag given up as too deep.
  if (loaded.contains(tag) || unresolvable.contains(tag)) return {};
  // Depth 127 still loads, 128 does not. Both collections count towards the 4096, so tags without
  // a usable file take up places too.
  if (depth > kMaxDepth || loaded.size() + unresolvable.size() >= kMaxTags) {
    unresolvable.insert(tag);
    return {};
  }
  const std::optional<std::vector<TagEntry>>* file = LOAM_TRY(files.read(tag));
  if (!*file) {
    unresolvable.insert(tag);
    return {};
  }
  // Stored before its references are followed, so that a cycle back to this tag stops at the first
  // check.
  const std::vector<TagEntry>& entries = loaded.emplace(tag, **file).first->second;
  // Map nodes stay in place, so `entries` survives the insertions of the nested loads.
  for (const TagEntry& entry : entries) {
    if (entry.is_tag) LOAM_TRY(load_block_tag(files, entry.tag, loaded, unresolvable, depth + 1));
  }
  return {};
}

Result<const IdTextSet*> expand_block_tag_in_cache(const ResourceId& tag, const LoadedTags& loaded,
                                                   const IdTextSet& known_blocks, TagCache& cache,
                                                   TagIdSet& in_progress) {
  return expand_cached_block_tag(tag, loaded, known_blocks, cache, in_progress);
}

// `names` must be sorted and the same in all calls that share `cache`, since a stored bit has its
// meaning only through that table.
Result<const BlockBits*> expand_block_tag_bits(const ResourceId& tag, const LoadedTags& loaded,
                                               std::span<const std::string> names, BlockBitsCache& cache,
                                               TagIdSet& in_progress) {
  return walk_block_tag(tag, loaded, BitIds{names}, cache, in_progress);
}

Result<IdTextSet> expand_block_tag(const ResourceId& tag, const LoadedTags& loaded, const IdTextSet& known_blocks,
                                   TagCache& cache, TagIdSet& in_progress) {
  const IdTextSet* ids = LOAM_TRY(expand_cached_block_tag(tag, loaded, known_blocks, cache, in_progress));
  return *ids;
}

// Gathers the reachable tags with a stack instead of recursion, then expands the root over them. A
// bound or a broken file fails the call even behind an optional reference, while a tag without a
// file is just left out of `loaded` for the expansion to judge.
Result<IdTextSet> expand_registry_tag(const GameResources& resources, std::string_view registry,
                                      const ResourceId& tag) {
  LoadedTags loaded;
  TagIdSet visited;
  std::vector<std::pair<ResourceId, std::uint32_t>> stack{{tag, 0}};
  while (!stack.empty()) {
    auto [next, depth] = std::move(stack.back());
    stack.pop_back();
    // Ends cycles, and lets a tag count at the depth at which it is first taken from the stack.
    if (!visited.insert(next).second) continue;
    if (depth > kMaxDepth) return fail("registry tag nesting is too deep");
    if (visited.size() > kMaxTags) return fail("too many nested registry tags");
    auto entries = LOAM_TRY(read_merged(resources, registry, next));
    if (!entries) continue;
    for (const TagEntry& entry : *entries) {
      if (entry.is_tag) stack.emplace_back(entry.tag, depth + 1);
    }
    loaded.emplace(std::move(next), std::move(*entries));
  }
  TagCache cache;
  TagIdSet in_progress;
  return expand_tag(tag, loaded, cache, in_progress);
}

// Each root gets a new walk, so the count of started tags begins at zero although `cache` may hold
// tags from earlier roots.
Result<IdTextSet> expand_tag(const ResourceId& tag, const LoadedTags& loaded, TagCache& cache, TagIdSet& in_progress) {
  RegistryWalk walk{loaded, cache, in_progress, {}, false};
  const IdTextSet* ids = LOAM_TRY(walk.expand(tag));
  return *ids;
}

// The check has three answers: an error for text that is no id, false for an unknown preset, true
// once the id is added. It parses the text because known presets are held as ResourceIds.
Result<std::optional<std::vector<ResourceId>>> expand_world_preset_tag(const GameResources& resources,
                                                                       const ResourceId& tag,
                                                                       const TagIdSet& known_presets,
                                                                       PresetTagCache& cache, TagIdSet& in_progress) {
  auto check = [&](const std::string& text, ListAccumulator& ids) -> Result<bool> {
    ResourceId id = LOAM_TRY(ResourceId::parse(text));
    if (!known_presets.contains(id)) return false;
    ids.add(std::move(id));
    return true;
  };
  return expand_self_contained<ListAccumulator>(resources, kPresetRules, check, tag, cache, in_progress);
}

Result<std::optional<IdTextSet>> expand_game_event_tag(const GameResources& resources, const ResourceId& tag,
                                                       const IdTextSet& known_events, MaybeTagCache& cache,
                                                       TagIdSet& in_progress) {
  auto check = [&](const std::string& text, TextAccumulator& ids) -> Result<bool> {
    if (!known_events.contains(text)) return false;
    ids.add(text);
    return true;
  };
  return expand_self_contained<TextAccumulator>(resources, kGameEventRules, check, tag, cache, in_progress);
}

Result<std::optional<IdTextSet>> expand_fluid_tag(const GameResources& resources, const ResourceId& tag,
                                                  MaybeTagCache& cache, TagIdSet& in_progress) {
  auto check = [](const std::string& text, TextAccumulator& ids) -> Result<bool> {
    if (std::ranges::find(kFluidIds, text) == kFluidIds.end()) return false;
    ids.add(text);
    return true;
  };
  return expand_self_contained<TextAccumulator>(resources, kFluidRules, check, tag, cache, in_progress);
}

// The parameter `tag_text` hides the helper function of that name, so the message shows the text
// as given: "x", not "voxelmoor:x".
Result<IdTextSet> require_game_event_tag(const GameResources& resources, const IdTextSet& known_events,
                                         MaybeTagCache& cache, TagIdSet& in_progress, std::string_view tag_text) {
  const ResourceId tag = LOAM_TRY(ResourceId::parse(tag_text));
  auto ids = LOAM_TRY(expand_game_event_tag(resources, tag, known_events, cache, in_progress));
  if (!ids) return fail(fmt::format("required game-event tag {} is missing", tag_text));
  return std::move(*ids);
}

Result<IdTextSet> require_fluid_tag(const GameResources& resources, std::string_view tag_text) {
  const ResourceId tag = LOAM_TRY(ResourceId::parse(tag_text));
  // Both collections live for this call alone: nested tags share results, separate calls do not.
  MaybeTagCache cache;
  TagIdSet in_progress;
  auto ids = LOAM_TRY(expand_fluid_tag(resources, tag, cache, in_progress));
  if (!ids) return fail(fmt::format("required {} fluid tag is missing", tag_text));
  return std::move(*ids);
}

}  // namespace loam::tags

namespace loam {

namespace {

// The longest chain of tags that expanding `tag` opens, `tag` included; none when a cycle is reachable
// or the chain grows past the open-tag bound (the walk stops there, so it never runs deep).
std::optional<std::size_t> chain_length(const ResourceId& tag, const LoadedTags& loaded,
                                        std::map<ResourceId, std::size_t>& lengths, TagIdSet& on_path) {
  if (const auto known = lengths.find(tag); known != lengths.end()) return known->second;
  const auto entries = loaded.find(tag);
  // A tag that did not load is opened only to fail, with the same message at any depth.
  if (entries == loaded.end()) return 1;
  // None ends the whole search: the callers return at once and `on_path` keeps its tags, so the
  // set cannot serve another root afterwards.
  if (on_path.size() >= tags::kMaxOpenTags || !on_path.insert(tag).second) return std::nullopt;
  std::size_t longest = 0;
  for (const TagEntry& entry : entries->second) {
    if (!entry.is_tag) continue;
    const std::optional<std::size_t> below = chain_length(entry.tag, loaded, lengths, on_path);
    if (!below) return std::nullopt;
    longest = std::max(longest, *below);
  }
  on_path.erase(tag);
  // One more than the longest chain below: a tag that holds only elements has length 1, a tag that
  // refers to it 2.
  lengths.emplace(tag, longest + 1);
  return longest + 1;
}

}  // namespace

TagCache* BlockTagFiles::shared_expansions(const LoadedTags& loaded, const TagIdSet& unresolvable,
                                           const std::vector<ResourceId>& roots, const IdTextSet& known_blocks) const {
  for (const ResourceId& tag : unresolvable) {
    const auto file = files_.find(tag);
    if (file == files_.end() || file->second) return nullptr;  // left out by a bound, not by its file
  }
  std::map<ResourceId, std::size_t> lengths;
  for (const ResourceId& root : roots) {
    TagIdSet on_path;
    const std::optional<std::size_t> length = chain_length(root, loaded, lengths, on_path);
    // Remembered lengths can add up past the bound without that many tags being on the path: 50
    // tags above one known to be 100 long give 150.
    if (!length || *length > tags::kMaxOpenTags) return nullptr;
  }
  if (!expansions_) {
    // The first resolver to get here settles the known blocks; one with different blocks is turned
    // away and the stored expansions stay.
    expansions_.emplace(SharedExpansions{known_blocks, {}});
  } else if (expansions_->known_blocks != known_blocks) {
    return nullptr;
  }
  return &expansions_->expanded;
}

Result<const std::optional<std::vector<TagEntry>>*> BlockTagFiles::read(const ResourceId& tag) const {
  if (const auto kept = files_.find(tag); kept != files_.end()) return &kept->second;
  const auto layers = LOAM_TRY(resources_->read_data_layers(tags::tag_file_path("block", tag)));
  std::optional<std::vector<TagEntry>> entries;
  if (!layers.empty()) {
    // A parse error is dropped and stored as none, so a broken file and an absent one look the
    // same to later readers.
    if (auto merged = tags::merge_layers(layers)) entries = std::move(*merged);
  }
  return &files_.emplace(tag, std::move(entries)).first->second;
}

}  // namespace loam
