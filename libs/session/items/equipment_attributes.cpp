/*
 * Gathers the attribute modifiers that held and worn items give, and evaluates them to numbers for
 * armor, toughness and mining. collect_attribute_modifiers copies a base instance and walks the
 * six slots, adding for each stack either built-in defaults or the modifiers listed in its
 * components, then those of its enchantments. Equipment modifiers go in through
 * check_modifier_ids, so an id used twice fails the whole collection instead of overwriting.
 * ArmorCache keeps the last armor and toughness pair, keyed by the inventory's revision.
 */
#include "session/items/equipment_attributes.h"

#include <cmath>
#include <string>

#include "gamedata/documents/equipment_slot.h"
#include "gamedata/enchantments/enchantment_effects.h"
#include "gamedata/enchantments/enchantment_json.h"
#include "gamedata/enchantments/level_value.h"
#include "persistence/nbt_numbers.h"

namespace loam {
namespace {

constexpr std::string_view kPrefix = "voxelmoor:";

// Armor differs by piece, while toughness and the knockback flag hold for every piece of the
// material.
struct ArmorMaterial {
  std::string_view name;
  std::array<double, 4> armor;  // helmet, chestplate, leggings, boots
  double toughness;
  bool knockback;
};

constexpr std::array<ArmorMaterial, 7> kArmorMaterials = {{
    {"leather", {1, 3, 2, 1}, 0, false},
    {"golden", {2, 5, 3, 1}, 0, false},
    {"copper", {2, 4, 3, 1}, 0, false},
    {"chainmail", {2, 5, 4, 1}, 0, false},
    {"iron", {2, 6, 5, 2}, 0, false},
    {"diamond", {3, 8, 6, 3}, 2, false},
    {"netherite", {3, 8, 6, 3}, 3, true},
}};
// Shares its index with kPieceSlots and ArmorMaterial::armor, so the three must keep one order:
// index 2 is leggings, the Legs slot and, for iron, 5 armor.
constexpr std::array<std::string_view, 4> kArmorPieces = {"helmet", "chestplate", "leggings", "boots"};
constexpr std::array<EquipmentSlot, 4> kPieceSlots = {EquipmentSlot::Head, EquipmentSlot::Chest, EquipmentSlot::Legs,
                                                      EquipmentSlot::Feet};
// This is 0.1 rounded to float and widened to double, which differs from the double literal 0.1.
// The fractional tool speeds below have the same form.
constexpr double kNetheriteKnockback = 0.10000000149011612;

constexpr std::array<std::string_view, 7> kToolMaterials = {"wooden", "stone",   "copper",   "golden",
                                                            "iron",   "diamond", "netherite"};

struct ToolSpeeds {
  std::string_view piece;
  std::array<double, 7> by_material;  // in the order of kToolMaterials
};

// Columns follow kToolMaterials, so adding or moving a material means changing every row. The axe
// row shows why order matters: golden gives -3.0 and iron, the next column, -3.0999999046325684.
constexpr std::array<ToolSpeeds, 6> kToolSpeeds = {{
    {"sword",
     {-2.4000000953674316, -2.4000000953674316, -2.4000000953674316, -2.4000000953674316, -2.4000000953674316,
      -2.4000000953674316, -2.4000000953674316}},
    {"shovel", {-3.0, -3.0, -3.0, -3.0, -3.0, -3.0, -3.0}},
    {"pickaxe",
     {-2.799999952316284, -2.799999952316284, -2.799999952316284, -2.799999952316284, -2.799999952316284,
      -2.799999952316284, -2.799999952316284}},
    {"axe", {-3.200000047683716, -3.200000047683716, -3.200000047683716, -3.0, -3.0999999046325684, -3.0, -3.0}},
    {"hoe", {-3.0, -2.0, -2.0, -3.0, -1.0, 0.0, 0.0}},
    {"spear",
     {-2.4615384340286255, -2.666666626930237, -2.8235294818878174, -2.9473683834075928, -2.9473683834075928,
      -3.0476189851760864, -3.13043475151062}},
}};

// (material, piece) of an id "voxelmoor:<material>_<piece>".
std::optional<std::pair<std::string_view, std::string_view>> split_material(std::string_view id) {
  if (!id.starts_with(kPrefix)) return std::nullopt;
  const std::string_view path = id.substr(kPrefix.size());
  // Only the first underscore splits, so "voxelmoor:iron_chestplate" gives "iron" and
  // "chestplate", and any later underscore stays in the piece. Both parts are views into the id
  // and must not outlive it.
  const std::size_t underscore = path.find('_');
  if (underscore == std::string_view::npos) return std::nullopt;
  return std::pair{path.substr(0, underscore), path.substr(underscore + 1)};
}

// The piece is a view into the id given to armor_default, so this must not be kept longer than
// that string.
struct ArmorDefault {
  std::string_view piece;
  EquipmentSlot slot;
  double armor;
  double toughness;
  bool knockback;
};

std::optional<ArmorDefault> armor_default(std::string_view id) {
  const auto split = split_material(id);
  if (!split) return std::nullopt;
  const auto [material, piece] = *split;
  // Turtle has a helmet only, so it is handled here and has no row in the material table.
  if (material == "turtle") {
    if (piece != "helmet") return std::nullopt;
    return ArmorDefault{piece, EquipmentSlot::Head, 2, 0, false};
  }
  for (const ArmorMaterial& m : kArmorMaterials) {
    if (m.name != material) continue;
    for (std::size_t i = 0; i < kArmorPieces.size(); ++i) {
      if (kArmorPieces[i] == piece) return ArmorDefault{piece, kPieceSlots[i], m.armor[i], m.toughness, m.knockback};
    }
  }
  // Reached also for ids such as "voxelmoor:iron_sword", whose material is known but whose piece
  // is not armor. The empty result lets the caller go on to the attack speed defaults.
  return std::nullopt;
}

bool holds(const NbtTag& components, std::string_view name) { return components.compound_get(name) != nullptr; }

// Gives nothing for a null tag, a tag that is not a string and text that cannot be converted
// alike, so callers report all three with one message.
std::optional<std::string> text_of(const NbtTag* tag) {
  if (tag == nullptr || tag->string() == nullptr) return std::nullopt;
  return tarn::to_utf8(*tag->string());
}

// Whether the "type" text names voxelmoor:<attribute>; a bare path gets the default namespace.
Result<bool> names_attribute(const NbtTag& element, std::string_view attribute) {
  // An element that is not a compound ends in the same error as one without a type, so add_listed
  // reads further fields only from compounds.
  const NbtTag* type = element.compound() ? element.compound_get("type") : nullptr;
  const auto text = text_of(type);
  if (!text) return fail("item attribute type is missing");
  const ResourceId id = LOAM_TRY(ResourceId::parse(*text));
  return id.ns == "voxelmoor" && id.path == attribute;
}

// Validation is as lazy as the filters: the type of each element is checked, the slot group only
// for the wanted attribute, and id, operation and amount only once the slot matches too. A
// malformed modifier of another attribute therefore does not fail this collection.
Result<void> add_listed(AttributeInstance& out, const NbtTag& list_tag, EquipmentSlot slot,
                        std::string_view attribute) {
  const NbtList* list = list_tag.list();
  if (list == nullptr) return fail("item attribute modifiers are not a list");
  for (const NbtTag& element : list->elements) {
    if (!LOAM_TRY(names_attribute(element, attribute))) continue;
    std::string group = "any";
    if (const NbtTag* slot_tag = element.compound_get("slot")) {
      const auto text = text_of(slot_tag);
      if (!text) return fail("invalid item attribute slot");
      group = *text;
    }
    // Parsed before matching so that an unknown group name is an error and not just a slot that
    // does not match.
    if (!EquipmentSlotGroup::parse(group)) return fail("unknown equipment slot group " + group);
    if (!EquipmentSlotGroup::matches(slot, group)) continue;
    const auto id_text = text_of(element.compound_get("id"));
    if (!id_text) return fail("item modifier id is missing");
    const auto operation_text = text_of(element.compound_get("operation"));
    if (!operation_text) return fail("item modifier operation is missing");
    const NbtTag* amount_tag = element.compound_get("amount");
    const auto amount = amount_tag ? nbt_numbers::as_f64(*amount_tag) : std::nullopt;
    if (!amount) return fail("item modifier amount is missing");
    // A NaN or infinite amount would spread into the evaluated attribute.
    if (!std::isfinite(*amount)) return fail("item modifier amount is not finite");
    ResourceId id = LOAM_TRY(ResourceId::parse(*id_text));
    const AttributeOperation operation = LOAM_TRY(attribute_ops::parse(*operation_text));
    // The instance carries over from slot to slot, so an id repeated within this list or on
    // another equipped item fails as well.
    LOAM_TRY(location_enchantments::check_modifier_ids(out, AttributeModifier{std::move(id), *amount, operation}));
  }
  return {};
}

Result<void> add_enchantments(AttributeInstance& out, const NbtTag& enchantments, EquipmentSlot slot,
                              const ActiveRegistries& registries, std::string_view attribute) {
  const NbtCompound* compound = enchantments.compound();
  if (compound == nullptr) return fail("item enchantments are not a compound");
  for (const NbtEntry& entry : compound->entries) {
    const auto key = tarn::to_utf8(entry.name);
    if (!key) return fail("invalid enchantment id");
    const ResourceId id = LOAM_TRY(ResourceId::parse(*key));
    const auto level = entry.value.as_i32();
    // Negative levels must be refused before the cast below, which would turn -1 into 4294967295.
    // Zero passes here and is left to attribute_modifiers.
    if (!level || *level < 0) return fail("invalid enchantment level");
    auto modifiers = LOAM_TRY(enchantment_effects::attribute_modifiers(
        registries.enchantments(), id, static_cast<std::uint32_t>(*level), slot, attribute));
    for (AttributeModifier& modifier : modifiers) {
      LOAM_TRY(location_enchantments::check_modifier_ids(out, std::move(modifier)));
    }
  }
  return {};
}

// Maps a slot index to a stack, or to null for an empty cell. Index 0 is the selected main slot, 1
// the offhand, and 2 to 5 read the armor array backwards: 2 is armor[3] and 5 is armor[0]. Larger
// indexes are not allowed, as 5 - index would wrap. The pointer refers into the inventory.
// collect_attribute_modifiers casts the same index to EquipmentSlot, so the two orders must agree.
const ItemStack* equipment_stack(const PlayerInventory& inventory, std::size_t index) {
  const std::optional<ItemStack>* cell = nullptr;
  switch (index) {
    case 0:
      // A selected slot outside the main cells counts as an empty hand instead of an error.
      if (inventory.selected_slot >= kMainSlots) return nullptr;
      cell = &inventory.main[inventory.selected_slot];
      break;
    case 1: cell = &inventory.offhand; break;
    default: cell = &inventory.armor[5 - index]; break;
  }
  return cell->has_value() ? &**cell : nullptr;
}

// Every attribute evaluated here has 0 as its lower bound; only the upper one differs by caller.
Result<double> evaluate(const AttributeInstance& instance, const PlayerInventory& inventory,
                        const ActiveRegistries& registries, std::string_view attribute, double maximum) {
  const AttributeInstance collected =
      LOAM_TRY(inventory::collect_attribute_modifiers(instance, inventory, registries, attribute));
  return collected.value(0.0, maximum);
}

}  // namespace

namespace location_enchantments {

// Inserts as well as checks. On a taken id it fails and leaves the instance unchanged, though
// modifiers inserted by earlier calls stay, which is why callers work on a copy.
Result<void> check_modifier_ids(AttributeInstance& instance, AttributeModifier modifier) {
  if (instance.modifiers.contains(modifier.id)) {
    return fail("overlapping equipment or persistent modifier id " + modifier.id.to_string());
  }
  instance.insert_modifier(std::move(modifier));
  return {};
}

Result<AttributeInstance> insert_location_modifier(AttributeInstance instance, const LocationEffectState& state,
                                                   std::string_view path) {
  for (const auto& [key, modifiers] : state.active_effects) {
    for (const LocationModifier& modifier : modifiers) {
      if (modifier.attribute.ns != "voxelmoor" || modifier.attribute.path != path) continue;
      // Modifiers inserted earlier in these loops count too, so two active effects giving the same
      // id to this attribute fail. The instance was taken by value, so the caller loses only its
      // copy.
      if (instance.modifiers.contains(modifier.modifier)) {
        return fail("location modifier conflicts with another attribute");
      }
      instance.insert_modifier(
          AttributeModifier{modifier.modifier, modifier.amount, static_cast<AttributeOperation>(modifier.operation)});
    }
  }
  return instance;
}

}  // namespace location_enchantments

namespace inventory {

std::optional<double> default_item_modifiers(std::string_view item_id) {
  // Trident and mace have no material prefix, so split_material would find no underscore in them
  // and they must be tested first.
  if (item_id == "voxelmoor:trident") return -2.9000000953674316;
  if (item_id == "voxelmoor:mace") return -3.4000000953674316;
  const auto split = split_material(item_id);
  if (!split) return std::nullopt;
  const auto [material, piece] = *split;
  // For "voxelmoor:iron_axe" the material index is 4, and the fifth column of the axe row gives
  // -3.0999999046325684. An unknown material or piece falls through to no value.
  for (std::size_t m = 0; m < kToolMaterials.size(); ++m) {
    if (kToolMaterials[m] != material) continue;
    for (const ToolSpeeds& tool : kToolSpeeds) {
      if (tool.piece == piece) return tool.by_material[m];
    }
  }
  return std::nullopt;
}

Result<AttributeInstance> collect_attribute_modifiers(const AttributeInstance& instance,
                                                      const PlayerInventory& inventory,
                                                      const ActiveRegistries& registries, std::string_view attribute) {
  AttributeInstance out = instance;
  for (std::size_t index = 0; index < kEquipmentSlots; ++index) {
    const ItemStack* stack = equipment_stack(inventory, index);
    if (stack == nullptr) continue;
    const auto slot = static_cast<EquipmentSlot>(index);
    const NbtTag& patch = stack->components;
    const NbtTag* listed = patch.compound_get("voxelmoor:attribute_modifiers");
    // Defaults apply only if the components neither list modifiers nor carry the "!" key. A list
    // that is present but empty still replaces them, so such an item gives no armor of its own.
    if (listed == nullptr && !holds(patch, "!voxelmoor:attribute_modifiers")) {
      if (const auto armor = armor_default(stack->id)) {
        // Armor held in a hand or worn in the wrong slot gives nothing, and having taken this
        // branch it does not try the attack speed default either.
        if (armor->slot == slot) {
          // The id names the piece and not the material, so each armor slot has its own: a worn
          // iron or diamond helmet both use "armor.helmet". A base instance that already holds
          // this id makes the insertion fail.
          ResourceId id{"voxelmoor", "armor." + std::string(armor->piece)};
          if (attribute == "armor") {
            LOAM_TRY(location_enchantments::check_modifier_ids(out, {std::move(id), armor->armor}));
          } else if (attribute == "armor_toughness") {
            // Inserted even when the amount is 0, as for leather, so the id is taken all the same.
            // Knockback resistance below is added only for materials with the flag.
            LOAM_TRY(location_enchantments::check_modifier_ids(out, {std::move(id), armor->toughness}));
          } else if (attribute == "knockback_resistance" && armor->knockback) {
            LOAM_TRY(location_enchantments::check_modifier_ids(out, {std::move(id), kNetheriteKnockback}));
          }
        }
      } else if (attribute == "attack_speed" && slot == EquipmentSlot::Mainhand) {
        if (const auto amount = default_item_modifiers(stack->id)) {
          LOAM_TRY(
              location_enchantments::check_modifier_ids(out, {ResourceId{"voxelmoor", "base_attack_speed"}, *amount}));
        }
      }
    }
    if (listed != nullptr) LOAM_TRY(add_listed(out, *listed, slot, attribute));
    // Enchantments count whether the item's own modifiers were defaults, listed or removed.
    if (const NbtTag* enchantments = patch.compound_get("voxelmoor:enchantments")) {
      LOAM_TRY(add_enchantments(out, *enchantments, slot, registries, attribute));
    }
  }
  return out;
}

Result<std::pair<double, double>> armor_and_toughness(const AttributeInstance& armor,
                                                      const AttributeInstance& toughness,
                                                      const PlayerInventory& inventory,
                                                      const ActiveRegistries& registries) {
  // The two attributes are collected separately, each with its own walk over the slots. If the
  // first fails, the second is not tried and no partial pair is returned.
  const double a = LOAM_TRY(evaluate(armor, inventory, registries, "armor", 30.0));
  const double t = LOAM_TRY(evaluate(toughness, inventory, registries, "armor_toughness", 20.0));
  return std::pair{a, t};
}

Result<std::array<double, 3>> mining_attributes(const AttributeInstance& mining_efficiency,
                                                const AttributeInstance& block_break_speed,
                                                const AttributeInstance& submerged_mining_speed,
                                                const PlayerInventory& inventory, const ActiveRegistries& registries) {
  // These run in order and the first failure is the one reported, even if a later attribute would
  // fail too.
  const double efficiency = LOAM_TRY(evaluate(mining_efficiency, inventory, registries, "mining_efficiency", 1024.0));
  const double speed = LOAM_TRY(evaluate(block_break_speed, inventory, registries, "block_break_speed", 1024.0));
  const double submerged =
      LOAM_TRY(evaluate(submerged_mining_speed, inventory, registries, "submerged_mining_speed", 20.0));
  return std::array{efficiency, speed, submerged};
}

// The two instances must be passed without the location modifiers themselves, because a touched id
// already present in them counts as a conflict. Attributes other than the two speeds are refused,
// since there is no instance to check them against.
Result<void> check_location_modifier_ids(const std::vector<TouchedModifier>& touched, const PlayerInventory& before,
                                         const PlayerInventory& after, const ActiveRegistries& registries,
                                         const AttributeInstance& movement_speed,
                                         const AttributeInstance& movement_efficiency) {
  for (const auto& [attribute, modifier] : touched) {
    const AttributeInstance* instance = nullptr;
    if (attribute.ns == "voxelmoor" && attribute.path == "movement_speed") {
      instance = &movement_speed;
    } else if (attribute.ns == "voxelmoor" && attribute.path == "movement_efficiency") {
      instance = &movement_efficiency;
    } else {
      return fail("unsupported location attribute in save history");
    }
    // Both states are needed: an item equipped during the run may hold an id that was free before
    // it, and one removed may have held it only before.
    for (const PlayerInventory* inventory : {&before, &after}) {
      const AttributeInstance collected =
          LOAM_TRY(collect_attribute_modifiers(*instance, *inventory, registries, attribute.path));
      if (collected.modifiers.contains(modifier)) {
        return fail("location modifier replaced an existing attribute modifier");
      }
    }
  }
  return {};
}

}  // namespace inventory

// The revision alone decides whether to recompute, so changing the armor instances or registries
// directly has no effect here until it moves; reset is the way to replace them.
Result<void> ArmorCache::refresh(const PlayerInventory& inventory) {
  // A failure is kept (values none) and not retried until the inventory changes.
  if (cached_revision && *cached_revision == inventory.revision) return {};
  // Recorded before the evaluation so that a failure counts as done. The next call at this
  // revision then returns success with no cached values, so callers must test the values and not
  // just the result.
  cached_revision = inventory.revision;
  if (!registries) {
    cached_values.reset();
    return fail("active enchantment registry is unavailable");
  }
  auto values = inventory::armor_and_toughness(armor, armor_toughness, inventory, *registries);
  if (!values) {
    cached_values.reset();
    return std::unexpected(std::move(values.error()));
  }
  cached_values = *values;
  return {};
}

// Evaluates with the new inputs before assigning any member, so a failure leaves the old
// attributes, registries and cached pair in place. It recomputes even if the inventory's revision
// is the cached one.
Result<void> ArmorCache::reset(AttributeInstance new_armor, AttributeInstance new_toughness,
                               Shared<ActiveRegistries> new_registries, const PlayerInventory& inventory) {
  if (!new_registries) return fail("active enchantment registry is unavailable");
  const auto values = LOAM_TRY(inventory::armor_and_toughness(new_armor, new_toughness, inventory, *new_registries));
  armor = std::move(new_armor);
  armor_toughness = std::move(new_toughness);
  registries = std::move(new_registries);
  cached_revision = inventory.revision;
  cached_values = values;
  return {};
}

}  // namespace loam
