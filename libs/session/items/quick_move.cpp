/*
 * Moves stacks between a player's slots without going through the cursor. A shift-click takes the
 * stack out of its cell, offers it to destinations in a fixed order and puts the leftover back. A
 * swap exchanges a slot with a hotbar or offhand slot, and splits the stack when it is too large
 * for where it goes. Drops take one item or the whole stack from a cell, and pick-block brings a
 * matching stack into the selected hotbar slot. The paths share `revision`, which is advanced
 * along with the cells so that a change can be noticed.
 */
#include "session/items/quick_move.h"

#include <algorithm>
#include <numeric>
#include <span>

#include "core/error.h"
#include "session/items/item_readers.h"

namespace loam {
namespace {

bool own_screen(const PlayerInventory& inv) { return std::holds_alternative<InventoryOwnScreen>(inv.screen); }
bool table_screen(const PlayerInventory& inv) { return std::holds_alternative<CraftingTableScreen>(inv.screen); }

// Bounds the grid index by the open screen: `crafting_grid` has room for the table's grid, but the
// player's own screen uses only its first kSmallGridSlots cells.
std::size_t grid_size(const PlayerInventory& inv) { return table_screen(inv) ? kCraftingGridSlots : kSmallGridSlots; }

// The range is half open: `ascending(9, 12)` gives 9, 10, 11. `last` must not be below `first`,
// since the unsigned difference would wrap to a huge size.
std::vector<std::size_t> ascending(std::size_t first, std::size_t last) {
  std::vector<std::size_t> out(last - first);
  std::iota(out.begin(), out.end(), first);
  return out;
}

// The source cell of a shift-click on the player's own or the crafting table screen, whose address
// checks have already passed.
std::optional<ItemStack>& personal_cell(PlayerInventory& inv, ItemSlotKind kind, std::uint8_t index) {
  switch (kind) {
    case ItemSlotKind::Main: return inv.main[index];
    case ItemSlotKind::CraftingGrid: return inv.crafting_grid[index];
    case ItemSlotKind::Armor: return inv.armor[index];
    case ItemSlotKind::Offhand: return inv.offhand;
    default: fatal("internal error: entered unreachable code");
  }
}

// Only two directions exist here, container to main and main to container; other slot kinds are
// refused. The slots and their visiting order are chosen together, because the order holds indices
// into exactly that span.
bool quick_move_container(PlayerInventory& inv, ItemSlotKind kind, std::uint8_t index) {
  if (!inv.container) return false;
  std::vector<std::optional<ItemStack>>& chest = inv.container->slots;
  std::optional<ItemStack>* source = nullptr;
  std::span<std::optional<ItemStack>> slots;
  std::vector<std::size_t> destinations;
  if (kind == ItemSlotKind::Container && index < chest.size()) {
    source = &chest[index];
    slots = inv.main;
    destinations.assign(inventory::kHotbarFirstReversed.begin(), inventory::kHotbarFirstReversed.end());
  } else if (kind == ItemSlotKind::Main && index < kMainSlots) {
    source = &inv.main[index];
    slots = chest;
    destinations = ascending(0, chest.size());
  } else {
    return false;
  }
  if (!*source || !inventory::is_checked(**source)) return false;
  // The source is emptied before the move and gets back only what did not fit. Of 40 items with
  // room for 30, 10 return to the source and the result is still true.
  ItemStack stack = *std::exchange(*source, std::nullopt);
  const bool moved = inventory::move_into_slots(slots, destinations, stack);
  if (stack.count > 0) *source = std::move(stack);
  if (moved) ++inv.revision;
  return moved;
}

// Moves what an empty equipment slot takes; none when the stack has no such slot free. False stops
// the shift-click (a wearable that may not be worn there).
std::optional<bool> equip_from_main(PlayerInventory& inv, std::uint8_t index, ItemStack& stack) {
  const std::optional<EquipmentSlot> slot = stack.equippable_slot();
  if (!slot || *slot == EquipmentSlot::Mainhand) return std::nullopt;
  std::optional<ItemStack>* destination = nullptr;
  std::int64_t amount = 0;
  if (*slot == EquipmentSlot::Offhand) {
    if (inv.offhand) return std::nullopt;
    destination = inv.slot_in_screen(ItemSlotKind::Offhand, 0);
    amount = std::min<std::int64_t>(stack.count, *stack.max_stack_size);
  } else {
    // Equipment slot values run opposite to armor indices: a slot with value 5 lands at index 0,
    // one with value 2 at index 3.
    const auto armor_index = static_cast<std::uint8_t>(5 - static_cast<std::uint8_t>(*slot));
    if (inv.armor[armor_index]) return std::nullopt;
    // The stack names this slot but may not be worn there. False, unlike an empty result, keeps
    // the caller from trying the ordinary destinations.
    if (!stack.fits_equipment_slot(*slot)) return false;
    destination = inv.slot_in_screen(ItemSlotKind::Armor, armor_index);
    // Armor takes a single item however many are stacked, while the offhand above takes up to a
    // full stack.
    amount = 1;
  }
  if (index >= kMainSlots) fatal("checked source");
  if (!destination) fatal("checked equipment destination");
  ItemStack worn = stack;
  worn.count = static_cast<std::int32_t>(amount);
  *destination = std::move(worn);
  stack.count -= static_cast<std::int32_t>(amount);
  return true;
}

// From main, a stack crosses between hotbar and storage: slot 4 goes to 9 through 35, slot 20 goes
// to 0 through 8. From the grid, armor or offhand it tries storage first.
std::vector<std::size_t> ordinary_destinations(ItemSlotKind kind, std::uint8_t index) {
  if (kind == ItemSlotKind::Main)
    return index < kHotbarSlots ? ascending(kHotbarSlots, kMainSlots) : ascending(0, kHotbarSlots);
  return {inventory::kStorageFirst.begin(), inventory::kStorageFirst.end()};
}

// The leftover of a swap or split goes into the inventory; what does not fit is lost only in creative.
void insert_or_drop(PlayerInventory& inv, ItemStack stack, bool creative, std::vector<ItemStack>& drops) {
  std::optional<ItemStack> rest = inv.insert_stack(std::move(stack));
  if (rest && !creative) drops.push_back(std::move(*rest));
}

// Counts as a change of its own, so a swap that follows it advances `revision` a second time.
bool clear_placement(PlayerInventory& inv) {
  if (!inv.placement) return false;
  inv.placement.reset();
  ++inv.revision;
  return true;
}

}  // namespace

// Returns true only when items moved. The switch must accept the kind and index before
// `personal_cell`, which indexes without checks and stops the program on other kinds. Container
// screens branch off earlier, because they have their own checks and destinations.
bool PlayerInventory::quick_move(ItemSlotKind kind, std::uint8_t index, bool creative, const ArmorChangeRule& rule) {
  if (!has_screen(screen)) return false;
  if (is_container_screen(screen)) return quick_move_container(*this, kind, index);
  const bool table = table_screen(*this);
  switch (kind) {
    case ItemSlotKind::Main:
      if (index >= kMainSlots) return false;
      break;
    case ItemSlotKind::CraftingGrid:
      if (index >= grid_size(*this)) return false;
      break;
    case ItemSlotKind::Armor:
      if (table || index >= kArmorSlots) return false;
      // The rule is asked with a null stack when the armor cell is empty; the empty cell itself is
      // refused further down.
      if (!can_take_from_armor_slot(registries, armor[index] ? &*armor[index] : nullptr, creative, rule)) return false;
      break;
    case ItemSlotKind::Offhand:
      if (table) return false;
      break;
    default: return false;
  }
  std::optional<ItemStack>& source = personal_cell(*this, kind, index);
  if (!source || !inventory::is_checked(*source)) return false;
  // From here on the items live in `stack`, so every path that leaves must store a remaining count
  // back into `source`.
  ItemStack stack = *std::exchange(source, std::nullopt);
  const std::int32_t at_start = stack.count;

  if (own_screen(*this) && kind == ItemSlotKind::Main) {
    const std::optional<bool> equipped = equip_from_main(*this, index, stack);
    if (equipped) {
      const bool remains = stack.count > 0;
      // Must come before the second pass, which reads the cell afresh. Three wearable items leave
      // one worn and two here; the pass then finds the armor slot taken and moves the two as
      // ordinary items. A refused stack is restored by the same line.
      if (remains) source = std::move(stack);
      if (!*equipped) return false;
      ++revision;
      // The equipment slot is taken now, so the second pass goes the ordinary way.
      if (remains) quick_move(kind, index, creative, rule);
      return true;
    }
  }

  const std::vector<std::size_t> destinations = ordinary_destinations(kind, index);
  if (table) {
    const std::vector<std::size_t> grid = ascending(0, kCraftingGridSlots);
    bool moved = true;
    // On the table, a stack from main is offered to the grid first and to the inventory only when
    // the grid took nothing. Each round must move something, so the loop ends when the stack is
    // used up or neither place has room.
    while (moved && stack.count > 0) {
      moved = kind == ItemSlotKind::Main && inventory::move_into_slots(crafting_grid, grid, stack);
      if (!moved) moved = inventory::move_into_slots(main, destinations, stack);
    }
  } else {
    inventory::move_into_slots(main, destinations, stack);
  }
  // Compares counts instead of the move's result, because the last round of the table loop reports
  // no move even after earlier rounds succeeded.
  const bool changed = stack.count != at_start;
  if (stack.count > 0) source = std::move(stack);
  if (changed) ++revision;
  return changed;
}

// An empty optional means the swap was refused; an empty vector means it was done with nothing to
// drop. The target can only be the offhand or a hotbar slot, and the cursor must be empty.
std::optional<std::vector<ItemStack>> PlayerInventory::hotbar_swap(ItemSlotKind source_kind, std::uint8_t source_index,
                                                                   ItemSlotKind target_kind, std::uint8_t target_index,
                                                                   bool creative, const RecipeSet* recipes,
                                                                   const ArmorChangeRule& rule) {
  const bool target_offhand = target_kind == ItemSlotKind::Offhand;
  if (!has_screen(screen) || carried) return std::nullopt;
  if (!target_offhand && !(target_kind == ItemSlotKind::Main && target_index < kHotbarSlots)) return std::nullopt;
  const bool from_grid = source_kind == ItemSlotKind::CraftingGrid;
  // This runs before the slot checks below, so the placement stays cleared even when one of them
  // refuses the swap.
  if (from_grid || source_kind == ItemSlotKind::CraftingResult) clear_placement(*this);
  std::optional<ItemStack>& target = target_offhand ? offhand : main[target_index];
  std::vector<ItemStack> drops;

  const bool same_slot = (target_offhand && source_kind == ItemSlotKind::Offhand) ||
                         (!target_offhand && source_kind == ItemSlotKind::Main && source_index == target_index);
  // A slot swapped with itself only sheds what exceeds the maximum. With 80 items and a maximum of
  // 64, 64 stay and 16 are inserted elsewhere.
  if (same_slot) {
    if (!target || !target->resolved() || target->count <= static_cast<std::int64_t>(*target->max_stack_size) ||
        !target->max_confirmed_by_prototype()) {
      return std::nullopt;
    }
    ItemStack excess = *target;
    excess.count -= static_cast<std::int32_t>(*target->max_stack_size);
    target->count = static_cast<std::int32_t>(*target->max_stack_size);
    insert_or_drop(*this, std::move(excess), creative, drops);
    ++revision;
    return drops;
  }

  const bool own = own_screen(*this);
  const bool table = table_screen(*this);
  std::optional<ItemStack>* source = nullptr;
  switch (source_kind) {
    case ItemSlotKind::Main:
      if (source_index >= kMainSlots) return std::nullopt;
      source = &main[source_index];
      break;
    case ItemSlotKind::CraftingGrid:
      if (!(own || table) || source_index >= grid_size(*this)) return std::nullopt;
      source = &crafting_grid[source_index];
      break;
    case ItemSlotKind::Armor:
      if (!own || source_index >= kArmorSlots) return std::nullopt;
      source = &armor[source_index];
      if (!can_take_from_armor_slot(registries, *source ? &**source : nullptr, creative, rule)) return std::nullopt;
      // The swap goes both ways, so the stack coming from the target must also be acceptable to
      // the armor slot.
      if (target && target->refused_by_armour_slot(source_index)) return std::nullopt;
      break;
    case ItemSlotKind::Offhand: source = &offhand; break;
    case ItemSlotKind::Container:
      if (!is_container_screen(screen) || !container || source_index >= container->slots.size()) return std::nullopt;
      source = &container->slots[source_index];
      break;
    case ItemSlotKind::CraftingResult: {
      // The result can only be taken, never exchanged, hence the empty target. It is recomputed
      // first so that the stack handed out matches the present grid, whose ingredients are then
      // consumed.
      if (target || !recipes) return std::nullopt;
      update_crafting_result(*recipes);
      if (!crafting_result) return std::nullopt;
      target = *crafting_result;
      return consume_crafting_grid(*recipes, creative);
    }
    default: return std::nullopt;
  }

  bool split = false;
  std::int64_t limit = 0;
  if (target) {
    if (from_grid && table && target->prototype_disagrees()) return std::nullopt;
    // The limit is how many items the source cell may receive. A stack without a resolved maximum
    // is accepted only as a single item, which needs no split.
    if (target->resolved()) {
      limit = *target->max_stack_size;
    } else if (target->count == 1) {
      limit = 1;
    } else {
      return std::nullopt;
    }
    if (source_kind == ItemSlotKind::Armor) limit = 1;
    split = target->count > limit;
    if (split && *source && (*source)->patch_disagrees()) return std::nullopt;
  } else if (!*source) {
    return std::nullopt;
  }

  // A plain swap also covers one empty side: the stack simply changes cells.
  if (!split) {
    std::swap(*source, target);
  } else {
    // Five items going to an armor slot have limit 1: one is worn, four stay in the target, and
    // the piece worn before goes to the inventory. It is inserted last, when both cells already
    // hold their final contents.
    std::optional<ItemStack> displaced = std::exchange(*source, std::nullopt);
    ItemStack moved = *target;
    moved.count = static_cast<std::int32_t>(limit);
    target->count -= static_cast<std::int32_t>(limit);
    *source = std::move(moved);
    if (displaced) insert_or_drop(*this, std::move(*displaced), creative, drops);
  }
  ++revision;
  // The grid changed, so the stored result would otherwise belong to the old ingredients.
  if (from_grid && recipes) update_crafting_result(*recipes);
  return drops;
}

// Works on whichever cell is passed in, which is how `drop_from_slot` reuses it. An emptied holder
// is reset, so no stack of count zero stays behind. `revision` is left to the caller.
std::optional<ItemStack> PlayerInventory::drop_carried(std::optional<ItemStack>& holder, bool whole) {
  if (!holder || !inventory::is_checked(*holder)) return std::nullopt;
  ItemStack dropped = *holder;
  dropped.count = whole ? holder->count : 1;
  holder->count -= dropped.count;
  if (holder->count <= 0) holder.reset();
  return dropped;
}

std::optional<ItemStack> PlayerInventory::drop_from_slot(ItemSlotKind kind, std::uint8_t index, bool whole,
                                                         bool creative, const ArmorChangeRule& rule) {
  if (!has_screen(screen) || carried || kind == ItemSlotKind::CraftingResult) return std::nullopt;
  std::optional<ItemStack>* cell = click_cell(kind, index);
  if (!cell) return std::nullopt;
  if (kind == ItemSlotKind::Armor && !can_take_from_armor_slot(registries, *cell ? &**cell : nullptr, creative, rule))
    return std::nullopt;
  std::optional<ItemStack> dropped = drop_carried(*cell, whole);
  if (dropped) ++revision;
  return dropped;
}

// Needs all screens closed. It first looks for a stack in main that can merge with `stack`; only
// creative may go on without one, and then `stack` itself is placed in the hand.
bool PlayerInventory::pick_matching_stack(ItemStack stack, bool creative) {
  if (has_screen(screen) || !stack.resolved() || selected_slot >= kHotbarSlots) return false;
  std::optional<std::size_t> match;
  for (std::size_t i = 0; i < kMainSlots && !match; ++i) {
    if (!main[i] || main[i]->id != stack.id) continue;
    // A stack of the same item that is not resolved cannot be compared, so the search gives up
    // instead of skipping to a later match.
    if (!main[i]->resolved()) return false;
    if (main[i]->can_stack_with(stack)) match = i;
  }
  if (match && *match < kHotbarSlots) {
    if (*match == selected_slot) return false;
    selected_slot = static_cast<std::uint8_t>(*match);
    ++revision;
    return true;
  }
  if (!match && !creative) return false;

  std::optional<std::size_t> chosen;
  // The search starts at the selected slot and wraps: from 7 it visits 7, 8, 0 and so on up to 6.
  // An empty slot is preferred, then one whose stack has no enchantments; failing both, the
  // selection stays.
  for (std::size_t k = 0; k < kHotbarSlots && !chosen; ++k) {
    const std::size_t slot = (selected_slot + k) % kHotbarSlots;
    if (!main[slot]) chosen = slot;
  }
  for (std::size_t k = 0; k < kHotbarSlots && !chosen; ++k) {
    const std::size_t slot = (selected_slot + k) % kHotbarSlots;
    // No hotbar slot is empty once this loop runs, so each cell can be dereferenced.
    if (!main[slot]->resolved()) return false;
    const Result<std::vector<ItemEnchantment>> enchantments = enchantments::read_item_enchantments(*main[slot]);
    if (!enchantments) return false;
    if (enchantments->empty()) chosen = slot;
  }
  selected_slot = static_cast<std::uint8_t>(chosen.value_or(selected_slot));
  std::optional<ItemStack>& hand = main[selected_slot];
  if (match) {
    std::swap(main[*match], hand);
  } else if (!hand) {
    hand = std::move(stack);
  } else {
    // The hand is occupied only when the whole hotbar is, so a free cell found here lies in
    // storage. With none free, the old hand stack is overwritten.
    const auto empty = std::ranges::find_if(main, [](const auto& cell) { return !cell.has_value(); });
    if (empty != main.end()) *empty = std::move(hand);
    hand = std::move(stack);
  }
  ++revision;
  return true;
}

}  // namespace loam
