/*
 * Answers what an enchantment does: its attribute modifiers, its damage protection and immunity,
 * its repair value and its tooltip lines. Queries for a worn enchantment check the level if they
 * take one, then the definition, then the slot, and only then the component; an error stored at
 * loading is reported at that point. Protection and immunity go through the registry's index once
 * it is built and through the registry's maps otherwise. The index is filled here from a finished
 * registry and holds pointers into its maps, so those entries must outlive it and stay unchanged.
 */
#include "gamedata/enchantments/enchantment_effects.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace loam::enchantment_effects {

namespace {

// Valid levels are 1 to `kMaxLevel`, both included. Callers check before any lookup, so a bad
// level is reported even when the enchantment is unknown.
Result<void> check_level(std::uint32_t level) {
  if (level < 1 || level > kMaxLevel) return fail("invalid enchantment level");
  return {};
}

// The stored value of one component; a stored error is reported behind the component's prefix.
template <typename T>
Result<const T*> stored(const PerEnchantment<T>& map, const ResourceId& enchantment, std::string_view prefix,
                        std::string_view absent = "enchantment is absent from the active registry") {
  const auto found = map.find(enchantment);
  // An enchantment without an entry and one whose entry holds an error are told apart: the first
  // gets `absent`, the second the prefix and the stored text.
  if (found == map.end()) return fail(std::string(absent));
  if (!found->second) return fail(fmt::format("{}{}", prefix, found->second.error()));
  // The address of the value inside the registry's map, so nothing is copied and the pointer is
  // valid while that entry exists.
  return &*found->second;
}

Result<const EnchantmentDefinition*> definition(const EnchantmentRegistry& registry, const ResourceId& enchantment) {
  return stored(registry.definitions, enchantment, "unsupported enchantment: ");
}

bool slot_matches(const EnchantmentDefinition& definition, EquipmentSlot slot) {
  // One covering group is enough; an enchantment without groups covers no slot.
  return std::ranges::any_of(definition.slot_groups,
                             [&](const std::string& group) { return EquipmentSlotGroup::matches(slot, group); });
}

// The component of an enchantment worn in `slot`; null when its slots do not cover `slot`, in which case
// the component is not looked up at all.
template <typename T>
Result<const T*> worn_component(const EnchantmentRegistry& registry, const PerEnchantment<T>& map,
                                const ResourceId& enchantment, std::uint32_t level, EquipmentSlot slot,
                                std::string_view prefix, std::string_view absent) {
  LOAM_TRY(check_level(level));
  // The definition comes first, so an enchantment that could not be read is reported as such,
  // whatever state its component is in.
  const EnchantmentDefinition* found = LOAM_TRY(definition(registry, enchantment));
  // Null is not an error: callers take it as no effect in this slot. A component missing from the
  // map does fail, on the next line.
  if (!slot_matches(*found, slot)) return nullptr;
  return stored(map, enchantment, prefix, absent);
}

// `worn_component` through the registry's index: the same checks in the same order.
template <typename T>
Result<const T*> indexed_worn_component(const EnchantmentIndex& index, const ResourceId& enchantment,
                                        std::uint32_t level, EquipmentSlot slot,
                                        const StoredComponent<T>* EnchantmentIndex::Enchantment::*component,
                                        std::string_view prefix, std::string_view absent) {
  LOAM_TRY(check_level(level));
  const EnchantmentIndex::Enchantment* found = index.enchantment(enchantment);
  if (found == nullptr) return fail("enchantment is absent from the active registry");
  if (!*found->definition) return fail(fmt::format("unsupported enchantment: {}", found->definition->error()));
  // The bit number is the slot's code: `Chest` has code 4, so the bit tested is 16.
  if ((found->slot_mask & (1u << static_cast<std::uint8_t>(slot))) == 0) return nullptr;
  // The pointer to member chooses the component, which lets protection and immunity share these
  // checks.
  const StoredComponent<T>* stored_component = found->*component;
  // Null here means that the registry's map had no entry for this enchantment when the index was
  // built.
  if (stored_component == nullptr) return fail(std::string(absent));
  if (!*stored_component) return fail(fmt::format("{}{}", prefix, stored_component->error()));
  return &**stored_component;
}

}  // namespace

// Neither level nor slot is checked here or in `location_effect`, so a caller that depends on them
// has to check them itself.
Result<const TickEffects*> tick_effect(const EnchantmentRegistry& registry, const ResourceId& enchantment) {
  return stored(registry.tick_effects, enchantment, "unsupported enchantment tick effect: ");
}

Result<const LocationEffects*> location_effect(const EnchantmentRegistry& registry, const ResourceId& enchantment) {
  return stored(registry.location_effects, enchantment, "unsupported location enchantment: ");
}

Result<std::vector<AttributeModifier>> attribute_modifiers(const EnchantmentRegistry& registry,
                                                           const ResourceId& enchantment, std::uint32_t level,
                                                           EquipmentSlot slot, std::string_view attribute) {
  LOAM_TRY(check_level(level));
  const EnchantmentDefinition* found = LOAM_TRY(definition(registry, enchantment));
  std::vector<AttributeModifier> modifiers;
  if (!slot_matches(*found, slot)) return modifiers;
  for (const AttributeEffect& effect : found->attribute_effects) {
    // `attribute` is a bare path, so an attribute outside the default namespace cannot match, even
    // with the same path.
    if (effect.attribute.ns != kDefaultNamespace || effect.attribute.path != attribute) continue;
    const float amount = effect.amount.evaluate(level);
    if (!std::isfinite(amount)) return fail("enchantment attribute amount is not finite");
    // The slot name goes into the id so that one enchantment worn in two slots gives two distinct
    // modifiers: the path a/b worn on the head becomes a/b/head.
    modifiers.push_back(
        AttributeModifier{ResourceId{effect.id.ns, fmt::format("{}/{}", effect.id.path, slot_name(slot))},
                          static_cast<double>(amount), effect.operation});
  }
  return modifiers;
}

// Folds the enchantment's effects into `total` and returns the new total, so a caller can pass the
// result on to the next enchantment. A slot that is not covered returns `total` as it came.
Result<float> protection(const EnchantmentRegistry& registry, const ResourceId& enchantment, std::uint32_t level,
                         EquipmentSlot slot, std::string_view damage_type, float total) {
  constexpr std::string_view kPrefix = "unsupported enchantment protection: ";
  constexpr std::string_view kAbsent = "enchantment protection is absent";
  // Read once, so that the component and the tags of its predicates come from the same source.
  const bool indexed = registry.index.built();
  const auto* effects =
      indexed
          ? LOAM_TRY(indexed_worn_component(registry.index, enchantment, level, slot,
                                            &EnchantmentIndex::Enchantment::damage_protection, kPrefix, kAbsent))
          : LOAM_TRY(worn_component(registry, registry.damage_protection, enchantment, level, slot, kPrefix, kAbsent));
  if (effects == nullptr) return total;
  for (const DamageProtectionEffect& effect : *effects) {
    // `effect` refers to the registry's own object and not to a copy; the index needs that, as it
    // finds tag tests by address.
    const bool applies =
        indexed ? LOAM_TRY(damage_predicate::matches(effect.requirements, damage_type, registry.index))
                : LOAM_TRY(damage_predicate::matches(effect.requirements, damage_type, registry.damage_type_tags));
    if (!applies) continue;
    const float value = effect.amount.evaluate(level);
    if (!std::isfinite(value)) return fail("enchantment protection is not finite");
    // Effects work on the running total in list order, and the order counts: from 2, adding 3 and
    // then multiplying by 2 gives 10, the other way round 7. A set discards all that came before
    // it.
    switch (effect.operation) {
      case DamageProtectionEffect::Operation::Add: total = value + total; break;
      case DamageProtectionEffect::Operation::Multiply: total = value * total; break;
      case DamageProtectionEffect::Operation::Set: total = value; break;
    }
    // A finite value and a finite total can still overflow when combined, so the result is checked
    // as well as the operand.
    if (!std::isfinite(total)) return fail("enchantment protection is not finite");
  }
  return total;
}

Result<bool> immunity(const EnchantmentRegistry& registry, const ResourceId& enchantment, std::uint32_t level,
                      EquipmentSlot slot, std::string_view damage_type) {
  constexpr std::string_view kPrefix = "unsupported enchantment immunity: ";
  constexpr std::string_view kAbsent = "enchantment immunity is absent";
  const bool indexed = registry.index.built();
  const auto* effects =
      indexed
          ? LOAM_TRY(indexed_worn_component(registry.index, enchantment, level, slot,
                                            &EnchantmentIndex::Enchantment::damage_immunity, kPrefix, kAbsent))
          : LOAM_TRY(worn_component(registry, registry.damage_immunity, enchantment, level, slot, kPrefix, kAbsent));
  if (effects == nullptr) return false;
  // The first effect that applies decides, so errors in the predicates behind it are not met. An
  // empty list gives no immunity.
  for (const DamageImmunityEffect& effect : *effects) {
    const bool applies =
        indexed ? LOAM_TRY(damage_predicate::matches(effect.requirements, damage_type, registry.index))
                : LOAM_TRY(damage_predicate::matches(effect.requirements, damage_type, registry.damage_type_tags));
    if (applies) return true;
  }
  return false;
}

Result<std::optional<float>> repair_value(const EnchantmentRegistry& registry, const ResourceId& enchantment,
                                          std::uint32_t level, float input) {
  LOAM_TRY(check_level(level));
  const auto* effects = LOAM_TRY(stored(registry.repair_with_xp, enchantment, "unsupported repair effect: "));
  // A missing component and an empty one both give none, which a caller can tell from effects that
  // happen to return the input unchanged.
  if (!effects->has_value() || (*effects)->empty()) return std::nullopt;
  // Each effect takes the output of the one before, so the list order matters.
  for (const ValueEffect& effect : **effects) input = effect.apply(level, input);
  return input;
}

Result<bool> repairs_with_xp_in_slot(const EnchantmentRegistry& registry, const ResourceId& enchantment,
                                     EquipmentSlot slot) {
  const EnchantmentDefinition* found = LOAM_TRY(definition(registry, enchantment));
  // Uses the flag in the definition and not the repair component, so an error stored for that
  // component does not make this fail.
  return found->has_repair_with_xp && slot_matches(*found, slot);
}

Result<bool> prevents_armor_change(const EnchantmentRegistry& registry, const ResourceId& enchantment) {
  // An unknown or unreadable enchantment is an error here and in `prevents_equipment_drop`, not a
  // "no".
  return LOAM_TRY(definition(registry, enchantment))->prevents_armor_change;
}

Result<bool> prevents_equipment_drop(const EnchantmentRegistry& registry, const ResourceId& enchantment) {
  return LOAM_TRY(definition(registry, enchantment))->prevents_equipment_drop;
}

// Works from the given attributes alone, without the registry. `group` must equal one of the
// listed groups as text; a slot that a group merely covers is not considered. It also ends the
// modifier's id, where `attribute_modifiers` puts the slot name.
Result<std::vector<EnchantmentTooltipModifier>> tooltip_modifiers(const TooltipAttributes& attributes,
                                                                  std::string_view group, std::uint32_t level) {
  LOAM_TRY(check_level(level));
  std::vector<EnchantmentTooltipModifier> modifiers;
  if (std::ranges::find(attributes.slot_groups, group) == attributes.slot_groups.end()) return modifiers;
  modifiers.reserve(attributes.attributes.size());
  for (const AttributeEffect& effect : attributes.attributes) {
    const float amount = effect.amount.evaluate(level);
    if (!std::isfinite(amount)) return fail("nonfinite enchantment modifier");
    modifiers.push_back(EnchantmentTooltipModifier{
        effect.attribute, ResourceId{effect.id.ns, fmt::format("{}/{}", effect.id.path, group)},
        static_cast<double>(amount), effect.operation});
  }
  return modifiers;
}

}  // namespace loam::enchantment_effects

namespace loam {

EnchantmentIndex::EnchantmentIndex(const EnchantmentRegistry& registry) : built_(true) {
  enchantments_.reserve(registry.definitions.size());
  for (const auto& [id, definition] : registry.definitions) {
    // The key is the address of the id in the registry's map, so ids are not copied but must stay
    // where they are.
    Enchantment& entry = enchantments_.insert(Hash{}(id), &id);
    entry.definition = &definition;
    // A definition that failed to load is entered too, without slot bits, so that a query can
    // report its error and not call the enchantment absent.
    if (definition) {
      // Group texts are compared once here, so a query only tests a bit. An enchantment for feet
      // and legs, codes 2 and 3, gets the bits 4 and 8, a mask of 12.
      for (std::uint8_t code = 0; code < kEquipmentSlotNames.size(); ++code) {
        if (enchantment_effects::slot_matches(*definition, static_cast<EquipmentSlot>(code))) {
          entry.slot_mask |= 1u << code;
        }
      }
    }
    if (const auto found = registry.damage_protection.find(id); found != registry.damage_protection.end()) {
      entry.damage_protection = &found->second;
    }
    if (const auto found = registry.damage_immunity.find(id); found != registry.damage_immunity.end()) {
      entry.damage_immunity = &found->second;
    }
  }
  damage_type_tags_.reserve(registry.damage_type_tags.size());
  for (const auto& [tag, members] : registry.damage_type_tags) damage_type_tags_.emplace(tag, &members);
  // All tests are gathered before any is filed, so the table can be reserved at its full size.
  std::vector<const DamagePredicate::TagTest*> tests;
  for (const auto& [id, effects] : registry.damage_protection) {
    // A component that failed to load has no predicates to walk; its error stays reachable through
    // the pointer stored above.
    if (!effects) continue;
    for (const DamageProtectionEffect& effect : *effects) collect_tag_tests(effect.requirements, tests);
  }
  for (const auto& [id, effects] : registry.damage_immunity) {
    if (!effects) continue;
    for (const DamageImmunityEffect& effect : *effects) collect_tag_tests(effect.requirements, tests);
  }
  tag_tests_.reserve(tests.size());
  for (const DamagePredicate::TagTest* test : tests) {
    const auto found = damage_type_tags_.find(test->tag);
    // Filed by address, so two tests of the same tag get an entry each and a query needs no id
    // comparison. A tag that the registry lacks is recorded as null.
    tag_tests_.insert(address_hash(test), test) = found == damage_type_tags_.end() ? nullptr : found->second;
  }
}

// Gathers the tests of this node and all nodes below it. Source properties fill only `tests` and
// the composite kinds only `terms`, so both can be walked without looking at the kind. The
// pointers go into the predicates' own vectors, which must not be changed afterwards.
void EnchantmentIndex::collect_tag_tests(const DamagePredicate& predicate,
                                         std::vector<const DamagePredicate::TagTest*>& into) const {
  for (const DamagePredicate::TagTest& test : predicate.tests) into.push_back(&test);
  for (const DamagePredicate& term : predicate.terms) collect_tag_tests(term, into);
}

}  // namespace loam
