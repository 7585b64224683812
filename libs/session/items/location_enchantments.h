#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/random.h"
#include "gamedata/enchantments/enchantment_location.h"
#include "gamedata/enchantments/enchantment_registry.h"
#include "session/items/equipment_attributes.h"
#include "session/items/inventory.h"
#include "session/residency/attribute_instance.h"

// Which location effects of the equipment's enchantments are active, kept up as the player moves
// and the equipment changes. Every run works on copies and commits them only whole.
namespace loam {

using EquipmentStacks = std::array<std::optional<ItemStack>, kEquipmentSlots>;

// Where equipment slot `equipment` (0 main hand .. 5 head) sits in the inventory.
struct EquipmentSlotRef {
  std::uint8_t equipment = 0;
  ItemSlotKind kind = ItemSlotKind::Main;
  std::uint8_t index = 0;
};

struct LocationEffectResult {
  std::vector<ItemStack> broken_items;
  // (the stack before the damage, the slot's content after it)
  std::vector<std::pair<ItemStack, std::optional<ItemStack>>> equipment_changes;
  std::vector<inventory::TouchedModifier> touched_modifiers;
  std::vector<ReplaceDiskAction> disk_requests;
  bool attributes_changed = false;
  bool equipment_changed = false;
};

namespace location_enchantments {

// What the caller knows of the player for one run.
struct LocationContext {
  std::string supporting_block;  // namespace:path
  bool is_flying = false;
  bool is_on_ground = false;
  bool has_vehicle = false;
  bool no_item_damage = false;
};

EquipmentSlotRef slot_ref(const PlayerInventory& inventory, std::size_t slot);

// The fast path of every tick: false lets the caller skip all location work without a copy.
bool any_enchanted_equipment(const LocationEffectState& state, const PlayerInventory& inventory);
bool equipment_changed(const LocationEffectState& state, const PlayerInventory& inventory);
bool slot_changed(const EquipmentStacks& old_stacks, const EquipmentStacks& new_stacks, std::size_t slot);
EquipmentStacks current_equipment(const PlayerInventory& inventory);
std::optional<ItemStack> slot_stack(const PlayerInventory& inventory, const EquipmentSlotRef& ref);

// State, inventory and random source change only when the call succeeds.
Result<LocationEffectResult> run_location_effects(LocationEffectState& state, PlayerInventory& inventory,
                                                  const EnchantmentRegistry& registry, const LocationContext& context,
                                                  Lcg48Random& random);
Result<LocationEffectResult> apply_effects(LocationEffectState& state, PlayerInventory& inventory,
                                           const EnchantmentRegistry& registry, const LocationContext& context,
                                           Lcg48Random& random);
// One slot of a run, on the run's copies.
Result<void> apply_slot_effects(LocationEffectState& state, std::size_t slot, PlayerInventory& inventory,
                                const EnchantmentRegistry& registry, const LocationContext& context,
                                Lcg48Random& random, LocationEffectResult& result);
void remove_slot_effects(LocationEffectState& state, std::size_t slot, LocationEffectResult& result);
// Proves that both movement attributes can be built with the location modifiers.
Result<void> check_movement_modifier_ids(const LocationEffectState& state, const PlayerInventory& inventory,
                                         const ActiveRegistries& registries, const AttributeInstance& movement_speed,
                                         const AttributeInstance& movement_efficiency);

}  // namespace location_enchantments
}  // namespace loam
