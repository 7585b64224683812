/*
 * Flattens an enchantment tag, with the tags nested in it, into a list of enchantment keys without
 * duplicates. expand_tracked guards each tag with the memo, the cycle check and the two limits,
 * then expand_open reads the tag's layers and calls expand_tracked again for every nested tag.
 * Both work on one ExpansionState, which load creates afresh and expand takes from its caller.
 */
#include "gamedata/enchantments/enchantment_tags.h"

#include <fmt/format.h>

#include <utility>

#include "gamedata/documents/data_document.h"

namespace loam::enchantment_tags {

namespace {

struct RawEntry {
  std::string text;
  bool required = true;
};

struct Expanded {
  std::vector<std::string> keys;
  bool dropped_error = false;  // some optional nested tag failed below this one
};

// Keys in order of first placement.
struct Placed {
  std::vector<std::string> keys;
  std::set<std::string, std::less<>> seen;
  void add(const std::string& key) {
    if (seen.insert(key).second) keys.push_back(key);
  }
};

// Appends one layer's entries to `raw`. Since "replace" clears what earlier layers put there, the
// layers must be passed in the order in which they override each other.
Result<void> read_copy(const Bytes& bytes, std::vector<RawEntry>& raw) {
  const nlohmann::json document = LOAM_TRY(data_document::parse(std::span<const std::uint8_t>(bytes)));
  // Only the JSON boolean true replaces; a text "true" or the number 1 leaves the earlier entries
  // in place.
  if (const nlohmann::json* replace = data_document::member(document, "replace"); replace && *replace == true) {
    raw.clear();
  }
  const nlohmann::json* values = data_document::member(document, "values");
  if (values == nullptr || !values->is_array()) return fail("missing enchantment tag values");
  for (const nlohmann::json& value : *values) {
    if (const std::string* text = value.get_ptr<const std::string*>()) {
      raw.push_back({*text, true});
      continue;
    }
    const nlohmann::json* id = data_document::member(value, "id");
    const std::string* text = id ? id->get_ptr<const std::string*>() : nullptr;
    if (text == nullptr) return fail("missing enchantment tag id");
    const nlohmann::json* required = data_document::member(value, "required");
    // An entry is optional only when "required" is the boolean false; any other type counts as
    // required.
    raw.push_back({*text, required == nullptr || !required->is_boolean() || required->get<bool>()});
  }
  return {};
}

Result<Expanded> expand_tracked(const GameResources& resources, const ResourceId& tag,
                                const EnchantmentTooltipEntries& entries, ExpansionState& state);

Result<Expanded> expand_open(const GameResources& resources, const ResourceId& tag, const std::string& key,
                             const EnchantmentTooltipEntries& entries, ExpansionState& state) {
  const auto layers =
      LOAM_TRY(resources.read_data_layers(fmt::format("data/{}/tags/enchantment/{}.json", tag.ns, tag.path)));
  if (layers.empty()) return fail(fmt::format("missing enchantment tag {}", key));
  std::vector<RawEntry> raw;
  // All layers are merged before any id is parsed, so a malformed id that a later layer replaces
  // does no harm.
  for (const Bytes& copy : layers) LOAM_TRY(read_copy(copy, raw));

  Placed placed;
  bool dropped_error = false;
  for (const RawEntry& entry : raw) {
    if (entry.text.starts_with('#')) {
      const ResourceId nested_tag = LOAM_TRY(ResourceId::parse(std::string_view(entry.text).substr(1)));
      auto nested = expand_tracked(resources, nested_tag, entries, state);
      if (!nested) {
        if (entry.required) return std::unexpected(std::move(nested).error());
        // The flag travels up through every enclosing tag, which keeps all of them out of the
        // memo.
        dropped_error = true;
        continue;
      }
      dropped_error = dropped_error || nested->dropped_error;
      for (const std::string& nested_key : nested->keys) placed.add(nested_key);
      continue;
    }
    const std::string element = LOAM_TRY(ResourceId::parse(entry.text)).to_string();
    if (entries.contains(element)) {
      placed.add(element);
    } else if (entry.required) {
      return fail(fmt::format("unknown enchantment {} in {}", element, key));
    }
  }
  return Expanded{std::move(placed.keys), dropped_error};
}

Result<Expanded> expand_tracked(const GameResources& resources, const ResourceId& tag,
                                const EnchantmentTooltipEntries& entries, ExpansionState& state) {
  // Memoised lists never dropped an error, hence the false. A hit comes before the limits and
  // counts towards neither.
  if (const auto memo = state.memo.find(tag); memo != state.memo.end()) return Expanded{memo->second, false};
  std::string key = tag.to_string();
  if (state.open.contains(key)) return fail(fmt::format("cyclic enchantment tag {}", key));
  // Tested before the tag is opened: the 128th open tag is accepted, the 129th fails.
  if (state.open.size() >= kMaxOpenTags) return fail("enchantment tag nesting is too deep");
  if (state.expansions >= kMaxExpansions) return fail("too many enchantment tags");
  ++state.expansions;
  const auto opened = state.open.insert(key).first;
  auto outcome = expand_open(resources, tag, key, entries, state);
  // Closed on failure too: the caller may skip an optional tag and go on, and a later mention of
  // it would otherwise look like a cycle. The iterator survives the nested inserts and erases, as
  // std::set guarantees.
  state.open.erase(opened);
  // Take a = [x, optional #b] and b = [y, optional #a]. Expanded on its own a gives x, y, but
  // below an open b it gives only x, because #b is then cyclic and dropped. Storing that shorter
  // list would spoil later lookups of a.
  if (outcome && !outcome->dropped_error) state.memo.emplace(tag, outcome->keys);
  return outcome;
}

}  // namespace

Result<std::vector<std::string>> expand(const GameResources& resources, const ResourceId& tag,
                                        const EnchantmentTooltipEntries& entries, ExpansionState& state) {
  Expanded expanded = LOAM_TRY(expand_tracked(resources, tag, entries, state));
  return std::move(expanded.keys);
}

Result<std::vector<std::string>> load(const EnchantmentTooltipEntries& entries, const GameResources& resources,
                                      std::string_view tag) {
  const ResourceId id = LOAM_TRY(ResourceId::parse(tag));
  ExpansionState state;
  return expand(resources, id, entries, state);
}

}  // namespace loam::enchantment_tags
