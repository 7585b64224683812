/*
 * Reads loot tables from JSON into a tree: LootTable::parse goes down through pools, entries,
 * modifiers and conditions, each level calling the parser of the next. Malformed input ends the
 * whole parse with a failure that passes up through LOAM_TRY, while many well-formed but unknown
 * constructs stay in the tree marked unsupported, with a short text. One PredicateReferences
 * object is created per table and passed by reference through the tree, so cycle detection and the
 * limit on predicate files span the entire table. Lists, nesting and rolls are bounded by the
 * constants in the loot namespace, since the tables come from data packs.
 */
#include "gamedata/loot/loot.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/saturating.h"
#include "gamedata/documents/data_document.h"
#include "gamedata/tags/tags.h"

namespace loam {

using data_document::member;
using nlohmann::json;

namespace {

// Compared with ResourceId::to_string(), so entries must be written in full with their namespace.
// The array size is explicit: an extra entry without raising it does not compile, and a size
// larger than the list leaves empty entries at the end.
constexpr std::array<std::string_view, 9> kCopyableComponents = {
    "voxelmoor:lore",           "voxelmoor:rarity",          "voxelmoor:damage",
    "voxelmoor:item_name",      "voxelmoor:custom_name",     "voxelmoor:custom_data",
    "voxelmoor:max_stack_size", "voxelmoor:tooltip_display", "voxelmoor:banner_patterns",
};

// The value must already be known to be a string, because get_ref throws on another JSON type
// instead of returning a failure.
Result<ResourceId> parse_id(const json& text) { return ResourceId::parse(text.get_ref<const std::string&>()); }

// A non-negative JSON integer below 2^32.
std::optional<std::uint32_t> as_u32(const json& value) {
  // The JSON library stores 3 as unsigned, -3 as signed and 3.0 as floating point, so the last two
  // give nullopt here even though 3.0 is a whole number.
  if (!value.is_number_unsigned()) return std::nullopt;
  const auto number = value.get<std::uint64_t>();
  if (number > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(number);
}

// A JSON integer in the signed 32-bit range; `missing` when it is no integer, the range error otherwise.
Result<std::int32_t> i32_member(const json& object, std::string_view name, std::string_view missing) {
  const json* value = member(object, name);
  // A missing member and a member of the wrong type both end up as an empty number, so both are
  // reported with the caller's `missing` text.
  const std::optional<std::int64_t> number = value ? data_document::as_i64(*value) : std::nullopt;
  if (!number) {
    // An integer beyond the signed 64-bit range is too large, not missing.
    if (value && value->is_number_unsigned()) return fail(std::string(data_document::kTooLarge));
    return fail(std::string(missing));
  }
  return data_document::narrow<std::int32_t>(*number);
}

std::optional<float> finite_float(const json& value) {
  if (!value.is_number()) return std::nullopt;
  // Finiteness is tested after narrowing because a value such as 1e39 is finite as a double but
  // too large for a float.
  const auto number = static_cast<float>(value.get<double>());
  if (!std::isfinite(number)) return std::nullopt;
  return number;
}

// Returned as a success, not a failure: the table around it goes on loading and the condition
// carries the reason in its text.
LootCondition unsupported_condition(std::string text) {
  LootCondition condition;
  condition.kind = LootCondition::Kind::unsupported;
  condition.text = std::move(text);
  return condition;
}

// A value that is not an array stands for a list of that one value.
std::vector<const json*> one_or_many(const json& value) {
  // The pointers refer into `value`, which must outlive the returned list. An empty array gives an
  // empty list, while a JSON null counts as one item, so callers still check the type of each
  // element.
  std::vector<const json*> items;
  if (value.is_array()) {
    for (const json& item : value) items.push_back(&item);
  } else {
    items.push_back(&value);
  }
  return items;
}

Result<std::uint32_t> parse_enchantment_level(const json& value) {
  const std::optional<std::uint32_t> level = as_u32(value);
  if (!level) return fail("invalid enchantment level");
  return *level;
}

// Malformed or unknown level bounds fail here, unlike unknown keys of the element itself, which
// ToolPredicate::parse only marks as unsupported before calling this.
Result<EnchantmentPredicate> parse_enchantment_predicate(const json& element, const GameResources& resources) {
  EnchantmentPredicate predicate;
  if (const json* selectors = member(element, "enchantments")) {
    // An empty selector list still produces a set, which is not the same as leaving `enchantments`
    // unset when the key is absent.
    std::set<ResourceId> ids;
    for (const json* selector : one_or_many(*selectors)) {
      if (!selector->is_string()) return fail("invalid enchantment selector");
      const auto& text = selector->get_ref<const std::string&>();
      if (text.starts_with('#')) {
        const ResourceId tag = LOAM_TRY(ResourceId::parse(std::string_view(text).substr(1)));
        // Tags are expanded while parsing, so the predicate holds plain ids only and no longer
        // needs the resources. An id named both directly and through a tag is kept once, because
        // the target is a set.
        const IdTextSet expanded = LOAM_TRY(tags::expand_registry_tag(resources, "enchantment", tag));
        for (const std::string& id : expanded) ids.insert(LOAM_TRY(ResourceId::parse(id)));
      } else {
        ids.insert(LOAM_TRY(ResourceId::parse(text)));
      }
    }
    predicate.enchantments = std::move(ids);
  }
  if (const json* levels = member(element, "levels")) {
    if (levels->is_number()) {
      const std::uint32_t level = LOAM_TRY(parse_enchantment_level(*levels));
      // A plain number means exactly that level: 3 gives a minimum and a maximum of 3. In the
      // object form a bound that is left out stays unset.
      predicate.min_level = level;
      predicate.max_level = level;
    } else if (levels->is_object()) {
      for (const auto& [key, bound] : levels->items()) {
        if (key != "min" && key != "max") return fail("unknown enchantment level bound");
      }
      if (const json* min = member(*levels, "min")) predicate.min_level = LOAM_TRY(parse_enchantment_level(*min));
      if (const json* max = member(*levels, "max")) predicate.max_level = LOAM_TRY(parse_enchantment_level(*max));
    } else {
      return fail("invalid enchantment level bounds");
    }
  }
  return predicate;
}

// Loads the condition that a string refers to and parses it as if it stood in place of the string.
// The `open` set holds only the files on the current path, so the same file may be used twice side
// by side, but not from within itself.
Result<LootCondition> parse_predicate_file(const json& value, const GameResources& resources,
                                           PredicateReferences& in_progress, std::uint32_t depth) {
  const ResourceId id = LOAM_TRY(parse_id(value));
  if (in_progress.open.contains(id)) return fail("cyclic loot predicate reference");
  if (in_progress.reads >= loot::kMaxPredicateReads) return fail("too many loot predicate references");
  // The count is never lowered, so a file reached by two routes counts twice. It rises before the
  // read, which means that a missing file uses up a read too; the reference after the 4096th
  // fails.
  ++in_progress.reads;
  const std::string path = fmt::format("data/{}/predicate/{}.json", id.ns, id.path);
  const std::optional<Bytes> bytes = LOAM_TRY(resources.read_data(path));
  if (!bytes) return fail(fmt::format("missing predicate {}", path));
  const json document = LOAM_TRY(data_document::parse(*bytes));
  in_progress.open.insert(id);
  // The result is kept in a variable rather than unwrapped with LOAM_TRY, because an early return
  // would skip the erase below and leave the id marked as open. Passing depth + 1 makes a chain of
  // files count towards the same nesting limit as inline conditions.
  Result<LootCondition> condition = LootCondition::parse(document, resources, in_progress, depth + 1);
  in_progress.open.erase(id);
  return condition;
}

// Three outcomes are possible: a failure for malformed input, an unsupported condition for forms
// that are not handled, such as block tags or unknown fields, and a match_block condition. The
// unknown-field check runs first, so it decides even when `blocks` is missing.
Result<LootCondition> parse_match_block(const json& value) {
  for (const auto& [key, field] : value.items()) {
    if (key != "type" && key != "blocks" && key != "state") return unsupported_condition("unknown match_block field");
  }
  const json* blocks = member(value, "blocks");
  if (!blocks) return fail("block predicate has no blocks");
  const std::vector<const json*> selectors = one_or_many(*blocks);
  if (selectors.empty() || selectors.size() > loot::kMaxListLength) {
    return unsupported_condition("unsupported block selector");
  }
  // All selectors are checked before any is parsed, so that a list mixing ids and tags becomes
  // unsupported as a whole instead of matching on the ids alone.
  for (const json* selector : selectors) {
    if (!selector->is_string() || selector->get_ref<const std::string&>().starts_with('#')) {
      return unsupported_condition("unsupported block selector");
    }
  }
  LootCondition condition;
  condition.kind = LootCondition::Kind::match_block;
  for (const json* selector : selectors) condition.blocks.push_back(LOAM_TRY(parse_id(*selector)));
  if (const json* state = member(value, "state")) {
    if (!state->is_object()) return fail("invalid block state predicate");
    for (const auto& [property, wanted] : state->items()) {
      // Only plain string values are handled; one property with a range object, a number or a
      // boolean makes the whole condition unsupported.
      if (!wanted.is_string()) return unsupported_condition("unsupported block property predicate");
      condition.state.emplace(property, wanted.get<std::string>());
    }
  }
  return condition;
}

Result<LootCondition> parse_table_bonus(const json& value) {
  LootCondition condition;
  condition.kind = LootCondition::Kind::table_bonus;
  const json* enchantment = member(value, "enchantment");
  if (!enchantment || !enchantment->is_string()) return fail("table bonus has no enchantment");
  condition.enchantment = LOAM_TRY(parse_id(*enchantment));
  const json* chances = member(value, "chances");
  if (!chances || !chances->is_array()) return fail("table bonus has no chances");
  // Guarantees at least one chance in every parsed table_bonus condition, so `chances` is never
  // empty for that kind.
  if (chances->empty() || chances->size() > loot::kMaxListLength) return fail("invalid table bonus chances");
  for (const json& chance : *chances) {
    if (!chance.is_number()) return fail("invalid table bonus chance");
    condition.chances.push_back(static_cast<float>(chance.get<double>()));
  }
  return condition;
}

// Takes the modifier by value with its condition already filled in and returns it completed; a
// constant count and a uniform range lead to different kinds.
Result<LootModifier> parse_set_count(const json& value, LootModifier modifier) {
  // Called only once the count is known to be usable, so a bad `add` flag does not turn an
  // unsupported count into a failure of the table.
  auto read_add = [&]() -> Result<void> {
    if (const json* add = member(value, "add")) {
      if (!add->is_boolean()) return fail("invalid set_count add flag");
      modifier.add = add->get<bool>();
    }
    return {};
  };
  const json* count = member(value, "count");
  // A constant of 1024 is taken here, but 1025 or -1 is not and goes on to the checks below, which
  // accept only a uniform range.
  if (const std::optional<std::uint32_t> constant = count ? as_u32(*count) : std::nullopt;
      constant && *constant <= loot::kMaxConstantCount) {
    LOAM_TRY(read_add());
    modifier.kind = LootModifier::Kind::set_count;
    modifier.count = *constant;
    return modifier;
  }
  if (!count) return fail("missing set_count value");
  const json* type = member(*count, "type");
  if (!type || !type->is_string() || type->get_ref<const std::string&>() != "voxelmoor:uniform") {
    modifier.kind = LootModifier::Kind::unsupported;
    modifier.text = "non-constant set_count";
    return modifier;
  }
  modifier.min = LOAM_TRY(i32_member(*count, "min", "invalid uniform minimum"));
  modifier.max = LOAM_TRY(i32_member(*count, "max", "invalid uniform maximum"));
  LOAM_TRY(read_add());
  modifier.kind = LootModifier::Kind::set_count_uniform;
  return modifier;
}

// The enchantment is read before the formula, so a missing one fails the table even when the
// formula would be unsupported. Known formulas fail on missing parameters; an unknown formula only
// marks the modifier.
Result<LootModifier> parse_apply_bonus(const json& value, LootModifier modifier) {
  const json* enchantment = member(value, "enchantment");
  if (!enchantment || !enchantment->is_string()) return fail("missing bonus enchantment");
  modifier.enchantment = LOAM_TRY(parse_id(*enchantment));
  const json* formula = member(value, "formula");
  // The view points into the JSON value, so nothing is copied. A missing or non-string formula
  // matches none of the names below and ends in the unsupported branch.
  const std::string_view text =
      formula && formula->is_string() ? std::string_view(formula->get_ref<const std::string&>()) : std::string_view();
  const json* parameters = member(value, "parameters");
  if (text == "voxelmoor:ore_drops") {
    modifier.kind = LootModifier::Kind::ore_drops;
  } else if (text == "voxelmoor:uniform_bonus_count") {
    modifier.kind = LootModifier::Kind::uniform_bonus_count;
    if (!parameters || !parameters->is_object()) return fail("missing bonus multiplier");
    modifier.bonus_multiplier = LOAM_TRY(i32_member(*parameters, "bonusMultiplier", "missing bonus multiplier"));
  } else if (text == "voxelmoor:binomial_with_bonus_count") {
    modifier.kind = LootModifier::Kind::binomial_with_bonus_count;
    if (!parameters || !parameters->is_object()) return fail("missing binomial bonus parameters");
    modifier.extra = LOAM_TRY(i32_member(*parameters, "extra", "missing binomial bonus rounds"));
    const json* probability = member(*parameters, "probability");
    if (!probability || !probability->is_number()) return fail("missing binomial bonus probability");
    const std::optional<float> finite = finite_float(*probability);
    if (!finite) return fail("invalid binomial bonus probability");
    modifier.probability = *finite;
  } else {
    modifier.kind = LootModifier::Kind::unsupported;
    modifier.text = "unsupported apply_bonus formula";
  }
  return modifier;
}

// Returns no failure of its own: an error from the component filter becomes part of the
// unsupported text, so one unknown component id does not reject the whole table.
LootModifier parse_copy_components(const json& value, LootModifier modifier) {
  const json* source = member(value, "source");
  bool known = source && source->is_string() && source->get_ref<const std::string&>() == "block_entity";
  for (const auto& [key, field] : value.items()) {
    if (key != "type" && key != "source" && key != "include" && key != "exclude" && key != "condition") known = false;
  }
  // Set ahead of the checks so that both early returns with a text leave the modifier unsupported;
  // the two successful paths overwrite it.
  modifier.kind = LootModifier::Kind::unsupported;
  if (!known) {
    modifier.text = "unsupported copy_components";
    return modifier;
  }
  const json* include = member(value, "include");
  // Exactly one included id, the custom name, with no exclude list gets its own kind. Adding a
  // second id or an exclude list sends the same modifier through the general filter instead.
  if (!member(value, "exclude") && include && include->is_array() && include->size() == 1 &&
      (*include)[0].is_string() && (*include)[0].get_ref<const std::string&>() == "voxelmoor:custom_name") {
    modifier.kind = LootModifier::Kind::copy_custom_name;
    return modifier;
  }
  Result<ComponentFilter> filter = ComponentFilter::parse(value);
  if (!filter) {
    modifier.text = "unsupported copy_components: " + filter.error().to_string();
    return modifier;
  }
  modifier.kind = LootModifier::Kind::copy_components;
  modifier.filter = std::move(*filter);
  return modifier;
}

Result<LootModifier> parse_modifier(const json& value, const GameResources& resources,
                                    PredicateReferences& in_progress) {
  LootModifier modifier;
  if (const json* condition = member(value, "condition")) {
    // Condition depth starts again at 0 for each modifier, whatever the depth of the entry that
    // holds it, while the shared predicate count carries on. Reading the condition first means
    // that a malformed one fails even for a modifier type that is not known.
    modifier.condition = LOAM_TRY(LootCondition::parse(*condition, resources, in_progress, 0));
  }
  const json* type = member(value, "type");
  if (!type || !type->is_string()) return fail("loot modifier has no type");
  const auto& text = type->get_ref<const std::string&>();
  if (text == "voxelmoor:set_count") return parse_set_count(value, std::move(modifier));
  if (text == "voxelmoor:apply_bonus") return parse_apply_bonus(value, std::move(modifier));
  if (text == "voxelmoor:explosion_decay") {
    modifier.kind = LootModifier::Kind::explosion_decay;
    return modifier;
  }
  if (text == "voxelmoor:copy_components") return parse_copy_components(value, std::move(modifier));
  modifier.kind = LootModifier::Kind::unsupported;
  modifier.text = text;
  return modifier;
}

// A JSON integer in the signed 64-bit range that must also fit 32 bits.
Result<std::int32_t> loot_number(const json& value, std::string_view invalid, std::string_view out_of_range) {
  const std::optional<std::int64_t> number = data_document::as_i64(value);
  if (!number) return fail(std::string(invalid));
  // Checked before the cast so that the value is never cut: 2147483648 gives the out-of-range
  // text, while a fraction or a string was already refused as invalid above.
  if (*number < std::numeric_limits<std::int32_t>::min() || *number > std::numeric_limits<std::int32_t>::max()) {
    return fail(std::string(out_of_range));
  }
  return static_cast<std::int32_t>(*number);
}

}  // namespace

// Malformed parts fail, while parts that are not understood set `unsupported_field` and parsing
// continues. That field holds one text, so a later find replaces an earlier one; what matters is
// whether it is set.
Result<ToolPredicate> ToolPredicate::parse(const json* value, const GameResources& resources) {
  ToolPredicate predicate;
  if (!value) return predicate;
  if (!value->is_object()) return fail("tool predicate must be an object");
  for (const auto& [key, field] : value->items()) {
    if (key != "items" && key != "count" && key != "predicates") predicate.unsupported_field = key;
  }
  if (const json* items = member(*value, "items")) {
    std::vector<ResourceId> ids;
    for (const json* item : one_or_many(*items)) {
      if (!item->is_string()) return fail("invalid tool item");
      // Item tags are not resolved here; the predicate is then not evaluated.
      if (item->get_ref<const std::string&>().starts_with('#')) {
        predicate.unsupported_field = "item tag";
        continue;
      }
      ids.push_back(LOAM_TRY(parse_id(*item)));
    }
    // Stored even if tags were skipped, so the list may be incomplete or empty.
    // `unsupported_field` is then set and has to be looked at before the items are relied on.
    predicate.items = std::move(ids);
  }
  if (const json* count = member(*value, "count")) {
    if (const std::optional<std::uint32_t> exact = as_u32(*count)) {
      predicate.count_min = exact;
      predicate.count_max = exact;
    } else if (count->is_object()) {
      for (const auto& [key, field] : count->items()) {
        if (key != "min" && key != "max") predicate.unsupported_field = "count predicate";
      }
      if (const json* min = member(*count, "min")) {
        predicate.count_min = as_u32(*min);
        // as_u32 gives nullopt for a bad number, and an unset minimum means no limit; without this
        // check a bound such as -1 would silently vanish.
        if (!predicate.count_min) return fail("invalid minimum tool count");
      }
      if (const json* max = member(*count, "max")) {
        predicate.count_max = as_u32(*max);
        if (!predicate.count_max) return fail("invalid maximum tool count");
      }
    } else {
      predicate.unsupported_field = "count predicate";
    }
  }
  if (const json* predicates = member(*value, "predicates")) {
    if (!predicates->is_object()) return fail("tool predicates must be an object");
    for (const auto& [key, field] : predicates->items()) {
      if (key != "voxelmoor:enchantments") {
        predicate.unsupported_field = key;
        continue;
      }
      if (!field.is_array()) return fail("enchantment predicate must be an array");
      for (const json& element : field) {
        if (!element.is_object()) return fail("enchantment predicate is not an object");
        for (const auto& [element_key, part] : element.items()) {
          if (element_key != "enchantments" && element_key != "levels") {
            predicate.unsupported_field = "enchantment predicate field";
          }
        }
        // Parsed even when an unknown key was just marked, so malformed levels or selectors still
        // fail the table.
        predicate.enchantments.push_back(LOAM_TRY(parse_enchantment_predicate(element, resources)));
      }
    }
  }
  return predicate;
}

Result<LootCondition> LootCondition::parse(const json& value, const GameResources& resources,
                                           PredicateReferences& in_progress, std::uint32_t depth) {
  // The limit covers inline terms and predicate files together. Depth 31 is still accepted and 32
  // fails, which bounds the recursion of this function.
  if (depth > loot::kMaxConditionDepth) return fail("loot predicate nesting is too deep");
  if (value.is_string()) return parse_predicate_file(value, resources, in_progress, depth);
  const json* type = member(value, "type");
  if (!type || !type->is_string()) return fail("loot condition has no type");
  const auto& text = type->get_ref<const std::string&>();
  LootCondition condition;
  if (text == "voxelmoor:all_of" || text == "voxelmoor:any_of") {
    condition.kind = text == "voxelmoor:all_of" ? Kind::all_of : Kind::any_of;
    const json* terms = member(value, "terms");
    if (!terms || !terms->is_array()) return fail("condition has no terms");
    if (terms->size() > loot::kMaxListLength) return fail("too many predicate terms");
    // The list length is checked before this loop, but it bounds only one level; the depth limit
    // is what stops terms nested within terms.
    for (const json& term : *terms) condition.terms.push_back(LOAM_TRY(parse(term, resources, in_progress, depth + 1)));
  } else if (text == "voxelmoor:inverted") {
    condition.kind = Kind::inverted;
    const json* term = member(value, "term");
    if (!term) return fail("inverted condition has no term");
    condition.terms.push_back(LOAM_TRY(parse(*term, resources, in_progress, depth + 1)));
  } else if (text == "voxelmoor:match_tool") {
    condition.kind = Kind::match_tool;
    // A predicate that is not fully understood still gives a match_tool condition; the mark stays
    // inside `tool_predicate` and not in the kind.
    condition.tool_predicate = LOAM_TRY(ToolPredicate::parse(member(value, "predicate"), resources));
  } else if (text == "voxelmoor:table_bonus") {
    return parse_table_bonus(value);
  } else if (text == "voxelmoor:match_block") {
    return parse_match_block(value);
  } else if (text == "voxelmoor:random_chance") {
    const json* chance = member(value, "chance");
    const std::optional<float> finite = chance ? finite_float(*chance) : std::nullopt;
    // A chance given as an object or other non-number is well-formed but not evaluated, so it
    // becomes unsupported instead of failing the table.
    if (!finite) return unsupported_condition("unsupported random chance provider");
    condition.kind = Kind::random_chance;
    condition.chance = *finite;
  } else if (text == "voxelmoor:entity_properties") {
    const json* entity = member(value, "entity");
    const json* predicate = member(value, "predicate");
    // Only the entity "this" with an empty predicate object is accepted, so the resulting
    // condition needs no stored details. Comparing the JSON value directly also covers an `entity`
    // that is not a string.
    if (!entity || *entity != "this" || !predicate || !predicate->is_object() || !predicate->empty()) {
      return unsupported_condition(text);
    }
    condition.kind = Kind::entity_properties;
  } else if (text == "voxelmoor:survives_explosion") {
    condition.kind = Kind::survives_explosion;
  } else {
    return unsupported_condition(text);
  }
  return condition;
}

Result<ComponentFilter> ComponentFilter::parse(const json& value) {
  // Keeps an absent list apart from an empty one: absent gives nullopt, while [] gives an empty
  // set, which as `include` lets nothing through in allows(). One id outside kCopyableComponents
  // fails the whole filter.
  auto read = [&](std::string_view name) -> Result<std::optional<std::set<ResourceId>>> {
    const json* list = member(value, name);
    if (!list) return std::nullopt;
    if (!list->is_array()) return fail("component filter must be a list");
    std::set<ResourceId> ids;
    for (const json& element : *list) {
      if (!element.is_string()) return fail("component ID is not a string");
      ResourceId id = LOAM_TRY(parse_id(element));
      if (std::ranges::find(kCopyableComponents, id.to_string()) == kCopyableComponents.end()) {
        return fail("component ID is not yet verified");
      }
      ids.insert(std::move(id));
    }
    return ids;
  };
  ComponentFilter filter;
  filter.include = LOAM_TRY(read("include"));
  filter.exclude = LOAM_TRY(read("exclude"));
  return filter;
}

bool ComponentFilter::allows(const ResourceId& component_id) const {
  // Exclusion wins: an id named in both lists is refused. With neither list set, every component
  // is allowed.
  return (!include || include->contains(component_id)) && (!exclude || !exclude->contains(component_id));
}

// Keeps the modifiers in document order. The length limit applies to arrays only, since any other
// value counts as a single modifier.
Result<std::vector<LootModifier>> LootModifier::parse_list(const json* value, const GameResources& resources,
                                                           PredicateReferences& in_progress) {
  std::vector<LootModifier> modifiers;
  if (!value) return modifiers;
  if (value->is_array() && value->size() > loot::kMaxListLength) return fail("too many loot modifiers");
  for (const json* element : one_or_many(*value)) {
    modifiers.push_back(LOAM_TRY(parse_modifier(*element, resources, in_progress)));
  }
  return modifiers;
}

Result<LootEntry> LootEntry::parse(const json& value, const GameResources& resources, PredicateReferences& in_progress,
                                   std::uint32_t depth) {
  if (depth > loot::kMaxEntryDepth) return fail("loot entry nesting is too deep");
  LootEntry entry;
  if (const json* condition = member(value, "condition")) {
    entry.condition = LOAM_TRY(LootCondition::parse(*condition, resources, in_progress, 0));
  }
  const json* type = member(value, "type");
  if (!type || !type->is_string()) return fail("loot entry has no type");
  const auto& text = type->get_ref<const std::string&>();
  if (text == "voxelmoor:alternatives") {
    entry.kind = Kind::alternatives;
    const json* children = member(value, "children");
    if (!children || !children->is_array()) return fail("alternatives have no children");
    if (children->size() > loot::kMaxListLength) return fail("too many loot alternatives");
    for (const json& child : *children) {
      // Children nest through `depth`, which is separate from condition depth: an entry at depth
      // 31 may still hold a condition that starts at 0.
      entry.children.push_back(LOAM_TRY(parse(child, resources, in_progress, depth + 1)));
    }
  } else if (text == "voxelmoor:empty") {
    entry.kind = Kind::empty;
  } else if (text == "voxelmoor:item") {
    entry.kind = Kind::item;
    const json* name = member(value, "name");
    if (!name || !name->is_string()) return fail("item loot entry has no name");
    entry.name = LOAM_TRY(parse_id(*name));
  } else {
    entry.kind = Kind::unsupported;
    // An unknown type does not end the parse; the weight, quality and modifiers below are still
    // read and can still fail.
    entry.text = text;
  }
  if (const json* weight = member(value, "weight")) {
    const std::int32_t written = LOAM_TRY(loot_number(*weight, "invalid loot weight", "loot weight out of range"));
    // The game keeps weights as floats; above 2^24 they lose their low bits.
    const auto effective = saturating_cast<std::int32_t>(static_cast<float>(written));
    // Zero and negative weights are both stored as 0, and an entry without the key keeps the
    // default of 1.
    entry.weight = effective > 0 ? static_cast<std::uint32_t>(effective) : 0;
  }
  if (const json* quality = member(value, "quality")) {
    // Only validated: LootEntry has no field for the quality, so a valid value is accepted and
    // dropped.
    LOAM_TRY(loot_number(*quality, "invalid loot quality", "loot quality out of range"));
  }
  entry.modifiers = LOAM_TRY(LootModifier::parse_list(member(value, "modifier"), resources, in_progress));
  return entry;
}

// A missing type is accepted, as is a missing pool list, which gives a table without pools. Any
// failure below discards the whole table, so callers never see a partly filled one.
Result<LootTable> LootTable::parse(const json& value, const GameResources& resources, std::string_view expected_type) {
  if (const json* type = member(value, "type")) {
    if (!type->is_string() || type->get_ref<const std::string&>() != expected_type) {
      return fail("loot table has an unsupported context");
    }
  }
  // Must be shared by all pools and modifiers of this table; a new one for each pool would
  // multiply the number of predicate files that one table can read.
  PredicateReferences in_progress;
  LootTable table;
  if (const json* pools = member(value, "pools")) {
    if (!pools->is_array()) return fail("invalid loot pools");
    if (pools->size() > loot::kMaxListLength) return fail("too many loot pools");
    for (const json& source : *pools) {
      LootPool pool;
      const json* rolls = member(source, "rolls");
      // Only a non-negative integer passes, so 1.0 and a range object are both refused. Unlike an
      // unknown modifier, this fails the table, because LootPool can hold only a fixed number of
      // rolls.
      if (!rolls || !rolls->is_number_unsigned()) return fail("non-constant loot rolls are unsupported");
      // Compared as 64 bits before the narrowing below; a value such as 2^32 + 1 would otherwise
      // shrink to 1 and pass.
      if (rolls->get<std::uint64_t>() > loot::kMaxRolls) return fail("too many loot rolls");
      pool.rolls = static_cast<std::uint32_t>(rolls->get<std::uint64_t>());
      if (const json* bonus = member(source, "bonus_rolls")) {
        // An explicit zero, written as 0 or 0.0, changes nothing and is accepted; any other value
        // is refused because the pool has nowhere to keep it.
        if (!bonus->is_number() || bonus->get<double>() != 0.0) return fail("bonus loot rolls are unsupported");
      }
      const json* entries = member(source, "entries");
      if (!entries || !entries->is_array()) return fail("loot pool has no entries");
      if (entries->size() > loot::kMaxListLength) return fail("too many loot entries");
      if (const json* condition = member(source, "condition")) {
        pool.condition = LOAM_TRY(LootCondition::parse(*condition, resources, in_progress, 0));
      }
      for (const json& entry : *entries)
        pool.entries.push_back(LOAM_TRY(LootEntry::parse(entry, resources, in_progress, 0)));
      pool.modifiers = LOAM_TRY(LootModifier::parse_list(member(source, "modifier"), resources, in_progress));
      table.pools.push_back(std::move(pool));
    }
  }
  // Stored apart from the pool and entry modifiers, so the three levels stay separate in the tree
  // and none is merged into another while parsing.
  table.modifiers = LOAM_TRY(LootModifier::parse_list(member(value, "modifier"), resources, in_progress));
  if (const json* sequence = member(value, "random_sequence")) {
    if (!sequence->is_string()) return fail("invalid loot random sequence");
    table.random_sequence = LOAM_TRY(parse_id(*sequence));
  }
  return table;
}

}  // namespace loam
