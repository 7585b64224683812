/*
 * Turns a JSON array of block transformations into typed entries. Each entry is read by
 * parse_entry, which hands rule conditions to the predicate parser and placed states to the
 * provider parser. Bad input ends in one of two ways: a malformed part returns an error that
 * rejects the whole document, while a form that is not handled is kept and marked unsupported, so
 * that the rest still loads. Once parsing is done, collect_tags can walk the predicates to list
 * the block tags they name.
 */
#include "gamedata/blocks/block_transformer.h"

#include <algorithm>

#include "core/wood.h"
#include "gamedata/documents/data_document.h"
#include "world/block_traits.h"

namespace loam {

namespace {

using data_document::member;

constexpr std::array<std::string_view, 6> kFaces = {"up", "down", "north", "south", "west", "east"};

// Compares the exact text, so a type written without its namespace does not match. A missing or
// non-string type is simply false, not an error.
bool type_is(const nlohmann::json& value, std::string_view type) {
  const nlohmann::json* found = member(value, "type");
  return found != nullptr && found->is_string() && found->get_ref<const std::string&>() == type;
}

// A default predicate has the kind Unsupported. It is returned as a success, so one unknown
// condition does not reject the document.
BlockPredicate unsupported() { return BlockPredicate{}; }

// Three integers of the signed 32-bit range; none for any other form.
std::optional<std::array<std::int32_t, 3>> read_offset(const nlohmann::json& value) {
  const nlohmann::json* offset = member(value, "offset");
  // An absent offset is valid and means 0, 0, 0; nullopt is kept for an offset that is present but
  // unusable.
  if (offset == nullptr) return std::array<std::int32_t, 3>{};
  if (!offset->is_array() || offset->size() != 3) return std::nullopt;
  std::array<std::int32_t, 3> result{};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto number = data_document::as_i64((*offset)[i]);
    if (!number) return std::nullopt;
    auto narrowed = data_document::narrow<std::int32_t>(*number);
    if (!narrowed) return std::nullopt;
    result[i] = *narrowed;
  }
  return result;
}

// Reads both leaf conditions, the tag form from "tag" and the other from "blocks". The offset is
// checked first, so an unusable one gives an unsupported predicate before a missing tag or block
// list could be reported as an error.
Result<BlockPredicate> parse_matching(const nlohmann::json& value, bool tag_form) {
  const auto offset = read_offset(value);
  if (!offset) return unsupported();
  BlockPredicate predicate;
  predicate.offset = *offset;
  if (tag_form) {
    const nlohmann::json* tag = member(value, "tag");
    if (tag == nullptr || !tag->is_string()) return fail("missing block tag");
    predicate.kind = BlockPredicate::Kind::MatchingBlockTag;
    predicate.tag = LOAM_TRY(ResourceId::parse(tag->get_ref<const std::string&>()));
    return predicate;
  }
  const nlohmann::json* blocks = member(value, "blocks");
  if (blocks == nullptr) return fail("missing block predicate");
  if (const std::string* text = blocks->get_ptr<const std::string*>()) {
    // A single string may name a tag: "#a:b" becomes a tag predicate for a:b, the same result as
    // the tag form gives.
    if (text->starts_with('#')) {
      predicate.kind = BlockPredicate::Kind::MatchingBlockTag;
      predicate.tag = LOAM_TRY(ResourceId::parse(std::string_view(*text).substr(1)));
    } else {
      predicate.kind = BlockPredicate::Kind::MatchingBlocks;
      predicate.blocks.push_back(LOAM_TRY(transforms::effect_key(*text)));
    }
    return predicate;
  }
  if (!blocks->is_array()) return unsupported();
  for (const nlohmann::json& element : *blocks) {
    const std::string* text = element.get_ptr<const std::string*>();
    if (text == nullptr) return fail("invalid block predicate");
    // A predicate holds either block names or one tag, so a list with a tag in it cannot be
    // represented and becomes unsupported as a whole.
    if (text->starts_with('#')) return unsupported();
    predicate.blocks.push_back(LOAM_TRY(transforms::effect_key(*text)));
  }
  // An empty list also arrives here and gives a predicate with no block names.
  predicate.kind = BlockPredicate::Kind::MatchingBlocks;
  return predicate;
}

// Builds one entry and stops at the first malformed field. Optional fields that are absent keep
// the defaults of TransformEntry.
Result<TransformEntry> parse_entry(const nlohmann::json& value) {
  const nlohmann::json* provider = member(value, "block_state_provider");
  if (provider == nullptr) return fail("missing state provider");
  TransformEntry entry;
  // Rules are recognized only at this level. A rule-based provider without an "id" inside "then"
  // or "fallback" goes through parse_provider and comes out unsupported.
  if (type_is(*provider, "voxelmoor:rule_based")) {
    const nlohmann::json* rules = member(*provider, "rules");
    if (rules == nullptr || !rules->is_array()) return fail("missing state provider rules");
    RuleBasedProvider rule_based;
    for (const nlohmann::json& rule : *rules) {
      const nlohmann::json* if_true = member(rule, "if_true");
      if (if_true == nullptr) return fail("missing rule predicate");
      BlockPredicate predicate = LOAM_TRY(block_predicate::parse(*if_true));
      const nlohmann::json* then = member(rule, "then");
      if (then == nullptr) return fail("missing rule provider");
      StateProvider state = LOAM_TRY(state_providers::parse_provider(*then));
      // Rules are stored in document order.
      rule_based.rules.push_back({std::move(predicate), std::move(state)});
    }
    if (const nlohmann::json* fallback = member(*provider, "fallback")) {
      rule_based.fallback = LOAM_TRY(state_providers::parse_provider(*fallback));
    }
    entry.provider = std::move(rule_based);
  } else {
    entry.provider = LOAM_TRY(state_providers::parse_provider(*provider));
  }
  if (const nlohmann::json* faces = member(value, "disallowed_faces")) {
    if (!faces->is_array()) return fail("invalid disallowed faces");
    for (const nlohmann::json& face : *faces) {
      const std::string* name = face.get_ptr<const std::string*>();
      // Names must match exactly, so "Up" is an error, and the strings are stored as written.
      if (name == nullptr || std::ranges::find(kFaces, *name) == kFaces.end()) return fail("invalid face");
      entry.disallowed_faces.push_back(*name);
    }
  }
  if (const nlohmann::json* damage = member(value, "item_damage_per_use")) {
    // The parser stores non-negative integers as unsigned, so -1 and 1.0 both fail here. The range
    // is tested before the cast, which would turn 4294967296 into 0.
    if (!damage->is_number_unsigned() || damage->get<std::uint64_t>() > 0xFFFF'FFFFull) {
      return fail("invalid item damage");
    }
    entry.item_damage_per_use = static_cast<std::uint32_t>(damage->get<std::uint64_t>());
  }
  if (const nlohmann::json* update = member(value, "update_from_neighbors")) {
    if (!update->is_boolean()) return fail("invalid neighbor update flag");
    entry.update_from_neighbors = update->get<bool>();
  }
  if (const nlohmann::json* consume = member(value, "consume_on_use"); consume && !consume->is_boolean()) {
    return fail("invalid consume flag");
  }
  // Absent or "single_block" leaves the flag clear. Any other value, even one that is not a
  // string, marks the entry instead of failing.
  if (const nlohmann::json* type = member(value, "transform_type")) {
    if (!type->is_string() || type->get_ref<const std::string&>() != "single_block") {
      entry.unsupported_side_effect = true;
    }
  }
  if (const nlohmann::json* loot = member(value, "loot")) {
    if (!loot->is_string()) return fail("invalid interaction loot table");
    bool keep = true;
    // The strategy matters only when there is loot. If it is absent or not a string, the loot is
    // kept and drops from the middle.
    if (const nlohmann::json* strategy = member(value, "drop_strategy"); strategy && strategy->is_string()) {
      const std::string& name = strategy->get_ref<const std::string&>();
      if (name == "clicked_face") {
        entry.drop_at_clicked_face = true;
      } else if (name != "from_middle") {
        entry.unsupported_side_effect = true;
        // With an unknown strategy the entry stays but its loot is left out, and the loot id is
        // then not parsed at all.
        keep = false;
      }
    }
    if (keep) entry.loot = LOAM_TRY(ResourceId::parse(loot->get_ref<const std::string&>()));
  }
  return entry;
}

}  // namespace

namespace block_transformer {

Result<BlockTransformer> parse(std::string_view text) {
  const nlohmann::json document = LOAM_TRY(with_context(data_document::parse(text), "invalid axe transformer JSON"));
  if (!document.is_array()) return fail("axe transformer must be an array");
  // An empty array is an error too, so a parsed transformer has at least one definition.
  if (document.empty() || document.size() > kMaxEntries) return fail("invalid number of axe transforms");
  BlockTransformer transformer;
  transformer.definitions.reserve(document.size());
  // The first entry that fails returns its error, and no partial transformer is handed out.
  for (const nlohmann::json& element : document) transformer.definitions.push_back(LOAM_TRY(parse_entry(element)));
  return transformer;
}

}  // namespace block_transformer

namespace state_providers {

// Tells the kinds apart by shape: an "id" marks a plain block state and is tested before "type",
// so it wins when both are present.
Result<StateProvider> parse_provider(const nlohmann::json& value) {
  StateProvider provider;
  if (member(value, "id") != nullptr) {
    provider.kind = StateProvider::Kind::Simple;
    provider.state = LOAM_TRY(parse_block_state(value));
    return provider;
  }
  if (type_is(value, "voxelmoor:copy_properties")) {
    const nlohmann::json* source = member(value, "source");
    if (source == nullptr) return fail("missing copied state");
    // Only a source that is itself a block state can be copied from. Any other source falls
    // through, and the whole provider is kept as unsupported.
    if (member(*source, "id") != nullptr) {
      provider.kind = StateProvider::Kind::CopyProperties;
      provider.state = LOAM_TRY(parse_block_state(*source));
      return provider;
    }
  }
  // The kind is still the default Unsupported here; the JSON is copied so that it outlives the
  // parsed document.
  provider.source = value;
  return provider;
}

Result<BlockState> parse_block_state(const nlohmann::json& value) {
  const nlohmann::json* id = member(value, "id");
  if (id == nullptr || !id->is_string()) return fail("missing block state id");
  BlockState state;
  // The name is stored as namespace:path text, the form that the wood lookup below compares with
  // its table.
  state.name = LOAM_TRY(transforms::effect_key(id->get_ref<const std::string&>()));
  if (const nlohmann::json* properties = member(value, "properties")) {
    if (!properties->is_object()) return fail("invalid block state properties");
    for (const auto& [name, property] : properties->items()) {
      if (!property.is_string()) return fail("invalid block state property value");
      state.properties.emplace(name, property.get<std::string>());
    }
  }
  // Defaults go in after the document's own properties, because try_emplace leaves an existing key
  // alone: a log with axis "x" keeps it, and one without gets "y". Added first, they would win
  // over the emplace above.
  if (wood::wood_block_from_name(state.name)) state.properties.try_emplace("axis", "y");
  // A data pack names its states; nothing has interned them yet.
  const BlockTraits traits = block_traits::classify(state.name);
  if (traits.is(NamedBlock::Farmland)) state.properties.try_emplace("moisture", "0");
  if (traits.has(BlockFlag::SnowyGround)) {
    state.properties.try_emplace("snow", "false");
  }
  return state;
}

}  // namespace state_providers

namespace block_predicate {

// Recurses through not, all_of and any_of. An error at any depth fails the whole predicate,
// whereas an unsupported condition stays in its place in the tree, where an evaluator can still
// find it.
Result<BlockPredicate> parse(const nlohmann::json& value) {
  if (type_is(value, "voxelmoor:not")) {
    const nlohmann::json* negated = member(value, "predicate");
    if (negated == nullptr) return fail("missing negated block predicate");
    BlockPredicate predicate;
    predicate.kind = BlockPredicate::Kind::Not;
    predicate.predicates.push_back(LOAM_TRY(parse(*negated)));
    return predicate;
  }
  const bool all_of = type_is(value, "voxelmoor:all_of");
  if (all_of || type_is(value, "voxelmoor:any_of")) {
    const nlohmann::json* nested = member(value, "predicates");
    if (nested == nullptr || !nested->is_array()) return fail("missing nested block predicates");
    BlockPredicate predicate;
    predicate.kind = all_of ? BlockPredicate::Kind::AllOf : BlockPredicate::Kind::AnyOf;
    for (const nlohmann::json& element : *nested) predicate.predicates.push_back(LOAM_TRY(parse(element)));
    return predicate;
  }
  if (type_is(value, "voxelmoor:matching_blocks")) return parse_matching(value, false);
  if (type_is(value, "voxelmoor:matching_block_tag")) return parse_matching(value, true);
  // Reached for an unknown type as well as for a missing one.
  return unsupported();
}

void collect_tags(const BlockPredicate& predicate, TagIdSet& tags) {
  if (predicate.kind == BlockPredicate::Kind::MatchingBlockTag) tags.insert(predicate.tag);
  // Leaves have no nested predicates, which ends the recursion. Tags under a not are collected as
  // well, since they too must be resolved before the condition can be tested.
  for (const BlockPredicate& nested : predicate.predicates) collect_tags(nested, tags);
}

}  // namespace block_predicate

namespace transforms {

// Parsing and printing again gives each id one spelling, and an invalid id returns the parse
// error.
Result<std::string> effect_key(std::string_view text) { return LOAM_TRY(ResourceId::parse(text)).to_string(); }

}  // namespace transforms
}  // namespace loam
