#pragma once

// The one routine behind the expanders that read, check and expand in a single walk (world presets,
// game events, fluids, holder sets); a small table of paths and messages tells them apart.

#include <fmt/format.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/tags/tags.h"

namespace loam::tags {

struct MemberRules {
  std::string_view folder;  // below "data/{namespace}/tags/"
  std::string_view limit;   // too many open or cached tags
  std::string_view cycle;
  std::string_view absent;          // "{}": the element's text
  std::string_view missing_nested;  // "{}:{}": the referenced tag
  std::string_view parse_context;   // "{}": the file path
};

// Ids as an ordered set of texts.
struct TextAccumulator {
  using Ids = IdTextSet;
  IdTextSet ids;
  void add(std::string id) { ids.insert(std::move(id)); }
  void add_all(const IdTextSet& more) { tags::add_all(ids, more); }
  IdTextSet finish() && { return std::move(ids); }
};

// Ids in order of first appearance, each once.
struct ListAccumulator {
  using Ids = std::vector<ResourceId>;
  std::vector<ResourceId> list;
  std::set<ResourceId> seen;
  void add(ResourceId id) {
    if (seen.insert(id).second) list.push_back(std::move(id));
  }
  void add_all(const std::vector<ResourceId>& more) {
    for (const ResourceId& id : more) add(id);
  }
  std::vector<ResourceId> finish() && { return std::move(list); }
};

// `add_known` adds an element to the ids when the member's registry knows its text and tells whether it did.
template <typename Accumulator, typename AddKnown>
Result<std::optional<typename Accumulator::Ids>> expand_self_contained(
    const GameResources& resources, const MemberRules& rules, const AddKnown& add_known, const ResourceId& tag,
    std::map<ResourceId, std::optional<typename Accumulator::Ids>>& cache, TagIdSet& in_progress) {
  using Ids = typename Accumulator::Ids;
  if (auto cached = cache.find(tag); cached != cache.end()) return cached->second;
  if (in_progress.size() >= kMaxOpenTags || cache.size() >= kMaxTags) return fail(std::string(rules.limit));
  if (!in_progress.insert(tag).second) return fail(std::string(rules.cycle));
  auto outcome = [&]() -> Result<std::optional<Ids>> {
    const std::string path = tag_file_path(rules.folder, tag);
    auto layers = LOAM_TRY(resources.read_data_layers(path));
    if (layers.empty()) return std::optional<Ids>{};
    auto entries = LOAM_TRY(
        with_context(merge_layers(layers), [&] { return fmt::format(fmt::runtime(rules.parse_context), path); }));
    Accumulator ids;
    for (TagEntry& entry : entries) {
      if (!entry.is_tag) {
        const bool known = LOAM_TRY(add_known(entry.id, ids));
        if (!known && entry.required) {
          return fail(fmt::format(fmt::runtime(rules.absent), entry.id));
        }
        continue;
      }
      auto nested =
          LOAM_TRY(expand_self_contained<Accumulator>(resources, rules, add_known, entry.tag, cache, in_progress));
      if (nested) {
        ids.add_all(*nested);
      } else if (entry.required) {
        return fail(fmt::format(fmt::runtime(rules.missing_nested), entry.tag.ns, entry.tag.path));
      }
    }
    return std::optional<Ids>(std::move(ids).finish());
  }();
  in_progress.erase(tag);
  // A failed tag is not cached, so a later root that reaches it reports the error again.
  if (outcome) cache.emplace(tag, *outcome);
  return outcome;
}

}  // namespace loam::tags
