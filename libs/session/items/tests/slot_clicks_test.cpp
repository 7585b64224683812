/*
 * Pins how clicks and drags move item stacks between the cursor and the inventory slots. The first
 * tests call apply_slot_click on two bare cells under a slot policy, then click_slot on a whole
 * PlayerInventory, where the open screen, the slot kind, the armour rule and the creative flag
 * also count. The drag tests put a DragRecord on an open inventory, add slots through drag_update,
 * and check what drag_release does and drag_preview foretells. The revision ties them together: a
 * refused click leaves it alone, while an accepted click, an accepted drag slot and a release that
 * spreads items raise it by one.
 */
#include "session/items/slot_clicks.h"

#include <gtest/gtest.h>

#include "session/items/inventory.h"
#include "session/items/tests/inventory_test_support.h"

namespace loam {
namespace {

using testing::fake_armor_rule;
using testing::plain;
using testing::snbt;

using Cell = std::optional<ItemStack>;

// The default policy; the table relies on it allowing places, takes, half takes and stacks of 64.
constexpr SlotPolicy kOpen{};
// A limit below the item's own maximum makes the slot split a carried stack: of 5 pumpkins, 1 goes
// in and 4 stay on the cursor.
constexpr SlotPolicy kArmorPlace{.max_count = 1, .can_take = true, .can_place = true, .allow_partial_take = true};
// With can_place off, carrying the same item turns the click round, so that items go from the slot
// to the cursor.
constexpr SlotPolicy kNoPlace{.max_count = 99, .can_take = true, .can_place = false, .allow_partial_take = true};
// Without partial takes the whole slot must fit on the cursor: 4 onto 60 works, 10 onto 60 is
// refused.
constexpr SlotPolicy kNoPlaceWhole{.max_count = 99, .can_take = true, .can_place = false, .allow_partial_take = false};
constexpr SlotPolicy kNoTake{.max_count = 99, .can_take = false, .can_place = true, .allow_partial_take = true};

Cell slot_clicks_stone(std::int32_t n) { return plain("voxelmoor:stone", n); }
Cell dirt(std::int32_t n) { return plain("voxelmoor:dirt", n); }
Cell slot_clicks_pumpkin(std::int32_t n) { return plain("voxelmoor:carved_pumpkin", n); }
Cell slot_clicks_helmet() { return plain("voxelmoor:iron_helmet", 1); }

TEST(SlotClick, RuleTable) {
  struct Case {
    const char* name;
    Cell slot, carried;
    std::uint8_t button;
    SlotPolicy policy;
    // The click changes both cells in place, so a row states both afterwards; a refusal must leave
    // the two as they were.
    Cell slot_after, carried_after;
    bool result;
  };
  // Button 0 moves as much as fits. Button 1 places or merges a single item, and takes the larger
  // half: of 7 the cursor gets 4 and the slot keeps 3. Merging 40 into 30 stops at 64, so 34 move
  // and 6 stay. Where placing is barred, 60 carried leaves room for 4, so a slot of 10 drops to 6.
  // An exchange needs the whole carried stack to fit the slot, so 5 pumpkins cannot swap with a
  // helmet under a limit of 1.
  const Case cases[] = {
      {"nothing anywhere", {}, {}, 0, kOpen, {}, {}, false},
      {"place refused", {}, slot_clicks_stone(5), 0, kNoPlace, {}, slot_clicks_stone(5), false},
      {"place all", {}, slot_clicks_stone(5), 0, kOpen, slot_clicks_stone(5), {}, true},
      {"place one", {}, slot_clicks_stone(5), 1, kOpen, slot_clicks_stone(1), slot_clicks_stone(4), true},
      {"head slot takes one of five",
       {},
       slot_clicks_pumpkin(5),
       0,
       kArmorPlace,
       slot_clicks_pumpkin(1),
       slot_clicks_pumpkin(4),
       true},
      {"take all", slot_clicks_stone(7), {}, 0, kOpen, {}, slot_clicks_stone(7), true},
      {"take larger half of 7", slot_clicks_stone(7), {}, 1, kOpen, slot_clicks_stone(3), slot_clicks_stone(4), true},
      {"take larger half of 5", slot_clicks_stone(5), {}, 1, kOpen, slot_clicks_stone(2), slot_clicks_stone(3), true},
      {"take the last one", slot_clicks_stone(1), {}, 1, kOpen, {}, slot_clicks_stone(1), true},
      {"take refused", slot_clicks_stone(7), {}, 0, kNoTake, slot_clicks_stone(7), {}, false},
      {"take refused with a stack carried", slot_clicks_stone(7), slot_clicks_stone(3), 0, kNoTake,
       slot_clicks_stone(7), slot_clicks_stone(3), false},
      {"merge up to the maximum", slot_clicks_stone(30), slot_clicks_stone(40), 0, kOpen, slot_clicks_stone(64),
       slot_clicks_stone(6), true},
      {"merge one", slot_clicks_stone(30), slot_clicks_stone(40), 1, kOpen, slot_clicks_stone(31),
       slot_clicks_stone(39), true},
      {"merge into a full slot", slot_clicks_stone(64), slot_clicks_stone(5), 0, kOpen, slot_clicks_stone(64),
       slot_clicks_stone(5), false},
      {"exchange", slot_clicks_stone(5), dirt(3), 0, kOpen, dirt(3), slot_clicks_stone(5), true},
      {"no exchange above the slot limit", slot_clicks_helmet(), slot_clicks_pumpkin(5), 0, kArmorPlace,
       slot_clicks_helmet(), slot_clicks_pumpkin(5), false},
      {"no place, no stacking", slot_clicks_stone(5), dirt(3), 0, kNoPlace, slot_clicks_stone(5), dirt(3), false},
      {"no place, take onto the cursor", slot_clicks_stone(10), slot_clicks_stone(60), 1, kNoPlace,
       slot_clicks_stone(6), slot_clicks_stone(64), true},
      {"no place, whole take only", slot_clicks_stone(10), slot_clicks_stone(60), 0, kNoPlaceWhole,
       slot_clicks_stone(10), slot_clicks_stone(60), false},
      {"no place, whole take fits",
       slot_clicks_stone(4),
       slot_clicks_stone(60),
       0,
       kNoPlaceWhole,
       {},
       slot_clicks_stone(64),
       true},
  };
  for (const Case& c : cases) {
    // The row is const and the click edits its arguments, so it works on copies.
    Cell slot = c.slot;
    Cell carried = c.carried;
    EXPECT_EQ(inventory::apply_slot_click(slot, carried, c.button, c.policy), c.result) << c.name;
    EXPECT_EQ(slot, c.slot_after) << c.name;
    EXPECT_EQ(carried, c.carried_after) << c.name;
  }
}

// An unresolved stack is refused from either side, in the slot or on the cursor, though kOpen
// would allow both moves for a plain stack.
TEST(SlotClick, UnresolvedStacksNeverMove) {
  // Declared as Cell so that both pairs below deduce to the same type, which the braced list
  // needs.
  const Cell unresolved = *ItemStack::new_unresolved("voxelmoor:stone", 5, NbtCompound{});
  for (const auto& [slot0, carried0] : {std::pair{unresolved, Cell{}}, std::pair{Cell{}, unresolved}}) {
    Cell slot = slot0;
    Cell carried = carried0;
    EXPECT_FALSE(inventory::apply_slot_click(slot, carried, 0, kOpen));
    EXPECT_EQ(slot, slot0);
    EXPECT_EQ(carried, carried0);
  }
}

// Sets the player's own screen, because click_slot refuses even a filled main slot while no screen
// is set.
PlayerInventory open_inventory() {
  PlayerInventory inv = PlayerInventory::make();
  inv.screen = InventoryOwnScreen{};
  return inv;
}

TEST(SlotClick, ClickRaisesTheRevisionOnceOrRefuses) {
  PlayerInventory inv = PlayerInventory::make();
  inv.main[0] = slot_clicks_stone(5);
  EXPECT_FALSE(inv.click_slot(ItemSlotKind::Main, 0, 0, false, fake_armor_rule()));  // no screen
  inv.screen = CraftingTableScreen{};
  EXPECT_FALSE(inv.click_slot(ItemSlotKind::Offhand, 0, 0, false, fake_armor_rule()));
  EXPECT_FALSE(inv.click_slot(ItemSlotKind::Armor, 0, 0, false, fake_armor_rule()));
  EXPECT_FALSE(inv.click_slot(ItemSlotKind::CraftingResult, 0, 0, false, fake_armor_rule()));
  // Four refusals so far, and none of them counted.
  EXPECT_EQ(inv.revision, 0u);
  EXPECT_TRUE(inv.click_slot(ItemSlotKind::Main, 0, 0, false, fake_armor_rule()));
  EXPECT_EQ(inv.carried, slot_clicks_stone(5));
  // Button 1 puts one of the five carried items into the ninth grid cell, which accepts clicks
  // while the crafting table screen is set.
  EXPECT_TRUE(inv.click_slot(ItemSlotKind::CraftingGrid, 8, 1, false, fake_armor_rule()));
  EXPECT_EQ(inv.crafting_grid[8], slot_clicks_stone(1));
  EXPECT_EQ(inv.revision, 2u);
}

// The stack is made with a maximum of 64 while its patch says 16. Such a stack is refused in the
// slot, on the cursor and as a drag candidate, and nothing about the inventory changes.
TEST(SlotClick, DisagreeingMaximumCannotBeClicked) {
  const ItemStack bad = *ItemStack::make("voxelmoor:stone", 5, 64, snbt("{'voxelmoor:max_stack_size':16}"));
  PlayerInventory inv = open_inventory();
  inv.main[0] = bad;
  EXPECT_FALSE(inv.click_slot(ItemSlotKind::Main, 0, 0, false, fake_armor_rule()));
  // The slot is emptied so that the next refusal can only come from the carried stack.
  inv.main[0].reset();
  inv.carried = bad;
  EXPECT_FALSE(inv.click_slot(ItemSlotKind::Main, 0, 0, false, fake_armor_rule()));
  EXPECT_FALSE(inv.drag_slot_compatible(ItemSlotKind::Main, 0, bad));
  EXPECT_EQ(inv.revision, 0u);
  EXPECT_EQ(inv.carried, bad);
}

TEST(SlotClick, ArmourSlotsPlaceOnlyWearableItems) {
  PlayerInventory inv = open_inventory();
  inv.carried = slot_clicks_stone(3);
  EXPECT_FALSE(inv.click_slot(ItemSlotKind::Armor, 1, 0, false, fake_armor_rule()));
  inv.armor[1] = plain("voxelmoor:stone", 1);  // restored from elsewhere; only stacking moves it
  // The slot will not take stone, so the click gathers its single stone onto the cursor instead: 3
  // + 1 = 4.
  EXPECT_TRUE(inv.click_slot(ItemSlotKind::Armor, 1, 0, false, fake_armor_rule()));
  EXPECT_FALSE(inv.armor[1]);
  EXPECT_EQ(inv.carried, slot_clicks_stone(4));
  // Dirt cannot stack onto the carried stone, and an exchange would have to place the stone, so
  // nothing moves.
  inv.armor[1] = dirt(1);
  EXPECT_FALSE(inv.click_slot(ItemSlotKind::Armor, 1, 0, false, fake_armor_rule()));
  inv.carried = slot_clicks_pumpkin(5);
  inv.armor[1].reset();
  EXPECT_FALSE(inv.click_slot(ItemSlotKind::Armor, 1, 0, false, fake_armor_rule()));  // not a chest piece
  EXPECT_TRUE(inv.click_slot(ItemSlotKind::Armor, 0, 0, false, fake_armor_rule()));
  EXPECT_EQ(inv.armor[0], slot_clicks_pumpkin(1));
  EXPECT_EQ(inv.carried, slot_clicks_pumpkin(4));
}

TEST(SlotClick, BindingArmourStaysOutsideCreative) {
  PlayerInventory inv = open_inventory();
  inv.registries = Shared<ActiveRegistries>::make();
  const ItemStack cursed =
      testing::checked_stack("voxelmoor:iron_helmet", snbt("{'voxelmoor:enchantments':{'voxelmoor:binding_curse':1}}"));
  inv.armor[0] = cursed;
  // The two clicks differ only in the creative flag. The refused one leaves the helmet in place,
  // so the second starts from the same state.
  EXPECT_FALSE(inv.click_slot(ItemSlotKind::Armor, 0, 0, false, fake_armor_rule()));
  EXPECT_TRUE(inv.click_slot(ItemSlotKind::Armor, 0, 0, true, fake_armor_rule()));
  EXPECT_EQ(inv.carried, cursed);
}

// Slots are visited in the order given, not by index. The first empty one, slot 4, is passed over
// while matching stacks are topped up: 70 - 4 into slot 0 - 1 into slot 3 = 65. Slot 4 then takes
// 64. Slot 1 stays empty although one item is left, since a call fills a single empty slot.
TEST(SlotClick, MoveIntoSlotsMergesThenFillsOneEmptySlot) {
  std::array<Cell, 5> slots{slot_clicks_stone(60), {}, dirt(3), slot_clicks_stone(63), {}};
  const std::array<std::size_t, 5> order{4, 0, 2, 3, 1};
  ItemStack moving = *slot_clicks_stone(70);
  EXPECT_TRUE(inventory::move_into_slots(slots, order, moving));
  EXPECT_EQ(slots[0], slot_clicks_stone(64));
  EXPECT_EQ(slots[3], slot_clicks_stone(64));
  EXPECT_EQ(slots[4], slot_clicks_stone(64));
  EXPECT_FALSE(slots[1]);
  EXPECT_EQ(moving.count, 1);

  std::array<Cell, 1> full{slot_clicks_stone(64)};
  // Index 7 lies outside the one-slot array and is skipped; slot 0 is full, so nothing moves and
  // the result is false.
  const std::array<std::size_t, 2> out_of_range{7, 0};
  ItemStack more = *slot_clicks_stone(5);
  EXPECT_FALSE(inventory::move_into_slots(full, out_of_range, more));
  EXPECT_EQ(more.count, 5);
}

TEST(SlotClick, WashingDyeOffTheHeldItem) {
  PlayerInventory inv = PlayerInventory::make();
  inv.selected_slot = 1;
  const auto leather = [](const char* patch) {
    return testing::checked_stack("voxelmoor:leather_chestplate", snbt(patch));
  };
  inv.main[1] = leather("{'voxelmoor:dyed_color':123}");
  inv.main[2] = leather("{'voxelmoor:dyed_color':123}");
  // The stack is dyed just like the other one, but slot 2 is not the selected slot.
  EXPECT_FALSE(inv.wash_dye_from_held_item(ItemSlotKind::Main, 2));
  EXPECT_TRUE(inv.wash_dye_from_held_item(ItemSlotKind::Main, 1));
  EXPECT_EQ(inv.main[1], leather("{}"));
  EXPECT_EQ(inv.revision, 1u);
  // The dye is already gone, so a second wash has nothing to do and must not raise the revision.
  EXPECT_FALSE(inv.wash_dye_from_held_item(ItemSlotKind::Main, 1));
  // The first patch names the dye both as a value and under a "!" key, the second gives it as
  // text. Both are refused and the stack stays exactly as it was.
  for (const char* refused :
       {"{'voxelmoor:dyed_color':123,'!voxelmoor:dyed_color':{}}", "{'voxelmoor:dyed_color':'red'}"}) {
    inv.offhand = leather(refused);
    const Cell before = inv.offhand;
    EXPECT_FALSE(inv.wash_dye_from_held_item(ItemSlotKind::Offhand, 0)) << refused;
    EXPECT_EQ(inv.offhand, before);
  }
  EXPECT_EQ(inv.revision, 1u);
}

// A drag in progress with the carried stack given, over the slots given.
PlayerInventory dragging(Cell carried, std::uint8_t button, std::vector<SlotAddress> slots = {}) {
  PlayerInventory inv = open_inventory();
  inv.carried = std::move(carried);
  inv.drag = DragRecord{.slots = {}, .button = button, .state = DragState::Carried};
  // Slots go through drag_update, not straight into the record, so its checks apply and each
  // accepted slot raises the revision. The cursor has to be filled first, because the carried
  // count limits the list.
  for (const SlotAddress s : slots) inv.drag_update(static_cast<ItemSlotKind>(s.kind), s.index);
  return inv;
}

// Kind 0 casts to ItemSlotKind::Main in dragging.
std::vector<SlotAddress> main_slots(std::uint8_t n) {
  std::vector<SlotAddress> out;
  for (std::uint8_t i = 0; i < n; ++i) out.push_back({0, i});
  return out;
}

// An empty slot counts as 0, so a run of slots can be compared in one go; n must not exceed the
// size of main.
std::vector<std::int32_t> main_counts(const PlayerInventory& inv, std::size_t n) {
  std::vector<std::int32_t> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(inv.main[i] ? inv.main[i]->count : 0);
  return out;
}

TEST(Drag, ReleaseSpreadsTheCarriedStack) {
  struct Case {
    std::uint8_t button;
    std::uint8_t slots;
    std::vector<std::int32_t> counts;
    std::int32_t carried;  // 0: nothing left
  };
  // Button 0 shares evenly and keeps the rest: 10 over 4 slots is 2 each with 2 left. Button 1
  // puts one in each slot: 10 - 3 = 7.
  const Case cases[] = {
      {0, 3, {3, 3, 3}, 1},
      {0, 4, {2, 2, 2, 2}, 2},
      {1, 3, {1, 1, 1}, 7},
      {0, 10, std::vector<std::int32_t>(10, 1), 0},
  };
  for (const Case& c : cases) {
    PlayerInventory inv = dragging(slot_clicks_stone(10), c.button, main_slots(c.slots));
    // Adding the slots has already raised the revision, so the release is measured from here.
    const std::uint64_t before = inv.revision;
    EXPECT_EQ(inv.drag_release(c.button), DragOutcome(DragDistributed{false}));
    EXPECT_EQ(main_counts(inv, c.slots), c.counts);
    EXPECT_EQ(inv.carried ? inv.carried->count : 0, c.carried);
    EXPECT_FALSE(inv.drag);
    EXPECT_EQ(inv.revision, before + 1);
  }
}

// Eleven slots are offered for ten items. The eleventh is turned away without raising the
// revision, which ends at 10, one for each slot taken.
TEST(Drag, ListHoldsNoMoreSlotsThanItems) {
  PlayerInventory inv = dragging(slot_clicks_stone(10), 0, main_slots(11));
  EXPECT_EQ(inv.drag->slots.size(), 10u);
  EXPECT_EQ(inv.revision, 10u);
  inv.drag_update(ItemSlotKind::Main, 0);
  EXPECT_EQ(inv.drag->slots.size(), 10u);
}

// With button 0 the share is 10 / 2 = 5, but slot 1 has room for 1. The 4 it cannot take stay on
// the cursor and are not passed on to slot 0. With button 1 both slots get one, leaving 8.
TEST(Drag, NearlyFullSlotTakesOnlyItsRoom) {
  for (const std::uint8_t button : {0, 1}) {
    PlayerInventory inv = open_inventory();
    inv.main[1] = slot_clicks_stone(63);
    inv.carried = slot_clicks_stone(10);
    inv.drag = DragRecord{.slots = {}, .button = button, .state = DragState::Carried};
    inv.drag_update(ItemSlotKind::Main, 0);
    inv.drag_update(ItemSlotKind::Main, 1);
    inv.drag_release(button);
    EXPECT_EQ(main_counts(inv, 2), (std::vector<std::int32_t>{button == 0 ? 5 : 1, 64}));
    EXPECT_EQ(inv.carried->count, button == 0 ? 4 : 8);
  }
}

TEST(Drag, ReleaseOutcomes) {
  PlayerInventory none = open_inventory();
  EXPECT_EQ(none.drag_release(0), DragOutcome(DragNothing{}));
  EXPECT_EQ(none.revision, 0u);

  // Releasing a button other than the one that began the drag ends the drag and moves nothing.
  PlayerInventory other = dragging(slot_clicks_stone(10), 0, main_slots(3));
  EXPECT_EQ(other.drag_release(1), DragOutcome(DragNothing{}));
  EXPECT_FALSE(other.drag);
  EXPECT_EQ(other.carried, slot_clicks_stone(10));

  PlayerInventory empty_list = dragging(slot_clicks_stone(10), 0);
  EXPECT_EQ(empty_list.drag_release(0), DragOutcome(DragClickReleaseSlot{}));
  // A drag over one slot is really a click: the release only names the slot and leaves the carried
  // stack for the caller to handle.
  PlayerInventory one = dragging(slot_clicks_stone(10), 0, {{0, 7}});
  EXPECT_EQ(one.drag_release(0), DragOutcome(DragClickSlot{ItemSlotKind::Main, 7}));
  EXPECT_EQ(one.carried, slot_clicks_stone(10));

  PlayerInventory no_slot = dragging(slot_clicks_stone(10), 0);
  // The state alone decides here: NoSlot gives the same outcome as an empty list, EmptyCursor
  // gives none.
  no_slot.drag->state = DragState::NoSlot;
  EXPECT_EQ(no_slot.drag_release(0), DragOutcome(DragClickReleaseSlot{}));
  PlayerInventory empty_cursor = dragging({}, 0);
  empty_cursor.drag->state = DragState::EmptyCursor;
  EXPECT_EQ(empty_cursor.drag_release(0), DragOutcome(DragNothing{}));
}

TEST(Drag, GridFlagEvenWhenTheGridSlotTakesNothing) {
  PlayerInventory inv = dragging(slot_clicks_stone(10), 0, {{0, 0}, {1, 2}});
  ASSERT_EQ(inv.drag->slots.size(), 2u);
  // The share is still 10 / 2 = 5, counted over the listed slots. The grid's part stays on the
  // cursor, and the outcome flag is true because a grid slot was listed, not because it changed.
  inv.crafting_grid[2] = dirt(1);  // no longer accepts stone
  EXPECT_EQ(inv.drag_release(0), DragOutcome(DragDistributed{true}));
  EXPECT_EQ(inv.crafting_grid[2], dirt(1));
  EXPECT_EQ(inv.main[0], slot_clicks_stone(5));
  EXPECT_EQ(inv.carried, slot_clicks_stone(5));
}

TEST(Drag, PreviewMatchesTheRelease) {
  PlayerInventory primary = dragging(slot_clicks_stone(10), 0, main_slots(3));
  auto preview = primary.drag_preview();
  ASSERT_TRUE(preview);
  ASSERT_EQ(preview->entries.size(), 3u);
  for (const auto& entry : preview->entries) EXPECT_EQ(entry.stack, slot_clicks_stone(3));
  EXPECT_EQ(preview->remainder, slot_clicks_stone(1));
  EXPECT_FALSE(preview->spent);

  PlayerInventory secondary = dragging(slot_clicks_stone(10), 1, main_slots(3));
  preview = secondary.drag_preview();
  for (const auto& entry : preview->entries) EXPECT_EQ(entry.stack, slot_clicks_stone(1));
  EXPECT_EQ(preview->remainder, slot_clicks_stone(7));

  // The share is 5 each, but the head slot holds 1 and marks the entry as overflowing, so 10 - 5 -
  // 1 = 4 remain.
  PlayerInventory head = dragging(slot_clicks_pumpkin(10), 0, {{0, 0}, {3, 0}});
  preview = head.drag_preview();
  ASSERT_EQ(preview->entries.size(), 2u);
  EXPECT_EQ(preview->entries[1].stack, slot_clicks_pumpkin(1));
  EXPECT_TRUE(preview->entries[1].overflow);
  EXPECT_EQ(preview->remainder, slot_clicks_pumpkin(4));

  // One slot will be a click on release, so the preview shows no stack there and keeps all ten in
  // the remainder.
  PlayerInventory single = dragging(slot_clicks_stone(10), 0, {{0, 4}});
  preview = single.drag_preview();
  ASSERT_EQ(preview->entries.size(), 1u);
  EXPECT_FALSE(preview->entries[0].stack);
  EXPECT_EQ(preview->remainder, slot_clicks_stone(10));

  // Two items over two slots leave nothing on the cursor, which is what spent reports.
  PlayerInventory spent = dragging(slot_clicks_stone(2), 0, main_slots(2));
  EXPECT_TRUE(spent.drag_preview()->spent);
  spent.drag->state = DragState::EmptyCursor;
  EXPECT_FALSE(spent.drag_preview());
}

}  // namespace
}  // namespace loam
