/*
 * Runs the slot operations of a PlayerInventory in memory: quick move, hotbar swap, drops and
 * picking a matching stack. The tests set cells and the open screen directly, call an operation,
 * then compare cells, returned drops and the revision. Where the revision is checked, a successful
 * quick move, swap, slot drop or pick raises it by one, however many cells it touched. A refusal
 * leaves it alone, with one exception for the recipe placement record.
 */
#include "session/items/quick_move.h"

#include <gtest/gtest.h>

#include "session/items/inventory.h"
#include "session/items/tests/inventory_test_support.h"

namespace loam {
namespace {

using testing::checked_stack;
using testing::fake_armor_rule;
using testing::plain;
using testing::snbt;

using Cell = std::optional<ItemStack>;

// The rule is built on the first call and then shared by reference, so tests can pass rule() to
// every operation without building it again.
const ArmorChangeRule& rule() {
  static const ArmorChangeRule r = fake_armor_rule();
  return r;
}

// The stack helpers return a Cell, so comparing one with a slot also fails when the slot is empty.
Cell quick_move_planks(std::int32_t n) { return plain("voxelmoor:oak_planks", n); }
Cell stone(std::int32_t n) { return plain("voxelmoor:stone", n); }
Cell pumpkin(std::int32_t n) { return plain("voxelmoor:carved_pumpkin", n); }
Cell helmet() { return plain("voxelmoor:iron_helmet", 1); }
Cell enchanted_sword() {
  return checked_stack("voxelmoor:diamond_sword", snbt(R"({"voxelmoor:enchantments": {"voxelmoor:sharpness": 1}})"));
}

// Starts from a fresh inventory at revision 0, which the absolute revision checks depend on.
PlayerInventory with_screen(InventoryScreen screen) {
  PlayerInventory inv = PlayerInventory::make();
  inv.screen = screen;
  return inv;
}

TEST(QuickMove, HotbarStackMergesIntoStorageThenFillsTheFirstEmptySlot) {
  PlayerInventory inv = with_screen(InventoryOwnScreen{});
  inv.main[3] = quick_move_planks(20);
  inv.main[12] = quick_move_planks(50);
  // Merging comes before empty slots, although slot 9 lies ahead of slot 12. Of the 20 planks, 14
  // bring slot 12 from 50 to 64 and the other 6 go to slot 9, the first storage slot. Both steps
  // count as one revision.
  EXPECT_TRUE(inv.quick_move(ItemSlotKind::Main, 3, false, rule()));
  EXPECT_EQ(inv.main[12], quick_move_planks(64));
  EXPECT_EQ(inv.main[9], quick_move_planks(6));
  EXPECT_FALSE(inv.main[3]);
  EXPECT_EQ(inv.revision, 1u);
}

TEST(QuickMove, WearablesGoIntoTheirEmptySlotFirst) {
  PlayerInventory inv = with_screen(InventoryOwnScreen{});
  inv.main[20] = helmet();
  EXPECT_TRUE(inv.quick_move(ItemSlotKind::Main, 20, false, rule()));
  EXPECT_EQ(inv.armor[0], helmet());
  EXPECT_FALSE(inv.main[20]);

  // With the head slot taken the helmet moves between storage and hotbar instead.
  inv.main[20] = helmet();
  // Slot 20 is storage, so the ordinary route leads to the hotbar and fills it from slot 0.
  EXPECT_TRUE(inv.quick_move(ItemSlotKind::Main, 20, false, rule()));
  EXPECT_EQ(inv.main[0], helmet());
  EXPECT_FALSE(inv.main[20]);

  // A shield goes to the offhand.
  inv.main[21] = plain("voxelmoor:shield", 1);
  EXPECT_TRUE(inv.quick_move(ItemSlotKind::Main, 21, false, rule()));
  EXPECT_EQ(inv.offhand, plain("voxelmoor:shield", 1));
}

TEST(QuickMove, OneOfFiveHeadItemsIsWornAndTheRestTakeTheOrdinaryRoute) {
  PlayerInventory inv = with_screen(InventoryOwnScreen{});
  inv.main[10] = pumpkin(5);
  // One call does two moves: a single pumpkin goes to the head slot, then the remaining 4 take the
  // storage-to-hotbar route into slot 0, leaving the source empty.
  EXPECT_TRUE(inv.quick_move(ItemSlotKind::Main, 10, false, rule()));
  EXPECT_EQ(inv.armor[0], pumpkin(1));
  EXPECT_EQ(inv.main[0], pumpkin(4));
  EXPECT_FALSE(inv.main[10]);
}

TEST(QuickMove, ChestStacksFillTheHotbarFromTheRight) {
  PlayerInventory inv = PlayerInventory::make();
  std::array<Cell, kChestSlots> chest{};
  chest[4] = stone(10);
  // Opening the chest copies its cells into the inventory's container, and the later checks
  // dereference that container, hence the ASSERT.
  ASSERT_TRUE(inv.open_chest({0, 0, 0}, chest));
  EXPECT_TRUE(inv.quick_move(ItemSlotKind::Container, 4, false, rule()));
  // Slot 8 is the far right of the hotbar. Moves from storage fill it from slot 0 instead, so the
  // direction depends on the source.
  EXPECT_EQ(inv.main[8], stone(10));
  EXPECT_FALSE(inv.container->slots[4]);
  // And back into the chest's first free slot.
  EXPECT_TRUE(inv.quick_move(ItemSlotKind::Main, 8, false, rule()));
  EXPECT_EQ(inv.container->slots[0], stone(10));
}

TEST(QuickMove, CraftingTableGridTakesMainStacksFirst) {
  PlayerInventory inv = with_screen(CraftingTableScreen{});
  inv.main[20] = quick_move_planks(10);
  inv.crafting_grid[4] = quick_move_planks(5);
  // The planks join the 5 in grid cell 4 to make 15, although cell 0 is empty: merging wins over
  // the first free cell in the grid too.
  EXPECT_TRUE(inv.quick_move(ItemSlotKind::Main, 20, false, rule()));
  EXPECT_EQ(inv.crafting_grid[4], quick_move_planks(15));
  EXPECT_FALSE(inv.main[20]);

  inv.main[20] = stone(3);
  EXPECT_TRUE(inv.quick_move(ItemSlotKind::Main, 20, false, rule()));
  EXPECT_EQ(inv.crafting_grid[0], stone(3));

  // A grid stack goes back into storage.
  EXPECT_TRUE(inv.quick_move(ItemSlotKind::CraftingGrid, 4, false, rule()));
  // The whole hotbar is empty here, yet the stack lands in slot 9, so storage is tried before the
  // hotbar.
  EXPECT_EQ(inv.main[9], quick_move_planks(15));
}

TEST(QuickMove, RefusalsChangeNothing) {
  struct Case {
    const char* name;
    InventoryScreen screen;
    ItemSlotKind kind;
    std::uint8_t index;
  };
  // Every case runs against the same filled inventory. Grid cell 4 and armor slot 1 hold stacks on
  // purpose, so those refusals cannot come from an empty source. Index 4 is the first past the own
  // screen's four grid cells, and index 36 the first past the main slots. Main slot 6 is left
  // unset for the empty case.
  const Case cases[] = {
      {"no screen", std::monostate{}, ItemSlotKind::Main, 0},
      {"result slot", InventoryOwnScreen{}, ItemSlotKind::CraftingResult, 0},
      {"container kind without chest", InventoryOwnScreen{}, ItemSlotKind::Container, 0},
      {"grid index past the small grid", InventoryOwnScreen{}, ItemSlotKind::CraftingGrid, 4},
      {"armour on the table", CraftingTableScreen{}, ItemSlotKind::Armor, 0},
      {"offhand on the table", CraftingTableScreen{}, ItemSlotKind::Offhand, 0},
      {"main index 36", InventoryOwnScreen{}, ItemSlotKind::Main, 36},
      {"cursed armour", InventoryOwnScreen{}, ItemSlotKind::Armor, 1},
      {"unchecked stack", InventoryOwnScreen{}, ItemSlotKind::Main, 5},
      {"empty slot", InventoryOwnScreen{}, ItemSlotKind::Main, 6},
      {"chest screen without container", ChestScreen{}, ItemSlotKind::Main, 0},
  };
  for (const Case& c : cases) {
    PlayerInventory inv = with_screen(c.screen);
    inv.main[0] = stone(5);
    inv.crafting_grid[4] = stone(5);
    // The binding curse is what keeps this piece in its slot.
    inv.armor[1] = checked_stack("voxelmoor:iron_chestplate",
                                 snbt(R"({"voxelmoor:enchantments": {"voxelmoor:binding_curse": 1}})"));
    inv.offhand = stone(5);
    // The patch names a maximum the stack does not hold.
    inv.main[5] = *ItemStack::make("voxelmoor:stone", 5, 64, snbt(R"({"voxelmoor:max_stack_size": 16})"));
    // A full copy taken just before the call, so the comparisons show that a refused move leaves
    // no half-done step behind.
    const PlayerInventory before = inv;
    EXPECT_FALSE(inv.quick_move(c.kind, c.index, false, rule())) << c.name;
    EXPECT_EQ(inv.main, before.main) << c.name;
    EXPECT_EQ(inv.armor, before.armor) << c.name;
    EXPECT_EQ(inv.revision, before.revision) << c.name;
  }
}

TEST(HotbarSwap, SameSlotSplitsAnOverfullStack) {
  for (const bool creative : {false, true}) {
    PlayerInventory inv = with_screen(InventoryOwnScreen{});
    inv.main[2] = stone(80);
    // Naming the same slot twice means splitting, not swapping: 80 stone is cut to the maximum of
    // 64 and the surplus 16 goes to slot 0, in creative and outside it alike.
    auto drops = inv.hotbar_swap(ItemSlotKind::Main, 2, ItemSlotKind::Main, 2, creative, nullptr, rule());
    ASSERT_TRUE(drops);
    EXPECT_TRUE(drops->empty());
    EXPECT_EQ(inv.main[2], stone(64));
    EXPECT_EQ(inv.main[0], stone(16));

    // Nothing fits: dropped outside creative, destroyed in it.
    for (auto& cell : inv.main) cell = quick_move_planks(64);
    // The other cells now hold full stacks of planks, so the surplus 16 can neither merge nor find
    // an empty slot.
    inv.main[2] = stone(80);
    drops = inv.hotbar_swap(ItemSlotKind::Main, 2, ItemSlotKind::Main, 2, creative, nullptr, rule());
    ASSERT_TRUE(drops);
    EXPECT_EQ(*drops, creative ? std::vector<ItemStack>{} : std::vector<ItemStack>{*stone(16)});
  }
  PlayerInventory inv = with_screen(InventoryOwnScreen{});
  inv.main[2] = stone(64);
  // Exactly 64 is not overfull, so there is nothing to split and the call is refused.
  EXPECT_FALSE(inv.hotbar_swap(ItemSlotKind::Main, 2, ItemSlotKind::Main, 2, false, nullptr, rule()));
  EXPECT_EQ(inv.revision, 0u);
}

TEST(HotbarSwap, ArmourSlotTakesOneWearableAndReturnsTheOldPiece) {
  PlayerInventory inv = with_screen(InventoryOwnScreen{});
  inv.armor[0] = helmet();
  inv.main[1] = pumpkin(3);
  // Of the 3 pumpkins one is worn and 2 stay in hotbar slot 1. That slot is therefore still taken,
  // and the old helmet goes to the first empty main slot, 0, rather than trading places. It found
  // room, so nothing is dropped.
  const auto drops = inv.hotbar_swap(ItemSlotKind::Armor, 0, ItemSlotKind::Main, 1, false, nullptr, rule());
  ASSERT_TRUE(drops);
  EXPECT_TRUE(drops->empty());
  EXPECT_EQ(inv.armor[0], pumpkin(1));
  EXPECT_EQ(inv.main[1], pumpkin(2));
  EXPECT_EQ(inv.main[0], helmet());
  EXPECT_EQ(inv.revision, 1u);

  // Something that does not fit the head slot is refused.
  inv.main[1] = stone(1);
  EXPECT_FALSE(inv.hotbar_swap(ItemSlotKind::Armor, 0, ItemSlotKind::Main, 1, false, nullptr, rule()));
}

TEST(HotbarSwap, ExchangesAndRefusals) {
  PlayerInventory inv = with_screen(InventoryOwnScreen{});
  inv.main[20] = stone(5);
  inv.main[4] = quick_move_planks(7);
  // The first pair names the source slot and the second the hotbar or offhand slot to trade with.
  ASSERT_TRUE(inv.hotbar_swap(ItemSlotKind::Main, 20, ItemSlotKind::Main, 4, false, nullptr, rule()));
  EXPECT_EQ(inv.main[4], stone(5));
  EXPECT_EQ(inv.main[20], quick_move_planks(7));
  // An empty partner is allowed: the offhand held nothing, so slot 20 ends up empty.
  ASSERT_TRUE(inv.hotbar_swap(ItemSlotKind::Main, 20, ItemSlotKind::Offhand, 0, false, nullptr, rule()));
  EXPECT_EQ(inv.offhand, quick_move_planks(7));
  EXPECT_FALSE(inv.main[20]);

  // Taken after the two exchanges, so the refusals below are measured against this value and not a
  // fixed number.
  const std::uint64_t revision = inv.revision;
  EXPECT_FALSE(inv.hotbar_swap(ItemSlotKind::Main, 20, ItemSlotKind::Main, 9, false, nullptr, rule()));
  EXPECT_FALSE(inv.hotbar_swap(ItemSlotKind::Main, 21, ItemSlotKind::Main, 5, false, nullptr, rule()));  // both empty
  EXPECT_FALSE(inv.hotbar_swap(ItemSlotKind::Container, 0, ItemSlotKind::Main, 4, false, nullptr, rule()));
  inv.carried = stone(1);
  // Slot 4 still holds 5 stone, so this is not the both-empty case again: a carried stack blocks
  // the swap.
  EXPECT_FALSE(inv.hotbar_swap(ItemSlotKind::Main, 20, ItemSlotKind::Main, 4, false, nullptr, rule()));
  EXPECT_EQ(inv.revision, revision);

  // A grid source clears the placement record even when the swap is then refused.
  inv.carried.reset();
  inv.placement = RecipeId{"voxelmoor", "torch"};
  // Grid index 5 lies outside the own screen's small grid, so the swap returns no value, but the
  // placement record is cleared first and costs one revision. Callers cannot take an empty result
  // as proof that the inventory is unchanged.
  EXPECT_FALSE(inv.hotbar_swap(ItemSlotKind::CraftingGrid, 5, ItemSlotKind::Main, 4, false, nullptr, rule()));
  EXPECT_FALSE(inv.placement);
  EXPECT_EQ(inv.revision, revision + 1);
}

TEST(DropFromSlot, WholeOrOneItem) {
  PlayerInventory inv = with_screen(InventoryOwnScreen{});
  inv.main[7] = stone(5);
  // The first flag chooses the whole stack. Without it one of the 5 stone leaves and 4 stay; with
  // it those 4 leave together.
  EXPECT_EQ(inv.drop_from_slot(ItemSlotKind::Main, 7, false, false, rule()), stone(1));
  EXPECT_EQ(inv.main[7], stone(4));
  EXPECT_EQ(inv.drop_from_slot(ItemSlotKind::Main, 7, true, false, rule()), stone(4));
  EXPECT_FALSE(inv.main[7]);
  EXPECT_EQ(inv.revision, 2u);

  inv.crafting_result = stone(1);
  // The result slot refuses although it holds a stack.
  EXPECT_FALSE(inv.drop_from_slot(ItemSlotKind::CraftingResult, 0, true, false, rule()));
  inv.main[7] = stone(5);
  inv.carried = stone(1);
  // Slot 7 is refilled before this, so the carried stack is the reason for the refusal. It is
  // cleared again before the screen is closed, which keeps the two conditions apart.
  EXPECT_FALSE(inv.drop_from_slot(ItemSlotKind::Main, 7, true, false, rule()));
  inv.carried.reset();
  inv.screen = std::monostate{};
  EXPECT_FALSE(inv.drop_from_slot(ItemSlotKind::Main, 7, true, false, rule()));
  EXPECT_EQ(inv.revision, 2u);
}

TEST(DropCarried, TakesOnlyCheckedStacksAndLeavesTheRevision) {
  PlayerInventory inv = with_screen(InventoryOwnScreen{});
  inv.carried = stone(3);
  // The function is static and sees only the optional it is given, so it cannot touch the
  // revision. From 3 stone it takes 1, then the remaining 2, and leaves the optional empty.
  EXPECT_EQ(PlayerInventory::drop_carried(inv.carried, false), stone(1));
  EXPECT_EQ(PlayerInventory::drop_carried(inv.carried, true), stone(2));
  EXPECT_FALSE(inv.carried);
  EXPECT_FALSE(PlayerInventory::drop_carried(inv.carried, true));
  Cell unresolved = *ItemStack::new_unresolved("voxelmoor:stone", 3, NbtCompound{});
  EXPECT_FALSE(PlayerInventory::drop_carried(unresolved, true));
  // A refused stack has to stay where it was, otherwise the item would be lost.
  EXPECT_TRUE(unresolved);
  EXPECT_EQ(inv.revision, 0u);
}

TEST(PickMatchingStack, SelectsAHotbarMatch) {
  PlayerInventory inv = PlayerInventory::make();
  inv.main[5] = stone(3);
  // Only the selection moves, from 0 to 5; the stack stays put. The match ignores the count, since
  // 1 stone finds a stack of 3.
  EXPECT_TRUE(inv.pick_matching_stack(*stone(1), false));
  EXPECT_EQ(inv.selected_slot, 5);
  // The match is already selected, so nothing changes and the revision stays at 1.
  EXPECT_FALSE(inv.pick_matching_stack(*stone(1), false));
  EXPECT_EQ(inv.revision, 1u);
  inv.screen = InventoryOwnScreen{};
  inv.selected_slot = 0;
  // The selection was put back to 0, so a pick would have work to do; the open screen is what
  // refuses it.
  EXPECT_FALSE(inv.pick_matching_stack(*stone(1), false));
}

TEST(PickMatchingStack, BringsAStorageMatchIntoTheHand) {
  PlayerInventory inv = PlayerInventory::make();
  for (std::size_t i = 0; i < kHotbarSlots; ++i) inv.main[i] = quick_move_planks(1);
  inv.main[20] = stone(3);
  inv.selected_slot = 3;
  // No hotbar slot holds stone, so the storage stack trades places with the planks in the selected
  // slot, and the selection itself stays at 3.
  EXPECT_TRUE(inv.pick_matching_stack(*stone(1), false));
  EXPECT_EQ(inv.selected_slot, 3);
  EXPECT_EQ(inv.main[3], stone(3));
  EXPECT_EQ(inv.main[20], quick_move_planks(1));

  // Enchanted hotbar stacks are passed over, starting at the selection and wrapping round.
  inv.main[3] = enchanted_sword();
  inv.main[4] = enchanted_sword();
  inv.main[20] = stone(3);
  // The search starts at slot 3, passes the swords in 3 and 4 and settles on 5, which becomes the
  // new selection.
  EXPECT_TRUE(inv.pick_matching_stack(*stone(1), false));
  EXPECT_EQ(inv.selected_slot, 5);
  EXPECT_EQ(inv.main[5], stone(3));
}

TEST(PickMatchingStack, CreativeWithoutMatch) {
  PlayerInventory inv = PlayerInventory::make();
  for (std::size_t i = 0; i < kHotbarSlots; ++i) inv.main[i] = quick_move_planks(1);
  inv.main[2].reset();
  inv.selected_slot = 7;
  // Outside creative a pick cannot make a stack that the inventory lacks.
  EXPECT_FALSE(inv.pick_matching_stack(*stone(1), false));
  EXPECT_TRUE(inv.pick_matching_stack(*stone(1), true));
  EXPECT_EQ(inv.selected_slot, 2);  // 7, 8, 0, 1, 2
  EXPECT_EQ(inv.main[2], stone(1));

  // A full hotbar: the selected stack moves to the first empty main slot.
  EXPECT_TRUE(inv.pick_matching_stack(plain("voxelmoor:dirt", 1), true));
  EXPECT_EQ(inv.main[2], plain("voxelmoor:dirt", 1));
  // Slots 0 to 8 are all taken, so the first empty main slot is 9, and the displaced stone goes
  // there instead of being lost.
  EXPECT_EQ(inv.main[9], stone(1));

  // An unresolved stack of the same id ends the pick.
  inv.main[30] = *ItemStack::new_unresolved("voxelmoor:cobblestone", 1, NbtCompound{});
  // Even creative makes no new cobblestone here, although there are empty slots for it.
  EXPECT_FALSE(inv.pick_matching_stack(plain("voxelmoor:cobblestone", 1), true));
}

}  // namespace
}  // namespace loam
