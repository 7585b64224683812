/*
 * Stores and moves item stacks between a player's inventory cells, and also runs the per-tick
 * sprint decision. Callers turn a slot kind and index into a cell pointer, which is null when the
 * address is not available, and the mutating methods work through that pointer. Insertion has one
 * target order, shared by add_stack, which checks the stack first, and insert_stack, which asks
 * less of it. The revision counter ties the changes together: set_slot, consume_one_in_hand,
 * add_stack and exchange_hand_item raise it when a cell changes, while insert_stack leaves it
 * alone.
 */
#include "session/items/inventory.h"

#include <algorithm>
#include <limits>

#include "persistence/nbt_equality.h"

namespace loam {
PlayerInventory::PlayerInventory() = default;
PlayerInventory::~PlayerInventory() = default;
PlayerInventory::PlayerInventory(PlayerInventory&&) noexcept = default;
PlayerInventory& PlayerInventory::operator=(PlayerInventory&&) noexcept = default;
PlayerInventory::PlayerInventory(const PlayerInventory&) = default;
PlayerInventory& PlayerInventory::operator=(const PlayerInventory&) = default;

namespace {

constexpr std::int32_t kStarterCount = 64;
constexpr std::uint32_t kStarterMax = 64;
constexpr float kForwardHeld = 1e-5f;

// Stops with a fatal error instead of reading past the main array, so callers may index with the
// result directly.
std::size_t selected_main(const PlayerInventory& inv) {
  if (inv.selected_slot >= kMainSlots) fatal("selected slot above 35 used as a main index");
  return inv.selected_slot;
}

// Equality as set_slot needs it: id, count, maximum and components must all match, so a stack that
// differs just in its count still counts as a change.
bool same_stack(const ItemStack& a, const ItemStack& b) {
  return a.count == b.count && a.id == b.id && a.max_stack_size == b.max_stack_size &&
         nbt_eq(a.components, b.components);
}

// The reachable part of the nine-cell grid depends on the screen: index 5 is valid at a crafting
// table, refused on other non-container screens, and no index is valid while a container screen is
// open.
bool grid_index_available(const InventoryScreen& screen, std::uint8_t index) {
  if (is_container_screen(screen)) return false;
  const std::size_t limit = std::holds_alternative<CraftingTableScreen>(screen) ? kCraftingGridSlots : kSmallGridSlots;
  return index < limit;
}

// The pick-up target order shared by validated and unvalidated insertion.
std::optional<ItemStack>* insertion_target(PlayerInventory& inv, const ItemStack& stack, std::uint32_t limit) {
  // A cell can be topped up while it holds fewer than the incoming stack's maximum; a full cell is
  // passed over even if the items match.
  const auto stackable = [&](std::optional<ItemStack>& cell) {
    return cell && cell->can_stack_with(stack) && cell->count < static_cast<std::int64_t>(limit);
  };
  // The selected slot comes first, then the offhand, then the other main cells in index order. An
  // empty offhand is not a target, since the search for empty cells covers main alone.
  std::optional<ItemStack>& selected = inv.main[selected_main(inv)];
  if (stackable(selected)) return &selected;
  if (stackable(inv.offhand)) return &inv.offhand;
  for (auto& cell : inv.main) {
    if (stackable(cell)) return &cell;
  }
  for (auto& cell : inv.main) {
    if (!cell) return &cell;
  }
  return nullptr;
}

// Moves up to `remaining` items of `stack` into the inventory; returns what is left.
std::int64_t insert_count(PlayerInventory& inv, const ItemStack& stack, std::int64_t remaining) {
  // The maximum is read without a test, so callers must pass a stack that has one; both callers
  // check the stack beforehand.
  const std::uint32_t limit = *stack.max_stack_size;
  // The target is looked up again on each pass because the previous one may now be full. With a
  // maximum of 64, inserting 40 while the selected cell holds 50 of the same item puts 14 there
  // and the remaining 26 in another cell.
  while (remaining > 0) {
    std::optional<ItemStack>* target = insertion_target(inv, stack, limit);
    if (!target) break;
    if (*target) {
      const std::int64_t amount = std::min<std::int64_t>(limit - (*target)->count, remaining);
      (*target)->count += static_cast<std::int32_t>(amount);
      remaining -= amount;
    } else {
      const std::int64_t amount = std::min<std::int64_t>(limit, remaining);
      ItemStack copy = stack;
      copy.count = static_cast<std::int32_t>(amount);
      *target = std::move(copy);
      remaining -= amount;
    }
  }
  return remaining;
}

ItemStack starter(std::string id) { return *ItemStack::make(std::move(id), kStarterCount, kStarterMax, NbtCompound{}); }

}  // namespace

PlayerInventory PlayerInventory::make() {
  PlayerInventory inv;
  inv.recipe_book = Shared<RecipeBook>::make();
  return inv;
}

PlayerInventory PlayerInventory::with_starter_blocks() {
  PlayerInventory inv = make();
  inv.main[0] = starter("voxelmoor:grass_block");
  inv.main[1] = starter("voxelmoor:dirt");
  inv.main[2] = starter("voxelmoor:stone");
  return inv;
}

PlayerInventory PlayerInventory::clone() const { return *this; }

std::size_t PlayerInventory::visible_grid_slots() const {
  if (is_container_screen(screen)) return 0;
  return std::holds_alternative<CraftingTableScreen>(screen) ? kCraftingGridSlots : kSmallGridSlots;
}

// Resolves an address for reading and for set_slot. Armour is reachable here whatever screen is
// open, and container cells need both a container screen and an attached container.
std::optional<ItemStack>* PlayerInventory::address_cell(ItemSlotKind kind, std::uint8_t index) {
  switch (kind) {
    case ItemSlotKind::Main: return index < kMainSlots ? &main[index] : nullptr;
    case ItemSlotKind::CraftingGrid: return grid_index_available(screen, index) ? &crafting_grid[index] : nullptr;
    case ItemSlotKind::CraftingResult: return &crafting_result;
    case ItemSlotKind::Armor: return index < kArmorSlots ? &armor[index] : nullptr;
    case ItemSlotKind::Offhand: return &offhand;
    case ItemSlotKind::Container:
      return is_container_screen(screen) && container && index < container->slots.size() ? &container->slots[index]
                                                                                         : nullptr;
    default: return nullptr;
  }
}

// Index must equal the selected slot for the main hand, so a request naming another slot gets null
// rather than a different stack.
std::optional<ItemStack>* PlayerInventory::hand_cell(ItemSlotKind kind, std::uint8_t index) {
  if (kind == ItemSlotKind::Offhand) return &offhand;
  if (kind == ItemSlotKind::Main && index == selected_slot) return &main[selected_main(*this)];
  return nullptr;
}

const ItemStack* PlayerInventory::slot(ItemSlotKind kind, std::uint8_t index) const {
  // The cast lets the const reader reuse address_cell, which computes a pointer and modifies
  // nothing.
  const std::optional<ItemStack>* cell = const_cast<PlayerInventory*>(this)->address_cell(kind, index);
  return cell && *cell ? &**cell : nullptr;
}

// Stricter than address_cell: armour needs the player's own inventory screen, and the crafting
// result has no cell here.
std::optional<ItemStack>* PlayerInventory::slot_in_screen(ItemSlotKind kind, std::uint8_t index) {
  switch (kind) {
    case ItemSlotKind::Main: return index < kMainSlots ? &main[index] : nullptr;
    case ItemSlotKind::CraftingGrid: return grid_index_available(screen, index) ? &crafting_grid[index] : nullptr;
    case ItemSlotKind::Armor:
      return std::holds_alternative<InventoryOwnScreen>(screen) && index < kArmorSlots ? &armor[index] : nullptr;
    case ItemSlotKind::Offhand: return &offhand;
    case ItemSlotKind::Container:
      return is_container_screen(screen) && container && index < container->slots.size() ? &container->slots[index]
                                                                                         : nullptr;
    default: return nullptr;
  }
}

// Returns true when the cell really changed. The crafting result is refused although address_cell
// can reach it, and writing an equal stack, or none over none, leaves the revision as it was.
bool PlayerInventory::set_slot(ItemSlotKind kind, std::uint8_t index, std::optional<ItemStack> stack) {
  std::optional<ItemStack>* cell = kind == ItemSlotKind::CraftingResult ? nullptr : address_cell(kind, index);
  if (!cell) return false;
  if (!*cell && !stack) return false;
  if (*cell && stack && same_stack(**cell, *stack)) return false;
  *cell = std::move(stack);
  ++revision;
  return true;
}

bool PlayerInventory::consume_one_in_hand(ItemSlotKind kind, std::uint8_t index) {
  std::optional<ItemStack>* cell = hand_cell(kind, index);
  if (!cell || !*cell || !(*cell)->resolved()) return false;
  // The cell is emptied at zero so that no stack with a count of zero stays behind.
  if (--(*cell)->count <= 0) cell->reset();
  ++revision;
  return true;
}

// Takes the stack out of the caller's holder and puts back what did not fit, so an empty holder
// afterwards means nothing is left to handle. A stack that fails the check goes back whole, with a
// result of false and 0.
AddStackResult PlayerInventory::add_stack(std::optional<ItemStack>& stack, bool discard_rest) {
  if (!stack) return {};
  ItemStack taken = std::move(*stack);
  stack.reset();
  if (!inventory::is_checked(taken)) {
    stack = std::move(taken);
    return {};
  }
  // A negative count is treated as zero, which keeps the placed amount from wrapping when it is
  // made unsigned.
  const std::int64_t taken_count = std::max<std::int32_t>(taken.count, 0);
  const std::int64_t remaining = insert_count(*this, taken, taken_count);
  const auto placed = static_cast<std::uint32_t>(taken_count - remaining);
  if (placed > 0) ++revision;
  // With discard_rest the result reports all placed even if some items were dropped; the placed
  // field still holds the true number. Of 10 items with room for 4, the result is true and 4, and
  // the other 6 are gone.
  if (discard_rest || remaining == 0) return {true, placed};
  taken.count = static_cast<std::int32_t>(remaining);
  stack = std::move(taken);
  return {false, placed};
}

std::optional<ItemStack> PlayerInventory::insert_stack(ItemStack stack) {
  if (!stack.resolved()) return stack;
  const std::int64_t remaining = insert_count(*this, stack, std::max<std::int32_t>(stack.count, 0));
  if (remaining == 0) return std::nullopt;
  stack.count = static_cast<std::int32_t>(remaining);
  return stack;
}

// Swaps one held item for the result and reports what the caller must still drop. Refusal happens
// before anything is changed.
ExchangeOutcome PlayerInventory::exchange_hand_item(ItemSlotKind kind, std::uint8_t index, ItemStack result,
                                                    bool creative_no_duplicates) {
  // In this mode the hand is left as it is: the result is added just when no main, armour or
  // offhand cell holds a stackable match, and any part that does not fit is discarded.
  if (creative_no_duplicates) {
    const auto holds = [&](const std::optional<ItemStack>& cell) { return cell && cell->can_stack_with(result); };
    if (std::ranges::any_of(main, holds) || std::ranges::any_of(armor, holds) || holds(offhand))
      return ExchangeNothingToDrop{};
    std::optional<ItemStack> argument = std::move(result);
    add_stack(argument, true);
    return ExchangeNothingToDrop{};
  }
  const ItemStack* hand = slot(kind, index);
  if (!hand) return ExchangeRefused{};
  // A single item is replaced in its own cell, so the result stays in hand and needs no free slot.
  if (hand->count == 1) {
    set_slot(kind, index, std::move(result));
    return ExchangeNothingToDrop{};
  }
  std::optional<ItemStack>* cell = hand_cell(kind, index);
  if (!cell || !(*cell)->resolved()) return ExchangeRefused{};
  // One item leaves the hand before the result is inserted. With 16 in hand, 15 stay and the
  // result goes to another cell, or comes back as the leftover if none has room.
  if (--(*cell)->count <= 0) cell->reset();
  ++revision;
  std::optional<ItemStack> argument = std::move(result);
  add_stack(argument, false);
  if (!argument) return ExchangeNothingToDrop{};
  return ExchangeLeftover{std::move(*argument)};
}

namespace inventory {
namespace {

void collect_available_ingredients(std::span<const std::optional<ItemStack>> slots,
                                   std::vector<std::pair<const std::string*, std::uint32_t>>& out) {
  for (const auto& cell : slots) {
    if (!cell || !cell->is_plain_undamaged()) continue;
    if (!cell->max_stack_size) fatal("usable stack");
    const auto count = static_cast<std::uint32_t>(std::max<std::int32_t>(cell->count, 0));
    // The pointer refers to the id inside the cell, so the list must not outlive a change to those
    // cells. Equal ids in several cells give separate entries, and a count above the maximum is
    // cut to it.
    out.emplace_back(&cell->id, std::min(*cell->max_stack_size, count));
  }
}

}  // namespace
}  // namespace inventory

std::vector<std::pair<const std::string*, std::uint32_t>> PlayerInventory::available_ingredients() const {
  std::vector<std::pair<const std::string*, std::uint32_t>> out;
  inventory::collect_available_ingredients(main, out);
  // Grid cells hidden by the current screen are left out, matching what grid_index_available
  // allows.
  inventory::collect_available_ingredients(std::span(crafting_grid).first(visible_grid_slots()), out);
  return out;
}

ArmorCache ArmorCache::make() {
  ArmorCache cache;
  cache.registries = Shared<ActiveRegistries>::make();
  return cache;
}

// Advances the sprint state by one tick, reading the input flags and writing back Sprinting,
// ForwardBefore and Countdown for the next call.
bool sprint_trigger_step(SprintTrigger& record, float forward, std::uint8_t window) {
  using F = SprintTrigger;
  auto& f = record.flags;
  const auto on = [&](F::Flag flag) { return f[flag] != 0; };
  const bool held = forward > kForwardHeld;
  // The countdown runs down before it is tested. With a window of 7, a press sets 7, a released
  // tick leaves 6, and a second press sees 5 and starts a sprint.
  if (f[F::Countdown] > 0) --f[F::Countdown];
  if (forward < 0.0f || on(F::BackKey) || on(F::SneakingBefore) || on(F::Busy)) f[F::Countdown] = 0;
  // Hunger rules sprinting out, and in water it needs the player to be underwater; on land nothing
  // else is asked here.
  const bool can = on(F::Hungry) ? false : (on(F::InWater) ? on(F::Underwater) : true);
  // Whether a running sprint survives this tick.
  const auto survives = [&] {
    if (on(F::Swimming)) {
      if (on(F::Hungry) || !on(F::InWater)) return false;
      return held || on(F::OnGround) || on(F::Sneak);
    }
    return held && can && !on(F::Stop);
  };
  bool sprinting = on(F::Sprinting);
  if (sprinting) {
    sprinting = survives();
  } else if (!can || on(F::Busy) || !held || (on(F::Crouching) && !on(F::Underwater))) {
    sprinting = false;
  } else {
    bool start = false;
    // Forward already held last tick is no new press, so just the sprint key can start a sprint
    // then.
    if (on(F::ForwardBefore)) {
      start = on(F::SprintKey);
    } else if (f[F::Countdown] > 0) {
      start = true;
    } else {
      f[F::Countdown] = std::min(window, kMaxSprintWindow);
      start = on(F::SprintKey);
    }
    // A start passes the same staying test at once.
    sprinting = start && (on(F::Swimming) ? !(on(F::Hungry) || !on(F::InWater)) : !on(F::Stop));
  }
  f[F::Sprinting] = sprinting ? 1 : 0;
  // Stored last, because the start test above needs the previous tick's value.
  f[F::ForwardBefore] = held ? 1 : 0;
  return sprinting;
}

namespace player_actions {

// Unlike selected_main, an out-of-range selection yields null here instead of a fatal error.
const ItemStack* main_hand_stack(const PlayerInventory& inventory) {
  if (inventory.selected_slot >= kMainSlots) return nullptr;
  const std::optional<ItemStack>& stack = inventory.main[inventory.selected_slot];
  return stack ? &*stack : nullptr;
}

}  // namespace player_actions
}  // namespace loam
