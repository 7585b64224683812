// The timelines a dimension type names, with the expansion of timeline tags.

#include <fmt/format.h>

#include "gamedata/documents/data_document.h"
#include "gamedata/environment/timelines.h"
#include "gamedata/tags/tags.h"

namespace loam::timelines {
namespace {

constexpr std::string_view kTagFolder = "timeline";

std::string document_path(const ResourceId& id) { return fmt::format("data/{}/timeline/{}.json", id.ns, id.path); }

// The type is checked first because get_ref throws on a value of another type.
Result<ResourceId> parse_id_text(const nlohmann::json& value) {
  if (!value.is_string()) return fail("invalid timeline identifier");
  return ResourceId::parse(value.get_ref<const std::string&>());
}

// Entered and left around every expansion, also a failing one.
class OpenTag {
 public:
  // Does not insert the tag: the caller does that just before. Both references must outlive this
  // object.
  OpenTag(TimelineIdSet& visiting, const ResourceId& tag) : visiting_(visiting), tag_(tag) {}
  ~OpenTag() { visiting_.erase(tag_); }
  OpenTag(const OpenTag&) = delete;
  OpenTag& operator=(const OpenTag&) = delete;

 private:
  TimelineIdSet& visiting_;
  const ResourceId& tag_;
};

}  // namespace

Result<TimelineList> parse_dimension_list(const GameResources& resources, const nlohmann::json& dimension_type) {
  const nlohmann::json* entry = data_document::member(dimension_type, "timelines");
  TimelineList list;
  if (entry == nullptr) return list;
  // Shared by the whole call, so a timeline reached again, directly or through another tag, is
  // listed once.
  TimelineIdSet loaded;
  if (entry->is_array()) {
    for (const nlohmann::json& element : *entry) {
      const ResourceId id = LOAM_TRY(parse_id_text(element));
      LOAM_TRY(read_timeline(resources, id, true, loaded, list));
    }
    return list;
  }
  if (entry->is_string()) {
    const std::string& text = entry->get_ref<const std::string&>();
    // An empty string has no first character to test and falls through to the error below.
    if (!text.empty() && text[0] == '#') {
      const ResourceId tag = LOAM_TRY(ResourceId::parse(std::string_view(text).substr(1)));
      TimelineTagState tags;
      LOAM_TRY(expand_timeline_tag(resources, tag, true, tags, loaded, list));
      return list;
    }
  }
  return fail("dimension timelines must be a tag or list");
}

// Appends one document to `list`, and marks its id as loaded only once the document has passed
// every check.
Result<void> read_timeline(const GameResources& resources, const ResourceId& id, bool required,
                           TimelineIdSet& loaded, TimelineList& list) {
  if (loaded.contains(id)) return {};
  const std::string path = document_path(id);
  std::optional<Bytes> bytes = LOAM_TRY(resources.read_data(path));
  if (!bytes) {
    if (required) return fail(fmt::format("missing timeline {}", path));
    // The id stays out of `loaded`, so a later required reference still reports the missing file.
    return {};
  }
  const auto parsed =
      LOAM_TRY(with_context(resources.parse_data(*bytes), [&] { return fmt::format("invalid {}", path); }));
  const nlohmann::json& document = *parsed;
  const nlohmann::json* tracks = data_document::member(document, "tracks");
  if (tracks == nullptr || !tracks->is_object()) return fail(fmt::format("invalid timeline tracks in {}", path));
  // Only the keys are checked here; the parsed ids are dropped and the track contents are left to
  // later readers.
  for (const auto& [key, track] : tracks->items()) LOAM_TRY(ResourceId::parse(key));
  list.push_back(document);
  loaded.insert(id);
  return {};
}

// Expands depth first, so timelines appear in the order a reader following the references would
// meet them.
Result<void> expand_timeline_tag(const GameResources& resources, const ResourceId& tag, bool required,
                                 TimelineTagState& tags, TimelineIdSet& loaded, TimelineList& list) {
  if (tags.visiting.contains(tag)) return fail("cyclic timeline tag");
  // Tested before the limits, so naming a finished tag again costs nothing even at full depth.
  if (tags.expanded.contains(tag)) return {};
  if (tags.visiting.size() >= tags::kMaxOpenTags) return fail("timeline tag nesting is too deep");
  // `seen` also keeps optional tags without any file, which never reach `expanded`. Each distinct
  // tag therefore counts once, however often it is named.
  if (!tags.seen.contains(tag)) {
    if (tags.seen.size() >= tags::kMaxTags) return fail("too many nested timeline tags");
    tags.seen.insert(tag);
  }
  // From here on every return, also an early one through LOAM_TRY, closes the tag again through
  // `open`.
  tags.visiting.insert(tag);
  const OpenTag open(tags.visiting, tag);

  const std::string path = tags::tag_file_path(kTagFolder, tag);
  const std::vector<Bytes> copies = LOAM_TRY(resources.read_data_layers(path));
  if (copies.empty()) {
    if (required) return fail(fmt::format("missing timeline tag {}", path));
    return {};
  }
  std::vector<TagEntry> entries;
  for (const Bytes& copy : copies) {
    TagFile file =
        LOAM_TRY(with_context(tags::parse_tag_file(copy), [&] { return fmt::format("invalid timeline tag {}", path); }));
    // Discards what the copies before this one contributed; this copy's own entries are added
    // afterwards.
    if (file.replace) entries.clear();
    entries.insert(entries.end(), std::make_move_iterator(file.entries.begin()),
                   std::make_move_iterator(file.entries.end()));
  }
  for (const TagEntry& entry : entries) {
    if (entry.is_tag) {
      // The entry's own flag decides whether a missing file is an error, not the flag of the tag
      // holding it. `entries` stays alive during the call, which keeps the reference to entry.tag
      // valid.
      LOAM_TRY(expand_timeline_tag(resources, entry.tag, entry.required, tags, loaded, list));
    } else {
      const ResourceId id = LOAM_TRY(ResourceId::parse(entry.id));
      LOAM_TRY(read_timeline(resources, id, entry.required, loaded, list));
    }
  }
  // Reached only after all entries succeeded. Marking it earlier would add nothing, as an open tag
  // is already caught by the cycle check.
  tags.expanded.insert(tag);
  return {};
}

}  // namespace loam::timelines
