#include <array>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "core/random.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/gated_mutator.h"
#include "persistence/nbt.h"
#include "session/blocks/placement/placement.h"
#include "session/blocks/records/block_entities.h"
#include "session/blocks/uses/block_use_tools.h"
#include "session/blocks/uses/hand_uses.h"
#include "session/entities/item_break_effects.h"
#include "session/items/custom_tool.h"
#include "session/items/damage_resistance.h"
#include "session/items/durability.h"
#include "session/items/hand_exchanges.h"
#include "session/items/inventory.h"
#include "session/items/item_stack.h"
#include "session/items/item_stack_nbt.h"
#include "session/items/location_enchantments.h"
#include "session/items/loot_prototype.h"
#include "session/items/saved_chest.h"
#include "session/items/slot_clicks.h"
#include "session/items/tools.h"
#include "session/residency/components.h"
#include "world/block_mining.h"
#include "world/block_traits.h"

namespace {

using loam::ItemSlotKind;
using loam::ItemStack;
using loam::PlayerInventory;

std::int64_t count_of(const std::optional<ItemStack>& stack) { return stack ? stack->count : 0; }

// A player who holds the stack in both hands and wears it in every armour slot.
PlayerInventory holding(const ItemStack& stack) {
  PlayerInventory inventory = PlayerInventory::make();
  inventory.main[0] = stack;
  inventory.main[1] = stack;
  inventory.offhand = stack;
  for (auto& slot : inventory.armor) slot = stack;
  return inventory;
}

// What the game does with a held or worn stack, each on a copy of the same player.
void use_in_inventory(const ItemStack& stack) {
  const PlayerInventory inventory = holding(stack);
  loam::Lcg48Random random(11);
  {
    PlayerInventory copy = inventory;
    (void)loam::inventory::damage_held_item(copy, ItemSlotKind::Main, 0, 1, random);
    (void)loam::inventory::damage_held_item(copy, ItemSlotKind::Offhand, 0, 100000, random);
  }
  {
    PlayerInventory copy = inventory;
    (void)loam::inventory::damage_equipment_on_hurt(copy, 7.5f, "voxelmoor:in_fire", random, nullptr, nullptr, nullptr);
  }
  (void)loam::inventory::repair_candidates(inventory);
  (void)loam::inventory::repair_with_experience(inventory, 5, random);
  (void)loam::inventory::block_experience_bonus(loam::block_traits::classify("voxelmoor:diamond_ore"), &stack, nullptr,
                                                random);
  {
    PlayerInventory copy = inventory;
    (void)copy.drain_for_death(false);
  }
  const loam::LodestoneTracker tracker{std::nullopt, false};
  for (const bool creative : {false, true}) {
    PlayerInventory copies[8] = {inventory, inventory, inventory, inventory,
                                 inventory, inventory, inventory, inventory};
    (void)loam::inventory::fill_glass_bottle_in_hand(copies[0], ItemSlotKind::Main, 0, creative);
    (void)loam::inventory::fill_bucket_in_hand(copies[1], ItemSlotKind::Offhand, 0, "voxelmoor:water_bucket", creative);
    (void)loam::inventory::empty_potion_in_hand(copies[2], ItemSlotKind::Main, 0, creative);
    (void)loam::inventory::empty_bucket_in_cauldron(copies[3], ItemSlotKind::Main, 0, creative);
    (void)loam::inventory::pour_bucket_result(copies[4], ItemSlotKind::Offhand, 0, creative);
    (void)loam::inventory::wash_banner_in_hand(copies[5], ItemSlotKind::Main, 0, creative);
    (void)loam::inventory::wash_dyed_item_in_hand(copies[6], ItemSlotKind::Main, 0);
    (void)loam::inventory::bind_compass_to_lodestone(copies[7], ItemSlotKind::Main, 0, tracker, creative);
  }
  {
    PlayerInventory copy = inventory;
    std::optional<ItemStack> more = stack;
    (void)copy.add_stack(more, false);
  }
  loam::LocationEffectState state;
  (void)loam::location_enchantments::current_equipment(inventory);
  (void)loam::location_enchantments::any_enchanted_equipment(state, inventory);
  (void)loam::location_enchantments::equipment_changed(state, inventory);

  // A click moves items between the slot and the cursor; it never makes or loses any.
  for (const std::uint8_t button : {std::uint8_t{0}, std::uint8_t{1}}) {
    for (const bool carrying : {false, true}) {
      std::optional<ItemStack> slot = stack;
      std::optional<ItemStack> carried;
      if (carrying) carried = stack;
      const std::int64_t before = count_of(slot) + count_of(carried);
      (void)loam::inventory::apply_slot_click(slot, carried, button, loam::SlotPolicy{});
      if (count_of(slot) + count_of(carried) != before) std::abort();
    }
  }
}

// The stack's own readers, and those of the blocks, entities and loot that take a stack's components.
void read_stack(const ItemStack& stack) {
  (void)ItemStack::piercing_weapon(&stack);
  for (const auto slot : {loam::EquipmentSlot::Mainhand, loam::EquipmentSlot::Head, loam::EquipmentSlot::Feet}) {
    (void)stack.fits_equipment_slot(slot);
  }
  for (std::uint8_t armour = 0; armour < 4; ++armour) (void)stack.refused_by_armour_slot(armour);
  (void)stack.prototype_disagrees();
  (void)stack.patch_disagrees();
  (void)stack.is_plain_undamaged();
  (void)stack.with_count(1);
  (void)stack.with_lodestone_tracker(loam::LodestoneTracker{});
  // Equality of component values is reflexive, whatever the values hold (NaNs included).
  if (!loam::items::components_value_eq(stack.components, stack.components) ||
      !loam::items::compound_eq(stack.components, stack.components, false)) {
    std::abort();
  }
  (void)loam::items::max_entry_equals(stack.components, stack.max_stack_size.value_or(64));
  (void)loam::stack_break_sound(stack);
  (void)loam::placement::stack_check(stack);
  (void)loam::hand_uses::is_plain_stack(stack);
  (void)loam::tool_context_of(stack);
  (void)loam::inventory::repairable_damage(stack);
  (void)loam::loot_prototype::max_damage_of(stack.id, stack.components, stack.resolved(), stack.count);
  (void)loam::banner_block_entity_from_item(stack.id, stack.components, loam::IVec3{1, 64, -1});
  (void)loam::components::without_empty_banner_patterns(stack.components);
  (void)loam::components::without_potion_contents(stack.components);
  (void)loam::components::without_banner_patterns_and_name(stack.components);
  (void)loam::items::resists_damage_with_default(stack, loam::ResistanceDefault::GivenValue,
                                                 loam::items::fire_resistance_default(), nullptr, "voxelmoor:in_fire");
  (void)loam::items::resists_damage_with_default(stack, loam::ResistanceDefault::Undecided,
                                                 loam::items::explosion_resistance_default(), nullptr,
                                                 "voxelmoor:explosion");
  if (const auto* patch = stack.components.compound()) (void)loam::items::collect_damage_on_hurt(*patch);
  if (const loam::NbtTag* container = loam::custom_tool::find_component(stack.components, "voxelmoor:container")) {
    (void)loam::saved_chest::read_container(*container);
  }

  (void)loam::tools::acts_as_hand(&stack);
  const loam::NbtTag* tool_value = loam::custom_tool::find_component(stack.components, "voxelmoor:tool");
  const std::optional<loam::ToolComponent> tool =
      tool_value ? loam::tools::decode_tool_component(*tool_value) : std::nullopt;
  for (const std::string_view block : {"voxelmoor:stone", "voxelmoor:oak_log", "voxelmoor:cobweb", "voxelmoor:dirt"}) {
    const auto mining_class = loam::block_mining::block_mining_class(block);
    if (mining_class) {
      (void)loam::tools::mining_speed(*mining_class, &stack);
      (void)loam::tools::mining_evaluation(*mining_class, &stack, 0);
      (void)loam::tools::mining_evaluation(*mining_class, &stack, 0xFFFF);
    }
    if (tool) (void)loam::tools::evaluate_tool_rules(*tool, mining_class, block, nullptr);
  }
}

}  // namespace

LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::is_nbt)

// The input is a saved item stack in NBT, as a player's inventory or a chest holds it. The stack is read
// as a world's data is, and then handed to everything in the game that reads a stack's components: the
// stack's own checks, tools and mining, durability and repair, damage resistance, break sounds, block
// placement and banners, loot, and the inventory's clicks, drains and hand exchanges with the stack held
// and worn. A click never makes or loses items.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  auto root = loam::nbt::read_root(loam::fuzz::bytes(data, size));
  if (!root) return 0;
  auto stack = loam::item_stack_nbt::read(root->tag);
  if (!stack) return 0;
  loam::fuzz::reached_reader();
  read_stack(*stack);
  use_in_inventory(*stack);
  return 0;
}
