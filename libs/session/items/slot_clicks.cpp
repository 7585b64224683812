/*
 * Applies clicks, drags and stack moves to inventory cells, and takes the dye color off a held
 * item. A click goes from click_slot, which finds the cell and sets its policy, through
 * apply_slot_click to apply_click_rule, which shifts counts between the cell and the carried
 * stack. A drag gathers addresses in drag_update and is settled in drag_release; both ask
 * drag_slot_compatible, because cells can change in between. The click and drag methods raise the
 * revision when they change the cells, the cursor or the drag record. Maximum stack sizes are read
 * only from stacks that were found resolved or checked before.
 */
#include "session/items/slot_clicks.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "session/items/inventory.h"
#include "session/items/item_readers.h"

namespace loam {
namespace {

constexpr std::uint8_t kPrimaryButton = 0;

// The stack must be resolved: a missing maximum ends in fatal, not in a default. The result is 64
// bits wide so that callers can compare and subtract without overflow.
std::int64_t max_of(const ItemStack& stack) {
  if (!stack.max_stack_size) fatal("resolved stack");
  return *stack.max_stack_size;
}

// The whole stack is copied, so components and everything else stay and only the count differs.
// The caller keeps the count within 32 bits.
ItemStack with_count(const ItemStack& stack, std::int64_t count) {
  ItemStack copy = stack;
  copy.count = static_cast<std::int32_t>(count);
  return copy;
}

// An empty cell is one without a value. A stack counted down to 0 would still pass for an occupied
// cell, so it is reset.
void clear_if_spent(std::optional<ItemStack>& cell) {
  if (cell && cell->count <= 0) cell.reset();
}

// Picks the case by which of the two sides is occupied: place, pick up, or merge, swap and take
// when both are. False means that nothing moved. A true result can leave a stack with count 0
// behind, which apply_slot_click clears afterwards.
bool apply_click_rule(std::optional<ItemStack>& slot, std::optional<ItemStack>& carried, bool primary,
                      const SlotPolicy& policy) {
  if (!slot && !carried) return false;
  if (!slot) {
    if (!policy.can_place) return false;
    ItemStack& c = *carried;
    std::int64_t n = primary ? c.count : 1;
    // The smallest of the three limits wins: 10 carried items clicked with the primary button into
    // a cell with max_count 1 place 1 and leave 9 on the cursor.
    n = std::min({n, max_of(c), static_cast<std::int64_t>(policy.max_count)});
    if (n <= 0) return false;
    slot = with_count(c, n);
    c.count -= static_cast<std::int32_t>(n);
    return true;
  }
  ItemStack& s = *slot;
  if (!carried) {
    if (!policy.can_take) return false;
    // The secondary button hands over the larger half: of 5 items the slot keeps 2 and the cursor
    // gets 3. A single item goes over whole, since 1 / 2 is 0.
    const std::int64_t keep = primary ? 0 : s.count / 2;
    carried = with_count(s, s.count - keep);
    s.count = static_cast<std::int32_t>(keep);
    return true;
  }
  // With both sides occupied, a slot that refuses taking also refuses merging, not just the swap.
  if (!policy.can_take) return false;
  ItemStack& c = *carried;
  const bool stacks = s.can_stack_with(c);
  if (policy.can_place) {
    const std::int64_t limit = std::min<std::int64_t>(policy.max_count, max_of(c));
    if (stacks) {
      // An overfull slot has room 0, so nothing moves. With 60 in the slot, a limit of 64 and 10
      // carried, the primary button moves 4 and leaves 6.
      const std::int64_t room = std::max<std::int64_t>(limit - s.count, 0);
      const std::int64_t n = std::min<std::int64_t>(room, primary ? c.count : 1);
      if (n <= 0) return false;
      s.count += static_cast<std::int32_t>(n);
      c.count -= static_cast<std::int32_t>(n);
      return true;
    }
    // A swap puts the whole carried stack into the slot at once, so it has to fit entirely: two
    // carried items cannot be swapped into a cell whose limit is 1.
    if (c.count > limit) return false;
    std::swap(slot, carried);
    return true;
  }
  // Placing is refused from here on, so the one move left is from the slot onto a matching carried
  // stack.
  if (!stacks) return false;
  const std::int64_t room = std::max<std::int64_t>(max_of(c) - c.count, 0);
  // Without partial takes it is all or nothing: with 62 of 64 carried, a slot holding 4 is refused
  // because only 2 would fit.
  if (!policy.allow_partial_take && room < s.count) return false;
  const std::int64_t n = std::min<std::int64_t>(room, s.count);
  if (n <= 0) return false;
  s.count -= static_cast<std::int32_t>(n);
  c.count += static_cast<std::int32_t>(n);
  return true;
}

bool is_armor(ItemSlotKind kind) { return kind == ItemSlotKind::Armor; }

// Counts down from 5: index 0 gives 5 and index 3 gives 2. Callers look up the cell first, which
// bounds the index; a large one would make the value negative.
EquipmentSlot armor_equipment_slot(std::uint8_t index) { return static_cast<EquipmentSlot>(5 - index); }

}  // namespace

namespace inventory {

// Unresolved stacks are turned away first, since the rule reads their maximum and would end in
// fatal. Any button other than 0 acts as the secondary one.
bool apply_slot_click(std::optional<ItemStack>& slot, std::optional<ItemStack>& carried, std::uint8_t button,
                      const SlotPolicy& policy) {
  if ((slot && !slot->resolved()) || (carried && !carried->resolved())) return false;
  const bool changed = apply_click_rule(slot, carried, button == kPrimaryButton, policy);
  clear_if_spent(slot);
  clear_if_spent(carried);
  return changed;
}

// Runs over the destinations twice, so matching stacks fill up before an empty cell is used. With
// a maximum of 64, a cell holding 60, an empty cell and a stack of 20, 4 merge and 16 go into the
// empty cell. `stack` then has count 0, and dropping it is up to the caller.
bool move_into_slots(std::span<std::optional<ItemStack>> slots, std::span<const std::size_t> destinations,
                     ItemStack& stack) {
  if (!stack.resolved()) return false;
  const std::int64_t max = *stack.max_stack_size;
  const std::int64_t at_entry = stack.count;
  std::int64_t remaining = at_entry;
  for (const std::size_t index : destinations) {
    if (remaining <= 0) break;
    // Indices beyond the span are skipped, not reported.
    if (index >= slots.size()) continue;
    auto& cell = slots[index];
    if (!cell || !cell->can_stack_with(stack)) continue;
    const std::int64_t room = std::max<std::int64_t>(max - cell->count, 0);
    const std::int64_t amount = std::min(room, remaining);
    cell->count += static_cast<std::int32_t>(amount);
    remaining -= amount;
  }
  if (remaining > 0) {
    for (const std::size_t index : destinations) {
      if (index >= slots.size() || slots[index]) continue;
      const std::int64_t amount = std::min(max, remaining);
      slots[index] = with_count(stack, amount);
      remaining -= amount;
      // One empty cell is filled per call; whatever exceeds a full stack stays in `stack`.
      break;
    }
  }
  stack.count = static_cast<std::int32_t>(remaining);
  return remaining != at_entry;
}

}  // namespace inventory

// Shares the bounds of the mutable lookup. The const_cast holds as long as that lookup writes
// nothing, and the pointer goes back out as const.
const std::optional<ItemStack>* PlayerInventory::click_cell(ItemSlotKind kind, std::uint8_t index) const {
  return const_cast<PlayerInventory*>(this)->click_cell(kind, index);
}

// Null means that the cell cannot be clicked now: no screen is open, this screen does not show the
// kind, or the index is out of range. Both crafting screens use the same crafting_grid array but
// with different bounds. The pointer leads into the inventory or its container, so use it before
// either is replaced.
std::optional<ItemStack>* PlayerInventory::click_cell(ItemSlotKind kind, std::uint8_t index) {
  if (!has_screen(screen)) return nullptr;
  const bool own = std::holds_alternative<InventoryOwnScreen>(screen);
  switch (kind) {
    case ItemSlotKind::Main: return index < kMainSlots ? &main[index] : nullptr;
    case ItemSlotKind::CraftingGrid:
      if (own) return index < kSmallGridSlots ? &crafting_grid[index] : nullptr;
      if (std::holds_alternative<CraftingTableScreen>(screen))
        return index < kCraftingGridSlots ? &crafting_grid[index] : nullptr;
      return nullptr;
    case ItemSlotKind::Armor: return own && index < kArmorSlots ? &armor[index] : nullptr;
    case ItemSlotKind::Offhand: return own ? &offhand : nullptr;
    case ItemSlotKind::Container:
      return is_container_screen(screen) && container && index < container->slots.size() ? &container->slots[index]
                                                                                         : nullptr;
    default: return nullptr;
  }
}

bool PlayerInventory::click_slot(ItemSlotKind kind, std::uint8_t index, std::uint8_t button, bool creative,
                                 const ArmorChangeRule& rule) {
  std::optional<ItemStack>* cell = click_cell(kind, index);
  if (!cell) return false;
  SlotPolicy policy;
  if (is_armor(kind)) {
    policy.max_count = kArmorSlotMaxCount;
    // The test for an empty cell stands before the call, so `**cell` is reached only when there is
    // a stack.
    policy.can_take = creative || !*cell || can_take_from_armor_slot(registries, &**cell, creative, rule);
    // An empty cursor makes this false, which changes nothing: picking up does not consult
    // can_place.
    policy.can_place = carried && carried->fits_equipment_slot(armor_equipment_slot(index));
  }
  // Both stacks are tested before anything moves, so a refusal leaves the cell, the cursor and the
  // revision as they were.
  if (*cell && !inventory::is_checked(**cell)) return false;
  if (carried && !inventory::is_checked(*carried)) return false;
  if (!inventory::apply_slot_click(*cell, carried, button, policy)) return false;
  ++revision;
  return true;
}

// A full matching stack still counts as compatible, as 64 <= 64 holds; its share later comes to 0.
// An overfull one does not, which keeps drag_release from lowering its count.
bool PlayerInventory::drag_slot_compatible(ItemSlotKind kind, std::uint8_t index,
                                           const ItemStack& carried_stack) const {
  const std::optional<ItemStack>* cell = click_cell(kind, index);
  if (!cell) return false;
  if (is_armor(kind) && !carried_stack.fits_equipment_slot(armor_equipment_slot(index))) return false;
  if (!inventory::is_checked(carried_stack)) return false;
  if (!*cell) return true;
  const ItemStack& held = **cell;
  return inventory::is_checked(held) && held.can_stack_with(carried_stack) &&
         held.count <= static_cast<std::int64_t>(*carried_stack.max_stack_size);
}

void PlayerInventory::drag_update(ItemSlotKind kind, std::uint8_t index) {
  if (!drag || !carried || drag->state != DragState::Carried) return;
  const SlotAddress address{static_cast<std::uint8_t>(kind), index};
  if (std::ranges::find(drag->slots, address) != drag->slots.end()) return;
  // One slot per carried item at most: with 3 carried, a fourth slot is ignored, so each slot can
  // get at least one.
  if (static_cast<std::int64_t>(drag->slots.size()) >= carried->count) return;
  if (!drag_slot_compatible(kind, index, *carried)) return;
  drag->slots.push_back(address);
  ++revision;
}

namespace inventory {

// Single precision, rounded down; capped at the exact share so that float rounding of large counts
// cannot hand out items the cursor does not hold.
std::uint32_t drag_share(std::int64_t count, std::size_t slots) {
  // The integer division at the end needs a nonzero slot count. For 10 items over 3 slots, both
  // the float path and that division give 3.
  if (slots == 0 || count <= 0) return 0;
  const float quotient = std::floor(static_cast<float>(count) / static_cast<float>(slots));
  const auto limit = static_cast<float>(std::numeric_limits<std::uint32_t>::max());
  // Clamped before the cast, since converting a float beyond the integer's range is undefined.
  const std::int64_t rounded = quotient >= limit ? std::numeric_limits<std::uint32_t>::max()
                                                 : static_cast<std::int64_t>(std::max(quotient, 0.0f));
  return static_cast<std::uint32_t>(std::min<std::int64_t>(rounded, count / static_cast<std::int64_t>(slots)));
}

}  // namespace inventory

DragOutcome PlayerInventory::drag_release(std::uint8_t button) {
  if (!drag) return DragNothing{};
  // The record is moved out and the drag ended before any test, so every release ends a running
  // drag and raises the revision, even one with another button.
  const DragRecord record = std::move(*drag);
  drag.reset();
  ++revision;
  if (button != record.button) return DragNothing{};
  if (record.state == DragState::NoSlot) return DragClickReleaseSlot{};
  if (record.state == DragState::EmptyCursor) return DragNothing{};
  if (record.slots.empty()) return DragClickReleaseSlot{};
  // A drag over one slot is handed back as a plain click on it; nothing is moved here.
  if (record.slots.size() == 1)
    return DragClickSlot{static_cast<ItemSlotKind>(record.slots[0].kind), record.slots[0].index};
  if (!carried) return DragNothing{};
  const ItemStack w = *carried;
  std::int64_t remaining = w.count;
  const std::size_t n = record.slots.size();
  // The cursor can have shrunk since the slots were gathered; with fewer items than slots, nothing
  // is handed out.
  if (!inventory::is_checked(w) || static_cast<std::int64_t>(n) > remaining) return DragNothing{};
  const std::int64_t per = record.button == kPrimaryButton ? inventory::drag_share(remaining, n) : 1;
  bool grid = false;
  for (const SlotAddress address : record.slots) {
    const auto kind = static_cast<ItemSlotKind>(address.kind);
    // Set ahead of the compatibility test, so it tells that the drag touched the grid, even if no
    // cell there took an item.
    if (kind == ItemSlotKind::CraftingGrid) grid = true;
    // Tested again at release: a cell that no longer fits is skipped and its share stays on the
    // cursor.
    if (!drag_slot_compatible(kind, address.index, w)) continue;
    std::optional<ItemStack>* cell = click_cell(kind, address.index);
    if (!cell) fatal("compatible slot");
    const std::int64_t cur = *cell ? (*cell)->count : 0;
    const std::int64_t cap = is_armor(kind) ? kArmorSlotMaxCount : *w.max_stack_size;
    const std::int64_t next = std::min(cap, cur + per);
    *cell = with_count(w, next);
    // Only what the cell gained is taken off. With 10 items over three cells holding 0, 0 and 63
    // of 64, the share is 3, the cells gain 3, 3 and 1, and 3 items stay carried.
    remaining += cur - next;
  }
  if (remaining <= 0) {
    carried.reset();
  } else {
    carried = with_count(w, remaining);
  }
  return DragDistributed{grid};
}

// Edits a copy and hands it to set_slot, so a refusal at any test leaves the held stack unchanged.
bool PlayerInventory::wash_dye_from_held_item(ItemSlotKind kind, std::uint8_t index) {
  if (kind == ItemSlotKind::Main && index >= kMainSlots) return false;
  std::optional<ItemStack>* cell = hand_cell(kind, index);
  if (!cell || !*cell || !inventory::is_checked(**cell)) return false;
  ItemStack copy = **cell;
  auto* patch = copy.components.get_if<NbtCompound>();
  if (!patch) return false;
  const bool marker = std::ranges::any_of(
      patch->entries, [](const NbtEntry& e) { return tarn::eq_str(e.name, "!voxelmoor:dyed_color"); });
  // Goes on only with exactly one dyed color entry, a numeric value and no entry under the name
  // with the exclamation mark.
  if (marker || items::count_dyed_color_entries(*patch) != 1 || !items::has_numeric_dyed_color(*patch)) return false;
  std::erase_if(patch->entries, [](const NbtEntry& e) { return tarn::eq_str(e.name, "voxelmoor:dyed_color"); });
  return set_slot(kind, index, std::move(copy));
}

}  // namespace loam
