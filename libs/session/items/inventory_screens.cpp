/*
 * Moves the player's inventory record between its screen states and answers two questions about
 * it: whether a worn stack may be taken off, and what a drag would leave behind. The functions
 * that open a chest, a double chest or a crafting table all pass through can_open, so one opens
 * only when nothing is carried, attached or lying in the grid. Leaving a screen goes either
 * through toggle_screen, which puts loose stacks back, or through close_and_clear, which discards
 * them. Every change made here raises revision by one, while a refused call leaves the record as
 * it was.
 */
#include "session/items/inventory_screens.h"

#include <algorithm>

#include "session/items/inventory.h"

namespace loam {
namespace {

constexpr std::int64_t kMinEnchantmentLevel = 1;
constexpr std::int64_t kMaxEnchantmentLevel = 255;

bool grid_empty(const PlayerInventory& inv) {
  return std::ranges::none_of(inv.crafting_grid, [](const auto& cell) { return cell.has_value(); });
}

// The attached container is tested apart from the screen because its slots outlive the screen;
// opening another chest then would overwrite stacks not yet handed back.
bool can_open(const PlayerInventory& inv) {
  return !has_screen(inv.screen) && !inv.container && !inv.carried && grid_empty(inv);
}

std::vector<std::optional<ItemStack>> to_slots(std::array<std::optional<ItemStack>, kChestSlots>& stacks) {
  return {std::make_move_iterator(stacks.begin()), std::make_move_iterator(stacks.end())};
}

}  // namespace

// With no screen open this opens the player's own; with any screen open it closes it. nullopt
// means refused, while an empty vector means success with nothing to throw.
std::optional<std::vector<ItemStack>> PlayerInventory::toggle_screen() {
  if (!has_screen(screen)) {
    if (container) return std::nullopt;
    screen = InventoryOwnScreen{};
    ++revision;
    return std::vector<ItemStack>{};
  }
  // Everything happens on a copy so that a stack refused half-way leaves the live record untouched.
  PlayerInventory copy = clone();
  std::vector<ItemStack> returned;
  if (copy.carried) returned.push_back(*std::exchange(copy.carried, std::nullopt));
  for (auto& cell : copy.crafting_grid) {
    if (cell) returned.push_back(*std::exchange(cell, std::nullopt));
  }
  copy.crafting_result.reset();
  copy.placement.reset();
  copy.drag.reset();
  // All stacks are checked before the first insert, so one bad stack refuses the whole close.
  if (!std::ranges::all_of(returned, inventory::is_checked)) return std::nullopt;
  std::vector<ItemStack> thrown;
  for (ItemStack& stack : returned) {
    if (auto rest = copy.insert_stack(std::move(stack))) thrown.push_back(std::move(*rest));
  }
  copy.screen = std::monostate{};
  // Counted from the live revision, so closing is a single step whatever the inserts did to the
  // copy's counter.
  copy.revision = revision + 1;
  *this = std::move(copy);
  return thrown;
}

bool PlayerInventory::open_chest(IVec3 position, std::array<std::optional<ItemStack>, kChestSlots> stacks) {
  return attach_container(position, std::nullopt, to_slots(stacks));
}

bool PlayerInventory::open_container_with_items(IVec3 first, IVec3 second,
                                                std::array<std::optional<ItemStack>, kChestSlots> first_stacks,
                                                std::array<std::optional<ItemStack>, kChestSlots> second_stacks) {
  if (first == second) return false;
  std::vector<std::optional<ItemStack>> slots = to_slots(first_stacks);
  // The first chest fills slots 0 to 26 and the second 27 to 53; the order of the arguments fixes
  // which block each slot belongs to.
  std::ranges::move(second_stacks, std::back_inserter(slots));
  return attach_container(first, second, std::move(slots));
}

bool PlayerInventory::attach_container(IVec3 position, std::optional<IVec3> second_position,
                                       std::vector<std::optional<ItemStack>> slots) {
  if (!can_open(*this)) return false;
  container = OpenContainer{.slots = std::move(slots),
                            .display_name = std::nullopt,
                            .second_position = second_position,
                            .custom_name = std::nullopt,
                            .position = position};
  // The second position alone decides the screen type. DoubleChestScreen lists that second
  // position first, so the two must not be swapped.
  if (second_position) {
    screen = DoubleChestScreen{*second_position, position};
  } else {
    screen = ChestScreen{position};
  }
  ++revision;
  return true;
}

// The whole tag is kept as custom_name, whereas display_name is filled only from a string tag. A
// tag of another kind therefore leaves display_name empty rather than showing the previous text.
void PlayerInventory::set_container_name(std::optional<NbtTag> value) {
  if (!container) return;
  container->display_name = std::nullopt;
  if (value) {
    if (const TarnString* text = value->string()) container->display_name = tarn::to_utf8(*text);
  }
  // This moves the tag out of value, so the text has to be read before it.
  container->custom_name = value ? std::optional(Shared<NbtTag>::make(std::move(*value))) : std::nullopt;
  ++revision;
}

bool PlayerInventory::open_crafting_table(IVec3 position) {
  if (!can_open(*this)) return false;
  screen = CraftingTableScreen{position};
  ++revision;
  return true;
}

// Carried and grid stacks are destroyed here, not returned. With keep set, the main slots, armor,
// offhand and selected slot survive; an attached container is left alone in both cases.
void PlayerInventory::close_and_clear(bool keep) {
  if (!keep) {
    for (auto& cell : main) cell.reset();
    for (auto& cell : armor) cell.reset();
    offhand.reset();
    selected_slot = 0;
  }
  for (auto& cell : crafting_grid) cell.reset();
  crafting_result.reset();
  carried.reset();
  screen = std::monostate{};
  placement.reset();
  drag.reset();
  ++revision;
}

bool PlayerInventory::can_take_from_armor_slot(const std::optional<Shared<ActiveRegistries>>& registries,
                                               const ItemStack* stack, bool creative, const ArmorChangeRule& rule) {
  if (creative || !stack) return true;
  const NbtTag* enchantments = stack->components.compound_get("voxelmoor:enchantments");
  if (!enchantments) return true;
  const NbtCompound* entries = enchantments->compound();
  if (!entries) return false;
  if (entries->entries.empty()) return true;
  // Registries matter only once there is an enchantment to look up; without them the stack stays
  // in place.
  if (!registries) return false;
  for (const NbtEntry& entry : entries->entries) {
    const auto name = tarn::to_utf8(entry.name);
    if (!name) return false;
    const auto id = ResourceId::parse(*name);
    if (!id) return false;
    const auto level = entry.value.as_i32();
    if (!level || *level < kMinEnchantmentLevel || *level > kMaxEnchantmentLevel) return false;
    // A rule that fails counts like one that prevents removal, as do unreadable names and levels
    // outside 1 to 255 above.
    const Result<bool> prevents = rule((*registries)->enchantments(), *id);
    if (!prevents || *prevents) return false;
  }
  return true;
}

std::optional<DragPreview> PlayerInventory::drag_preview() const {
  if (!drag || !carried || drag->state != DragState::Carried) return std::nullopt;
  DragPreview preview;
  // A drag over a single slot gets an entry without a stack, and the whole carried stack stays as
  // the remainder.
  if (drag->slots.size() == 1) {
    preview.entries.push_back({std::nullopt, drag->slots[0].kind, drag->slots[0].index, false});
    preview.remainder = *carried;
    return preview;
  }
  const std::int64_t per = drag->button == 0 ? inventory::drag_share(carried->count, drag->slots.size()) : 1;
  std::int64_t remaining = carried->count;
  for (const SlotAddress address : drag->slots) {
    const auto kind = static_cast<ItemSlotKind>(address.kind);
    if (!drag_slot_compatible(kind, address.index, *carried)) continue;
    const std::optional<ItemStack>* cell = click_cell(kind, address.index);
    const std::int64_t held = cell && *cell ? (*cell)->count : 0;
    const bool armor_slot = kind == ItemSlotKind::Armor;
    // Guards the read of max_stack_size below, which an armor slot does not need.
    if (!armor_slot && !carried->resolved()) return std::nullopt;
    const std::int64_t limit = armor_slot ? kArmorSlotMaxCount : *carried->max_stack_size;
    const std::int64_t wanted = held + per;
    const std::int64_t next = std::min(limit, wanted);
    // With a limit of 64, 62 held and a share of 5, wanted is 67 and next is 64, so only 2 leave
    // the carried stack and the entry is marked as overflow. The floor at 0 matters when one item
    // goes to each slot and there are more slots than items: 2 items over 3 slots would otherwise
    // end at -1.
    remaining = std::max<std::int64_t>(remaining - (next - held), 0);
    ItemStack entry = *carried;
    entry.count = static_cast<std::int32_t>(next);
    preview.entries.push_back({std::move(entry), address.kind, address.index, limit < wanted});
  }
  if (remaining > 0) {
    preview.remainder = *carried;
    preview.remainder->count = static_cast<std::int32_t>(remaining);
  }
  preview.spent = remaining == 0;
  return preview;
}

}  // namespace loam
