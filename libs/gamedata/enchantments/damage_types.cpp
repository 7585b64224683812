/*
 * Reads damage protection, damage immunity and damage type documents into typed values, and
 * answers whether a damage type meets a parsed condition. Parsing goes from an enchantment's
 * effects to their entries, and from an entry's requirements into a recursive predicate; the first
 * problem ends that parse with its error text. Evaluation walks the same predicate tree and takes
 * the tag members either from a map of tags or from the registry's index. Damage type definitions
 * are read one by one and keep their own errors, which come out when the type is looked up.
 */
#include "gamedata/enchantments/damage_types.h"

#include <fmt/format.h>

#include <array>
#include <cmath>

#include "gamedata/documents/data_document.h"
#include "gamedata/enchantments/enchantment_json.h"
#include "gamedata/enchantments/enchantment_registry.h"

namespace loam {

namespace {

using data_document::member;

constexpr std::string_view kPrefix = "voxelmoor:";

// In the order of the `DamageEffects` codes, because `parse_definition` casts a position in this
// list to the enum.
constexpr std::array<std::string_view, 6> kDamageEffects = {"hurt",    "thorns", "drowning",
                                                            "burning", "poking", "freezing"};

// Null stands for three cases alike: `object` is no object, the member is absent, or it is not a
// string. The pointer looks into the document and is valid only as long as that is.
const std::string* string_member(const nlohmann::json& object, std::string_view name) {
  const nlohmann::json* value = member(object, name);
  return value == nullptr ? nullptr : value->get_ptr<const std::string*>();
}

// Only the exact leading "voxelmoor:" goes; other namespaces stay and the text is not parsed as an id.
std::string_view without_prefix(std::string_view type) {
  // "voxelmoor:add" gives "add", while "other:add" stays whole and then equals none of the names
  // it is compared with.
  return type.starts_with(kPrefix) ? type.substr(kPrefix.size()) : type;
}

// One bad element fails the whole list, so no test is dropped silently. An empty list gives no
// tests, and a predicate without tests matches every damage type.
Result<std::vector<DamagePredicate::TagTest>> parse_tag_tests(const nlohmann::json& tags) {
  if (!tags.is_array()) return fail("damage tags are not a list");
  std::vector<DamagePredicate::TagTest> tests;
  tests.reserve(tags.size());
  for (const nlohmann::json& element : tags) {
    const std::string* id = string_member(element, "id");
    if (id == nullptr) return fail("damage tag id is missing");
    if (!id->starts_with('#')) return fail("damage tag reference must begin with #");
    const nlohmann::json* expected = member(element, "expected");
    if (expected == nullptr || !expected->is_boolean()) return fail("damage tag expectation is missing");
    // The "#" is cut off before parsing, so "#a:b" is stored as the id a:b.
    tests.push_back({LOAM_TRY(ResourceId::parse(std::string_view(*id).substr(1))), expected->get<bool>()});
  }
  return tests;
}

Result<DamagePredicate> parse_source_properties(const nlohmann::json& value) {
  const nlohmann::json* predicate = member(value, "predicate");
  if (predicate == nullptr || !predicate->is_object()) return fail("damage predicate is missing");
  // Other members are refused before anything is read, since skipping a condition would change
  // which damage the effect applies to.
  for (const auto& [name, _] : predicate->items()) {
    if (name != "is_direct" && name != "tags") return fail("unsupported damage source predicate");
  }
  const nlohmann::json* is_direct = member(*predicate, "is_direct");
  // Absent and true both pass and leave nothing in the result; false and values that are not
  // booleans are refused.
  if (is_direct != nullptr && *is_direct != true) return fail("unsupported indirect damage source predicate");
  DamagePredicate result;
  result.kind = DamagePredicate::Kind::SourceProperties;
  if (const nlohmann::json* tags = member(*predicate, "tags")) result.tests = LOAM_TRY(parse_tag_tests(*tags));
  return result;
}

// Without requirements the default predicate, of kind `Always`, lets the effect apply to every
// damage type. Otherwise this is the root of the tree, so the depth starts at 0.
Result<DamagePredicate> requirements_of(const nlohmann::json& element) {
  const nlohmann::json* requirements = member(element, "requirements");
  if (requirements == nullptr) return DamagePredicate{};
  return damage_predicate::parse(*requirements, 0);
}

Result<DamageProtectionEffect> parse_protection_entry(const nlohmann::json& element) {
  const nlohmann::json* effect = member(element, "effect");
  if (effect == nullptr) return fail("damage protection has no effect");
  const std::string* type = string_member(*effect, "type");
  if (type == nullptr) return fail("damage protection has no type");
  const std::string_view operation = without_prefix(*type);
  DamageProtectionEffect result;
  // Multiply keeps its amount under "factor", add and set under "value", so the name must be
  // settled together with the operation before the amount is looked up.
  std::string_view amount_name = "value";
  if (operation == "add") {
    result.operation = DamageProtectionEffect::Operation::Add;
  } else if (operation == "set") {
    result.operation = DamageProtectionEffect::Operation::Set;
  } else if (operation == "multiply") {
    result.operation = DamageProtectionEffect::Operation::Multiply;
    amount_name = "factor";
  } else {
    return fail(fmt::format("unsupported damage protection effect {}", *type));
  }
  const nlohmann::json* amount = member(*effect, amount_name);
  if (amount == nullptr) return fail("damage protection amount is missing");
  result.amount = LOAM_TRY(LevelBasedValue::parse(*amount, 0));
  // Read last, so a wrong operation or amount is reported before a wrong requirement.
  result.requirements = LOAM_TRY(requirements_of(element));
  return result;
}

Result<DamageImmunityEffect> parse_immunity_entry(const nlohmann::json& element) {
  const nlohmann::json* effect = member(element, "effect");
  if (effect == nullptr || !effect->is_object()) return fail("invalid damage immunity effect");
  // An immunity has no settings, so the effect must be an empty object; a member in it would ask
  // for something that `DamageImmunityEffect` cannot hold.
  if (!effect->empty()) return fail("unsupported damage immunity effect");
  return DamageImmunityEffect{LOAM_TRY(requirements_of(element))};
}

}  // namespace

namespace damage_predicate {

// Recursive over the terms, each one level deeper than its parent. The limit also bounds
// `matches_with` and the index's `collect_tag_tests`, which descend the same tree without
// counting.
Result<DamagePredicate> parse(const nlohmann::json& value, std::uint32_t depth) {
  if (depth > kMaxDepth) return fail("damage predicate is too deeply nested");
  const std::string* type = string_member(value, "type");
  if (type == nullptr) return fail("damage predicate has no type");
  const std::string_view kind = without_prefix(*type);
  if (kind == "all_of" || kind == "any_of") {
    const nlohmann::json* terms = member(value, "terms");
    // "predicates" is a second name for the list, looked at only when "terms" is absent; a "terms"
    // that is no list fails even if "predicates" is good.
    if (terms == nullptr) terms = member(value, "predicates");
    if (terms == nullptr || !terms->is_array()) return fail("damage predicate has no terms");
    DamagePredicate result;
    result.kind = kind == "all_of" ? DamagePredicate::Kind::AllOf : DamagePredicate::Kind::AnyOf;
    result.terms.reserve(terms->size());
    // An empty list passes: all_of then matches every damage type and any_of none.
    for (const nlohmann::json& term : *terms) result.terms.push_back(LOAM_TRY(parse(term, depth + 1)));
    return result;
  }
  if (kind == "inverted") {
    const nlohmann::json* term = member(value, "term");
    if (term == nullptr) return fail("inverted predicate has no term");
    DamagePredicate result;
    result.kind = DamagePredicate::Kind::Inverted;
    // `matches_with` reads the front term of an inverted predicate without checking, so exactly
    // one must be stored here.
    result.terms.push_back(LOAM_TRY(parse(*term, depth + 1)));
    return result;
  }
  if (kind == "damage_source_properties") return parse_source_properties(value);
  return fail(fmt::format("unsupported damage predicate {}", *type));
}

namespace {

// `members_of(test)` is `tested_tag` of the test's tag over the world's damage type tags, however found.
template <typename MembersOf>
Result<bool> matches_with(const DamagePredicate& predicate, std::string_view damage_type, const MembersOf& members_of) {
  switch (predicate.kind) {
    case DamagePredicate::Kind::Always: return true;
    case DamagePredicate::Kind::SourceProperties:
      for (const DamagePredicate::TagTest& test : predicate.tests) {
        const IdTextSet* members = LOAM_TRY(members_of(test));
        // All tests must agree. With a expected true and b expected false, a type in a only
        // matches, and a type in both fails at b.
        if (members->contains(damage_type) != test.expected) return false;
      }
      return true;
    case DamagePredicate::Kind::AllOf:
      for (const DamagePredicate& term : predicate.terms) {
        if (!LOAM_TRY(matches_with(term, damage_type, members_of))) return false;
      }
      return true;
    case DamagePredicate::Kind::AnyOf:
      for (const DamagePredicate& term : predicate.terms) {
        if (LOAM_TRY(matches_with(term, damage_type, members_of))) return true;
      }
      return false;
    case DamagePredicate::Kind::Inverted:
      return !LOAM_TRY(matches_with(predicate.terms.front(), damage_type, members_of));
  }
  // The switch returns for each enumerator; this line ends the function for a value outside the
  // enum.
  return false;
}

}  // namespace

Result<bool> matches(const DamagePredicate& predicate, std::string_view damage_type, const StoredTagSets& tags) {
  return matches_with(predicate, damage_type,
                      [&](const DamagePredicate::TagTest& test) { return tested_tag(tags, test.tag); });
}

Result<bool> matches(const DamagePredicate& predicate, std::string_view damage_type, const EnchantmentIndex& index) {
  // The index files tag tests by their address, so the predicate given here is expected to be the
  // registry's own object and not a copy of it.
  return matches_with(predicate, damage_type,
                      [&](const DamagePredicate::TagTest& test) { return tested_tag(index.damage_type_tag(test)); });
}

}  // namespace damage_predicate

namespace damage_types {

Result<DamageTypeDefinition> parse_definition(std::span<const std::uint8_t> bytes) {
  const nlohmann::json document = LOAM_TRY(with_context(data_document::parse(bytes), "invalid damage type JSON"));
  const nlohmann::json* exhaustion = member(document, "exhaustion");
  // Exhaustion is the one required member; integers and floats are both accepted.
  if (exhaustion == nullptr || !exhaustion->is_number()) return fail("damage type exhaustion is missing or invalid");
  DamageTypeDefinition definition;
  definition.exhaustion = static_cast<float>(exhaustion->get<double>());
  // Checked after the narrowing to float, because a double can be finite and still have no finite
  // float, such as 1e300.
  if (!std::isfinite(definition.exhaustion)) return fail("damage type exhaustion is not finite");
  // An absent member keeps the default, `Hurt`; a present one must be a string from the list.
  if (const nlohmann::json* effects = member(document, "effects")) {
    const std::string* text = effects->get_ptr<const std::string*>();
    if (text == nullptr) return fail("invalid damage effects");
    const auto found = std::ranges::find(kDamageEffects, *text);
    if (found == kDamageEffects.end()) return fail(fmt::format("unsupported damage effects {}", *text));
    // The position is the code: "drowning" is found at 2, which is `DamageEffects::Drowning`.
    definition.effects = static_cast<DamageEffects>(found - kDamageEffects.begin());
  }
  return definition;
}

DefinitionMap load_entries(const GameResources& resources, const std::set<ResourceId>& ids) {
  DefinitionMap entries;
  for (const ResourceId& id : ids) {
    const std::string path = fmt::format("data/{}/damage_type/{}.json", id.ns, id.path);
    // The lambda, called on the spot, brings a failed read, a missing file and a parse error into
    // one result. Each is stored under its id and the loop goes on to the next.
    entries.emplace(id, store_component([&]() -> Result<DamageTypeDefinition> {
                      const auto bytes = LOAM_TRY(resources.read_data(path));
                      if (!bytes) return fail(fmt::format("missing damage type {}", path));
                      return parse_definition(*bytes);
                    }()));
  }
  return entries;
}

// Fails in three ways: the text is no id, the registry has no entry for it, or the entry holds an
// error from loading. The definition is returned as a copy.
Result<DamageTypeDefinition> definition(const EnchantmentRegistry& registry, std::string_view damage_type) {
  const auto found = registry.damage_types.find(LOAM_TRY(ResourceId::parse(damage_type)));
  if (found == registry.damage_types.end()) return fail("damage type definition is unavailable");
  if (!found->second) return fail(found->second.error());
  return *found->second;
}

Result<bool> has_tag(const EnchantmentRegistry& registry, std::string_view tag, std::string_view damage_type) {
  const IdTextSet* members = LOAM_TRY(tested_tag(registry.damage_type_tags, LOAM_TRY(ResourceId::parse(tag))));
  // The tag text was parsed into an id, but the damage type is compared exactly as given, so it
  // has to be written the way the members are.
  return members->contains(damage_type);
}

}  // namespace damage_types

namespace fall_immunity {

Result<bool> tag_contains(const StoredComponent<IdTextSet>* tag, std::string_view entity_type) {
  // An unavailable tag is an error and not a "no". Null has to be ruled out first, since the next
  // check dereferences the pointer.
  if (tag == nullptr) return fail("entity fall immunity tag is unavailable");
  if (!*tag) return fail(fmt::format("invalid entity fall immunity tag: {}", tag->error()));
  return (*tag)->contains(entity_type);
}

}  // namespace fall_immunity

namespace enchantment_json {

// No component gives an empty list, so an enchantment without protection is not an error, while
// one malformed entry fails the whole component. An `effects` that is no object counts as having
// no component.
Result<std::vector<DamageProtectionEffect>> parse_damage_protection(const nlohmann::json& document) {
  std::vector<DamageProtectionEffect> result;
  const nlohmann::json* effects = member(document, "effects");
  const nlohmann::json* component = effects == nullptr ? nullptr : member(*effects, "voxelmoor:damage_protection");
  if (component == nullptr) return result;
  if (!component->is_array()) return fail("damage protection is not a list");
  result.reserve(component->size());
  for (const nlohmann::json& element : *component) result.push_back(LOAM_TRY(parse_protection_entry(element)));
  return result;
}

Result<std::vector<DamageImmunityEffect>> parse_damage_immunity(const nlohmann::json& document) {
  std::vector<DamageImmunityEffect> result;
  const nlohmann::json* effects = member(document, "effects");
  if (effects == nullptr) return result;
  // `member` would give null for a value that is no object, just as for an absent component, so
  // the kind is checked first to report it as an error.
  if (!effects->is_object()) return fail("enchantment effects are not an object");
  const nlohmann::json* component =
      LOAM_TRY(find_component(document, "damage_immunity", "duplicate damage immunity effect"));
  if (component == nullptr) return result;
  if (!component->is_array()) return fail("damage immunity is not a list");
  result.reserve(component->size());
  for (const nlohmann::json& element : *component) result.push_back(LOAM_TRY(parse_immunity_entry(element)));
  return result;
}

}  // namespace enchantment_json
}  // namespace loam
