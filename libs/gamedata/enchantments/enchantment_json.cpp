/*
 * Reads one enchantment's JSON along two independent routes. parse_definition gathers slot groups,
 * flags and the attribute effects whose attribute is supported, while parse_attributes gathers
 * slot groups and attribute effects without that filter. Both accept slot texts through
 * EquipmentSlotGroup::parse, and EquipmentSlotGroup::matches gives those same texts their meaning
 * when a slot is tested. The first error ends a read, so a caller gets a whole struct or a
 * message. No state is kept between calls.
 */
#include "gamedata/enchantments/enchantment_json.h"

#include <fmt/format.h>

#include <algorithm>

#include "gamedata/documents/data_document.h"

namespace loam {

namespace {

using data_document::member;

// "any", "hand" and "armor" span several slots and have their own branches in
// EquipmentSlotGroup::matches. The other eight stand for one slot and must be spelt as slot_name
// spells it, or they would pass parsing and match nothing.
constexpr std::array<std::string_view, 11> kSlotGroups = {"any",   "hand", "mainhand", "offhand", "armor", "head",
                                                          "chest", "legs", "feet",     "body",    "saddle"};

// Attributes of other names are skipped unread, so a pack may carry effects this game has no use for.
constexpr std::array<std::string_view, 14> kSupportedAttributes = {"armor",
                                                                   "armor_toughness",
                                                                   "block_break_speed",
                                                                   "bounciness",
                                                                   "fall_damage_multiplier",
                                                                   "gravity",
                                                                   "jump_strength",
                                                                   "mining_efficiency",
                                                                   "movement_efficiency",
                                                                   "movement_speed",
                                                                   "oxygen_bonus",
                                                                   "safe_fall_distance",
                                                                   "submerged_mining_speed",
                                                                   "water_movement_efficiency"};

// A missing list is an error, but an empty one passes and gives no groups. The text is stored
// rather than a resolved slot, because matches works on the text.
Result<std::vector<std::string>> parse_slots(const nlohmann::json& document) {
  const nlohmann::json* slots = member(document, "slots");
  if (slots == nullptr || !slots->is_array()) return fail("enchantment has no slot list");
  std::vector<std::string> groups;
  groups.reserve(slots->size());
  for (const nlohmann::json& slot : *slots) {
    // get_ptr gives null for a value that is not a string, where get<std::string>() would throw.
    const std::string* text = slot.get_ptr<const std::string*>();
    if (text == nullptr) return fail("enchantment slot is not a string");
    if (!EquipmentSlotGroup::parse(*text)) return fail(fmt::format("unknown equipment slot group {}", *text));
    groups.push_back(*text);
  }
  return groups;
}

// An absent member and one of the wrong type both give the `missing` message. Text that is present
// but does not parse gives the error of ResourceId::parse instead.
Result<ResourceId> string_id(const nlohmann::json& element, std::string_view name, std::string_view missing) {
  const nlohmann::json* value = member(element, name);
  const std::string* text = value == nullptr ? nullptr : value->get_ptr<const std::string*>();
  if (text == nullptr) return fail(std::string(missing));
  return ResourceId::parse(*text);
}

// None for an attribute this game does not support.
Result<std::optional<AttributeEffect>> parse_attribute_effect(const nlohmann::json& element) {
  ResourceId attribute = LOAM_TRY(string_id(element, "attribute", "enchantment attribute is missing"));
  // Tested before the other members are read, so an entry for an unsupported attribute may lack
  // its id, operation or amount without failing the document. Its attribute id must still parse.
  // Namespace and path both have to match: "armor" in another namespace is skipped.
  if (attribute.ns != kDefaultNamespace ||
      std::ranges::find(kSupportedAttributes, attribute.path) == kSupportedAttributes.end()) {
    return std::nullopt;
  }
  AttributeEffect effect;
  effect.attribute = std::move(attribute);
  effect.id = LOAM_TRY(string_id(element, "id", "attribute effect id is missing"));
  const nlohmann::json* operation = member(element, "operation");
  if (operation == nullptr || !operation->is_string()) return fail("attribute operation is missing");
  effect.operation = LOAM_TRY(attribute_ops::parse(operation->get_ref<const std::string&>()));
  const nlohmann::json* amount = member(element, "amount");
  if (amount == nullptr) return fail("attribute amount is missing");
  effect.amount = LOAM_TRY(LevelBasedValue::parse(*amount, 0));
  return effect;
}

// The tooltip's own reader, with its own messages: it is not held to the definition's checks.
Result<std::vector<std::string>> tooltip_slots(const nlohmann::json& document) {
  const nlohmann::json* slots = member(document, "slots");
  if (slots == nullptr || !slots->is_array()) return fail("enchantment has no slot list");
  std::vector<std::string> groups;
  groups.reserve(slots->size());
  for (const nlohmann::json& slot : *slots) {
    const std::string* text = slot.get_ptr<const std::string*>();
    if (text == nullptr) return fail("invalid enchantment slot");
    if (!EquipmentSlotGroup::parse(*text)) return fail(fmt::format("unknown enchantment slot {}", *text));
    groups.push_back(*text);
  }
  return groups;
}

// Filters nothing, unlike parse_attribute_effect, so each entry has to be complete. An entry for
// an unsupported attribute with no amount is skipped by the definition but fails the tooltip's
// read.
Result<AttributeEffect> tooltip_attribute(const nlohmann::json& element) {
  AttributeEffect effect;
  effect.attribute = LOAM_TRY(string_id(element, "attribute", "missing attribute"));
  effect.id = LOAM_TRY(string_id(element, "id", "missing modifier id"));
  const nlohmann::json* operation = member(element, "operation");
  if (operation == nullptr || !operation->is_string()) return fail("missing modifier operation");
  effect.operation = LOAM_TRY(attribute_ops::parse(operation->get_ref<const std::string&>()));
  const nlohmann::json* amount = member(element, "amount");
  if (amount == nullptr) return fail("missing modifier amount");
  effect.amount = LOAM_TRY(LevelBasedValue::parse(*amount, 0));
  return effect;
}

}  // namespace

// Only tells whether the name is known. The comparison is exact, so "Head" and "voxelmoor:head"
// are both refused.
bool EquipmentSlotGroup::parse(std::string_view name) {
  return std::ranges::find(kSlotGroups, name) != kSlotGroups.end();
}

// Reports no error for an unknown group, which simply falls through to the name comparison at the
// end. Callers should therefore have checked the text with parse.
bool EquipmentSlotGroup::matches(EquipmentSlot slot, std::string_view group) {
  if (group == "any") return true;
  if (group == "hand") return slot == EquipmentSlot::Mainhand || slot == EquipmentSlot::Offhand;
  // Defined by exclusion: whatever is not one of the two hands counts as armor, and so would a
  // slot newly added to EquipmentSlot.
  if (group == "armor") return slot != EquipmentSlot::Mainhand && slot != EquipmentSlot::Offhand;
  return group == slot_name(slot);
}

namespace enchantment_json {

// A null result is a success meaning "absent", distinct from the duplicate error. The pointer
// leads into `document`, which has to outlive its use.
Result<const nlohmann::json*> find_component(const nlohmann::json& document, std::string_view path,
                                             std::string_view duplicate) {
  const nlohmann::json* effects = member(document, "effects");
  if (effects == nullptr) return nullptr;
  const nlohmann::json* found = nullptr;
  // The search goes on after a hit so that a second spelling is noticed. A document with both
  // "repair_with_xp" and "voxelmoor:repair_with_xp" fails with `duplicate`, even if the two values
  // are equal.
  for (const std::string& spelling : {fmt::format("voxelmoor:{}", path), std::string(path), fmt::format(":{}", path)}) {
    const nlohmann::json* one = member(*effects, spelling);
    if (one == nullptr) continue;
    if (found != nullptr) return fail(std::string(duplicate));
    found = one;
  }
  return found;
}

Result<EnchantmentDefinition> parse_definition(const nlohmann::json& document) {
  EnchantmentDefinition definition;
  definition.slot_groups = LOAM_TRY(parse_slots(document));
  const nlohmann::json* effects = member(document, "effects");
  // Slots are required but effects are not: without them the definition has its slot groups, no
  // attribute effects and all flags false.
  if (effects == nullptr) return definition;
  if (!effects->is_object()) return fail("enchantment effects are not an object");
  // The key's presence alone sets these two flags; its value is not looked at, so even null
  // counts. Only the prefixed spelling is recognised, not the three that find_component tries.
  definition.prevents_armor_change = effects->contains("voxelmoor:prevent_armor_change");
  definition.prevents_equipment_drop = effects->contains("voxelmoor:prevent_equipment_drop");
  definition.has_repair_with_xp =
      LOAM_TRY(find_component(document, "repair_with_xp", "duplicate repair-with-XP effect")) != nullptr;
  const nlohmann::json* attributes = member(*effects, "voxelmoor:attributes");
  if (attributes == nullptr) return definition;
  if (!attributes->is_array()) return fail("enchantment attributes are not a list");
  for (const nlohmann::json& element : *attributes) {
    std::optional<AttributeEffect> effect = LOAM_TRY(parse_attribute_effect(element));
    // Unsupported attributes come back empty and are dropped here, so this list can be shorter
    // than the document's and its positions need not agree with it.
    if (effect) definition.attribute_effects.push_back(std::move(*effect));
  }
  return definition;
}

Result<TooltipAttributes> parse_attributes(const nlohmann::json& document) {
  TooltipAttributes read;
  read.slot_groups = LOAM_TRY(tooltip_slots(document));
  const nlohmann::json* effects = member(document, "effects");
  // "effects" of the wrong type counts as having no attributes here, while parse_definition
  // rejects it.
  if (effects == nullptr || !effects->is_object()) return read;
  const nlohmann::json* list = member(*effects, "voxelmoor:attributes");
  // The bare spelling is consulted only when the prefixed one is absent. With both present the
  // bare list is ignored and no duplicate is reported.
  if (list == nullptr) list = member(*effects, "attributes");
  if (list == nullptr) return read;
  if (!list->is_array()) return fail("invalid enchantment attribute list");
  read.attributes.reserve(list->size());
  for (const nlohmann::json& element : *list) read.attributes.push_back(LOAM_TRY(tooltip_attribute(element)));
  return read;
}

}  // namespace enchantment_json
}  // namespace loam
