/*
 * Decides whether a stack resists a damage type, looking first at its component patch and then at
 * a default. The patch is scanned for a component or a removal marker; a marker means no
 * resistance, a component is evaluated, and with neither the default decides. One entry point
 * takes the default from the item registry and needs damage type data, while the other takes it
 * from the caller and can work without that data. Malformed input is an error, kept apart from the
 * Undecided answer.
 */
#include "session/items/damage_resistance.h"

#include <array>
#include <optional>
#include <string>

#include "gamedata/enchantments/damage_types.h"
#include "session/items/item_readers.h"

namespace loam {
namespace {

// Compared as plain strings with a full id, so each entry needs its namespace.
constexpr std::array<std::string_view, 5> kFallbackFireTypes = {
    "voxelmoor:lava", "voxelmoor:in_fire", "voxelmoor:on_fire", "voxelmoor:campfire", "voxelmoor:hot_floor"};

// Builds the same shape that evaluate reads, so the defaults go through the same path as a stack's
// own component.
NbtTag types_compound(std::string_view tag) {
  NbtCompound compound;
  compound.entries.push_back(NbtEntry{tarn::from_str("types"), NbtTag(tarn::from_str(tag))});
  return NbtTag(std::move(compound));
}

// How one call reaches the damage type data.
struct Lookup {
  // May be null only when with_fallback is set; the other branches dereference it unchecked.
  const EnchantmentRegistry* data;
  bool with_fallback;

  Result<bool> has_tag(const std::string& tag, std::string_view damage_type) const {
    if (with_fallback) return damage_types::has_tag_or_fallback(data, tag, damage_type);
    return damage_types::has_tag(*data, tag, damage_type);
  }
  Result<bool> registered(const ResourceId& id) const {
    if (with_fallback) return damage_types::lookup_or_unavailable(data, id);
    return data->damage_type_ids.contains(id);
  }
};

// An id that parses but is not registered is an error, not a plain mismatch, so a component naming
// an unknown type never quietly answers No.
Result<ResourceId> registered_id(const Lookup& lookup, const std::string& text) {
  ResourceId id = LOAM_TRY(ResourceId::parse(text));
  if (!LOAM_TRY(lookup.registered(id))) return fail("unregistered damage type " + id.to_string());
  return id;
}

// The types entry is either one string or a list. A string starting with "#" is a tag to look up;
// other strings, and every list element, must be registered damage type ids.
Result<Resistance> evaluate(const NbtTag& value, const Lookup& lookup, const ResourceId& damage_type) {
  if (!items::damage_resistant_valid(value)) return fail("invalid damage resistance component");
  const NbtTag* types = value.compound_get("types");
  if (types == nullptr) return fail("damage resistance component is missing types");
  const std::string wanted = damage_type.to_string();
  if (const TarnString* units = types->string()) {
    const auto text = tarn::to_utf8(*units);
    if (!text) return fail("invalid damage type tag UTF-16");
    if (text->starts_with('#')) {
      const ResourceId tag = LOAM_TRY(ResourceId::parse(std::string_view(*text).substr(1)));
      // The tag is passed on in the full form of the parsed id, which is what the comparison with
      // the fallback fire tag relies on.
      return LOAM_TRY(lookup.has_tag(tag.to_string(), wanted)) ? Resistance::Yes : Resistance::No;
    }
    return LOAM_TRY(registered_id(lookup, *text)) == damage_type ? Resistance::Yes : Resistance::No;
  }
  if (const NbtList* list = types->list()) {
    bool any = false;
    for (const NbtTag& element : list->elements) {
      const TarnString* units = element.string();
      if (units == nullptr) return fail("invalid damage type list");
      const auto text = tarn::to_utf8(*units);
      if (!text) return fail("invalid damage type UTF-16");
      // Every element is looked up, also after a match, so a bad list never passes.
      if (LOAM_TRY(registered_id(lookup, *text)) == damage_type) any = true;
    }
    // A list without elements that passes the validity check ends here as No.
    return any ? Resistance::Yes : Resistance::No;
  }
  return fail("invalid damage resistance types");
}

// Both pointers refer into the scanned stack's components, so they must not outlive the stack or a
// change to its entries.
struct PatchEntries {
  const NbtTag* component = nullptr;
  const NbtTag* marker = nullptr;
};

// Every entry name has to parse as an id, even those of unrelated components, so one bad name
// fails the whole scan.
Result<PatchEntries> scan_patch(const ItemStack& stack) {
  const NbtCompound* compound = stack.components.compound();
  if (compound == nullptr) return fail("invalid item components");
  PatchEntries found;
  for (const NbtEntry& entry : compound->entries) {
    const auto name = tarn::to_utf8(entry.name);
    if (!name) return fail("invalid component id UTF-16");
    std::string_view text = *name;
    const bool marker = text.starts_with('!');
    if (marker) text.remove_prefix(1);
    const ResourceId id = LOAM_TRY(ResourceId::parse(text));
    // Compared after parsing, so two spellings that parse to the same id count as duplicates.
    if (id.ns != "voxelmoor" || id.path != "damage_resistant") continue;
    // A reference to the chosen pointer, so the duplicate check and the assignment below serve
    // both kinds. A component and a marker land in separate slots, and having both is refused
    // after the loop.
    const NbtTag*& slot = marker ? found.marker : found.component;
    if (slot != nullptr) return fail("duplicate damage resistance component");
    slot = &entry.value;
  }
  if (found.component && found.marker) return fail("conflicting damage resistance component patch");
  if (found.marker) {
    const NbtCompound* removed = found.marker->compound();
    // A removal carries no data, so its value must be an empty compound.
    if (removed == nullptr || !removed->entries.empty()) return fail("invalid removed damage resistance component");
  }
  return found;
}

}  // namespace

namespace items {

const NbtTag& fire_resistance_default() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const NbtTag value = types_compound("#voxelmoor:is_fire");
  return value;
}

const NbtTag& explosion_resistance_default() {
  static const NbtTag value = types_compound("#voxelmoor:is_explosion");
  return value;
}

// Repeated entries are all kept. The pointers refer into the given compound and become invalid if
// its entries are moved or removed.
std::vector<const NbtTag*> collect_damage_on_hurt(const NbtCompound& compound) {
  std::vector<const NbtTag*> found;
  for (const NbtEntry& entry : compound.entries) {
    if (tarn::eq_str(entry.name, "damage_on_hurt")) found.push_back(&entry.value);
  }
  return found;
}

Result<Resistance> read_damage_resistant(const ItemStack& stack, const ItemRegistry& registry,
                                         const EnchantmentRegistry& damage_types, std::string_view damage_type) {
  const ItemRegistry::ResistanceClass resistance_class = registry.damage_resistance_of(stack.id);
  const ResourceId wanted = LOAM_TRY(ResourceId::parse(damage_type));
  // Scanned before the default is considered, so a malformed patch is reported even for an item
  // whose class is None.
  const PatchEntries found = LOAM_TRY(scan_patch(stack));
  const Lookup lookup{&damage_types, false};
  // Must come before the default: an item that resists fire by default loses that resistance when
  // its patch removes the component.
  if (found.marker) return Resistance::No;
  if (found.component) return evaluate(*found.component, lookup, wanted);
  switch (resistance_class) {
    case ItemRegistry::ResistanceClass::Fire: return evaluate(fire_resistance_default(), lookup, wanted);
    case ItemRegistry::ResistanceClass::Explosion: return evaluate(explosion_resistance_default(), lookup, wanted);
    case ItemRegistry::ResistanceClass::None: return Resistance::No;
    case ItemRegistry::ResistanceClass::Undecided: break;
  }
  return Resistance::Undecided;
}

Result<Resistance> resists_damage_with_default(const ItemStack& stack, ResistanceDefault default_class,
                                               const NbtTag& default_value, const EnchantmentRegistry* damage_types,
                                               std::string_view damage_type) {
  const ResourceId wanted = LOAM_TRY(ResourceId::parse(damage_type));
  const PatchEntries found = LOAM_TRY(scan_patch(stack));
  // With the fallback on, the data pointer may be null. The fire tag can then still be answered,
  // while a component that names damage type ids directly fails.
  const Lookup lookup{damage_types, true};
  if (found.marker) return Resistance::No;
  if (found.component) return evaluate(*found.component, lookup, wanted);
  switch (default_class) {
    case ResistanceDefault::Undecided: return Resistance::Undecided;
    case ResistanceDefault::No: return Resistance::No;
    // Only this case reads the caller's default value; the other two return without looking at it.
    case ResistanceDefault::GivenValue: break;
  }
  return evaluate(default_value, lookup, wanted);
}

}  // namespace items

namespace damage_types {

Result<bool> has_tag_or_fallback(const EnchantmentRegistry* data, std::string_view tag, std::string_view damage_type) {
  if (data != nullptr) return has_tag(*data, tag, damage_type);
  // An error instead of false, because without data nothing is known about other tags. For the
  // fire tag, "voxelmoor:lava" gives true and a type outside the list gives false.
  if (tag != "voxelmoor:is_fire") return fail("damage type tags are unavailable");
  for (std::string_view fire : kFallbackFireTypes) {
    if (fire == damage_type) return true;
  }
  return false;
}

Result<bool> lookup_or_unavailable(const EnchantmentRegistry* data, const ResourceId& damage_type) {
  if (data == nullptr) return fail("damage type registry is unavailable");
  return data->damage_type_ids.contains(damage_type);
}

}  // namespace damage_types
}  // namespace loam
