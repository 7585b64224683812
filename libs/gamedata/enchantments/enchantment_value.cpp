/*
 * Turns the JSON effect lists of an enchantment into value effects, item damage effects and the
 * predicates that guard them, and tests those predicates against an item. Each component reader
 * first obtains a bounded list, then parses its elements in order, and the first failing element
 * fails the whole list. Value effects and predicates nest, so both parsers carry a depth that they
 * check on entry. Predicates only name a tag: collect_tag gathers the names, and matches later
 * looks them up in the tag sets its caller supplies.
 */
#include "gamedata/enchantments/enchantment_value.h"

#include <fmt/format.h>

#include "gamedata/documents/data_document.h"
#include "gamedata/enchantments/enchantment_json.h"

namespace loam {

namespace {

using data_document::member;

// Null means either that the member is absent or that it is not a string, since get_ptr yields
// null for another JSON type. The pointer refers into the given object and must not outlive it.
const std::string* string_member(const nlohmann::json& object, std::string_view name) {
  const nlohmann::json* value = member(object, name);
  return value == nullptr ? nullptr : value->get_ptr<const std::string*>();
}

Result<ItemDamagePredicate> parse_match_tool(const nlohmann::json& value) {
  // The two fields are the type already read by the caller and the predicate. Counting them
  // refuses an extra condition that would otherwise be silently ignored and make the match too
  // broad.
  if (value.size() != 2) return fail("unsupported tool predicate fields");
  const nlohmann::json* predicate = member(value, "predicate");
  if (predicate == nullptr || !predicate->is_object()) return fail("missing tool predicate");
  if (predicate->size() != 1) return fail("unsupported item predicate fields");
  const std::string* items = string_member(*predicate, "items");
  if (items == nullptr) return fail("unsupported item selector");
  ItemDamagePredicate result;
  // A leading # selects a tag and is cut off before the id is parsed. "#a:b" becomes the tag a:b,
  // while "a:b" is the single item a:b.
  if (items->starts_with('#')) {
    result.kind = ItemDamagePredicate::Kind::ItemTag;
    result.id = LOAM_TRY(ResourceId::parse(std::string_view(*items).substr(1)));
  } else {
    result.kind = ItemDamagePredicate::Kind::Item;
    result.id = LOAM_TRY(ResourceId::parse(*items));
  }
  return result;
}

Result<ItemDamageEffect> parse_item_damage_effect(const nlohmann::json& element) {
  if (!element.is_object()) return fail("item damage effect is not an object");
  const nlohmann::json* effect = member(element, "effect");
  if (effect == nullptr) return fail("missing item damage effect");
  const std::string* type_text = string_member(*effect, "type");
  if (type_text == nullptr) return fail("missing item damage effect type");
  const ResourceId type = LOAM_TRY(ResourceId::parse(*type_text));
  ItemDamageEffect result;
  // Removal by chance is handled here because ValueEffect has no such kind. The same path under
  // another namespace goes to ValueEffect::parse, which refuses the namespace.
  if (type.ns == kDefaultNamespace && type.path == "remove_binomial") {
    const nlohmann::json* chance = member(*effect, "chance");
    if (chance == nullptr) return fail("missing binomial chance");
    result.binomial_chance = LOAM_TRY(LevelBasedValue::parse(*chance, 0));
  } else {
    result.effect = LOAM_TRY(ValueEffect::parse(*effect, 0));
  }
  // A missing requirements member arrives as a null pointer, which the predicate parser turns into
  // one that always matches.
  result.requirements = LOAM_TRY(item_damage_predicate::parse(member(element, "requirements"), 0));
  return result;
}

Result<ValueEffect> parse_conditional_repair(const nlohmann::json& element) {
  if (!element.is_object()) return fail("conditional repair effect is not an object");
  // Requirements are refused even when null, because the result holds a bare effect with no place
  // for a condition. Dropping them would apply the effect unconditionally.
  if (element.contains("requirements")) return fail("conditional repair effects are not supported yet");
  const nlohmann::json* effect = member(element, "effect");
  if (effect == nullptr) return fail("repair effect is missing");
  return ValueEffect::parse(*effect, 0);
}

}  // namespace

// The depth counts all_of levels only. Level values inside an effect start their own count at
// zero, through read_field.
Result<ValueEffect> ValueEffect::parse(const nlohmann::json& value, std::uint32_t depth) {
  if (depth > kMaxDepth) return fail("repair effect nesting is too deep");
  if (!value.is_object()) return fail("repair effect is not an object");
  const std::string* type_text = string_member(value, "type");
  if (type_text == nullptr) return fail("repair effect type is missing");
  const ResourceId type = LOAM_TRY(ResourceId::parse(*type_text));
  if (type.ns != kDefaultNamespace) return fail("unknown repair effect namespace");
  ValueEffect effect;
  if (type.path == "add" || type.path == "set") {
    effect.kind = type.path == "add" ? Kind::Add : Kind::Set;
    effect.value = LOAM_TRY(level_value::read_field(value, "value"));
  } else if (type.path == "multiply") {
    effect.kind = Kind::Multiply;
    effect.value = LOAM_TRY(level_value::read_field(value, "factor"));
  } else if (type.path == "exponential") {
    effect.kind = Kind::Exponential;
    // An exponential effect keeps its base in the shared value field, where apply expects it.
    effect.value = LOAM_TRY(level_value::read_field(value, "base"));
    effect.exponent = LOAM_TRY(level_value::read_field(value, "exponent"));
  } else if (type.path == "all_of") {
    effect.kind = Kind::AllOf;
    const nlohmann::json* effects = member(value, "effects");
    if (effects == nullptr || !effects->is_array()) return fail("repair effects are not a list");
    // The size is checked before memory is reserved, so an oversized list costs no allocation. The
    // limit holds for each list separately, not for the whole tree.
    if (effects->size() > kMaxNested) return fail("too many nested repair effects");
    effect.effects.reserve(effects->size());
    for (const nlohmann::json& nested : *effects) effect.effects.push_back(LOAM_TRY(parse(nested, depth + 1)));
  } else {
    return fail(fmt::format("unsupported repair effect {}", type.path));
  }
  return effect;
}

Result<const IdTextSet*> tested_tag(const StoredTagSets& tags, const ResourceId& tag) {
  const auto found = tags.find(tag);
  return tested_tag(found == tags.end() ? nullptr : &found->second);
}

// There are two failures to tell apart: no entry at all, and an entry that stores the error text
// of its expansion. On success the pointer refers into the caller's entry, so that entry must
// outlive it.
Result<const IdTextSet*> tested_tag(const StoredComponent<IdTextSet>* found) {
  if (found == nullptr) return fail("damage type tag is missing");
  if (!*found) return fail(fmt::format("invalid damage type tag: {}", found->error()));
  return &**found;
}

namespace item_damage_predicate {

Result<ItemDamagePredicate> parse(const nlohmann::json* value, std::uint32_t depth) {
  // The outermost predicate has depth 0, so 32 inversions around a leaf still parse and a 33rd
  // fails.
  if (depth > kMaxDepth) return fail("item damage predicate is too deeply nested");
  if (value == nullptr || value->is_null()) return ItemDamagePredicate{};
  if (!value->is_object()) return fail("item damage predicate is not an object");
  const std::string* type_text = string_member(*value, "type");
  if (type_text == nullptr) return fail("missing predicate type");
  const ResourceId type = LOAM_TRY(ResourceId::parse(*type_text));
  if (type.ns != kDefaultNamespace) return fail("unsupported item damage predicate");
  if (type.path == "match_tool") return parse_match_tool(*value);
  if (type.path == "inverted") {
    if (value->size() != 2) return fail("unsupported inverted predicate fields");
    const nlohmann::json* term = member(*value, "term");
    if (term == nullptr) return fail("missing predicate term");
    ItemDamagePredicate result;
    result.kind = ItemDamagePredicate::Kind::Inverted;
    // This push upholds the rule that an inverted predicate has exactly one term. Both matches and
    // collect_tag take the front term without checking for an empty vector.
    result.term.push_back(LOAM_TRY(parse(term, depth + 1)));
    return result;
  }
  return fail(fmt::format("unsupported item damage predicate {}", type.path));
}

// A tag that is missing or failed to expand gives an error rather than false, so the caller can
// tell it from an item that is simply not a member.
Result<bool> matches(const ItemDamagePredicate& predicate, const ResourceId& item, const StoredTagSets& item_tags) {
  switch (predicate.kind) {
    case ItemDamagePredicate::Kind::Always: return true;
    case ItemDamagePredicate::Kind::Item: return item == predicate.id;
    case ItemDamagePredicate::Kind::ItemTag: {
      const IdTextSet* members = LOAM_TRY(tested_tag(item_tags, predicate.id));
      return members->contains(item.to_string());
    }
    // An error from the term is returned before the negation, so a broken tag under an inversion
    // does not count as a match.
    case ItemDamagePredicate::Kind::Inverted: return !LOAM_TRY(matches(predicate.term.front(), item, item_tags));
  }
  return false;
}

// Each inversion has one term, so the walk is a plain loop and adds at most one tag. Calls for
// several predicates can share one set, which drops repeats.
void collect_tag(const ItemDamagePredicate& predicate, std::set<ResourceId>& into) {
  const ItemDamagePredicate* node = &predicate;
  while (node->kind == ItemDamagePredicate::Kind::Inverted) node = &node->term.front();
  if (node->kind == ItemDamagePredicate::Kind::ItemTag) into.insert(node->id);
}

}  // namespace item_damage_predicate

namespace enchantment_json {

namespace {

// The duplicate message owns its text because a caller may format it from the component's name.
// The other two are views of literals.
struct ListMessages {
  std::string duplicate;
  std::string_view not_list;
  std::string_view too_many;
};

// The bounded list of one component; null when the document has none.
Result<const nlohmann::json*> component_list(const nlohmann::json& document, std::string_view path,
                                             const ListMessages& messages) {
  const nlohmann::json* effects = member(document, "effects");
  if (effects == nullptr) return nullptr;
  if (!effects->is_object()) return fail("enchantment effects are not an object");
  // The search starts from the whole document, not from the effects object checked above.
  const nlohmann::json* component = LOAM_TRY(find_component(document, path, messages.duplicate));
  if (component == nullptr) return nullptr;
  if (!component->is_array()) return fail(std::string(messages.not_list));
  if (component->size() > kMaxEffectsPerComponent) return fail(std::string(messages.too_many));
  return component;
}

}  // namespace

// An absent component gives nullopt and an empty list gives an empty vector. Callers must keep the
// two apart.
Result<std::optional<std::vector<ValueEffect>>> parse_repair_with_xp(const nlohmann::json& document) {
  const nlohmann::json* component = LOAM_TRY(component_list(
      document, "repair_with_xp",
      {"duplicate repair-with-XP effect", "repair-with-XP effects are not a list", "too many repair-with-XP effects"}));
  if (component == nullptr) return std::nullopt;
  std::vector<ValueEffect> result;
  result.reserve(component->size());
  for (const nlohmann::json& element : *component) result.push_back(LOAM_TRY(parse_conditional_repair(element)));
  return result;
}

// Unlike parse_repair_with_xp, an absent component and an empty list both give an empty vector
// here.
Result<std::vector<ItemDamageEffect>> parse_effect_map(const nlohmann::json& document, std::string_view path) {
  const nlohmann::json* component =
      LOAM_TRY(component_list(document, path,
                              {fmt::format("duplicate {} effect", path), "item damage effects are not a list",
                               "too many item damage effects"}));
  if (component == nullptr) return std::vector<ItemDamageEffect>{};
  std::vector<ItemDamageEffect> result;
  result.reserve(component->size());
  for (const nlohmann::json& element : *component) result.push_back(LOAM_TRY(parse_item_damage_effect(element)));
  return result;
}

}  // namespace enchantment_json
}  // namespace loam
