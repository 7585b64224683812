/*
 * Checks the player inventory through its public calls, with `revision` as the witness: it rises
 * when a call changes a slot and stays put when the call is refused. The cases place stacks
 * straight into the fields, which leaves `revision` alone, and then read, set, consume, add or
 * exchange. What can be reached depends on `screen`, and the hand calls depend on `selected_slot`,
 * so both are set beforehand. The later cases cover clones and shared handles, equipment state,
 * the armour cache and the sprint trigger, whose countdown carries over from one tick to the next.
 */
#include "session/items/inventory.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "session/items/tests/item_test_support.h"

namespace loam {
namespace {

using testing::snbt;

// Dereferences the result of `make` without a check, so the arguments must be ones it accepts. A
// count above the maximum is among them: 70 with a maximum of 64 is used below to force a split.
ItemStack inventory_stack(std::string id, std::int32_t count, std::uint32_t max = 64) {
  return *ItemStack::make(std::move(id), count, max, NbtCompound{});
}

TEST(PlayerInventory, StarterBlocksFillThreeHotbarSlots) {
  const PlayerInventory inv = PlayerInventory::with_starter_blocks();
  EXPECT_EQ(inv.revision, 0u);
  EXPECT_EQ(inv.main[0], inventory_stack("voxelmoor:grass_block", 64));
  EXPECT_EQ(inv.main[1], inventory_stack("voxelmoor:dirt", 64));
  EXPECT_EQ(inv.main[2], inventory_stack("voxelmoor:stone", 64));
  // The scan over the whole of `main` rules out a fourth filled slot, which the three comparisons
  // above cannot do.
  EXPECT_EQ(std::ranges::count_if(inv.main, [](const auto& s) { return s.has_value(); }), 3);
  EXPECT_TRUE(inv.recipe_book);
  EXPECT_FALSE(inv.registries);
}

TEST(PlayerInventory, CloneSharesHandlesAndCopiesStacks) {
  PlayerInventory inv = PlayerInventory::with_starter_blocks();
  inv.registries = Shared<ActiveRegistries>::make();
  const PlayerInventory copy = inv.clone();
  // A clone takes another handle to the same recipe book and registries but copies the stacks by
  // value, so a later count change on one side stays there.
  EXPECT_TRUE(Shared<RecipeBook>::same(copy.recipe_book, inv.recipe_book));
  EXPECT_TRUE(Shared<ActiveRegistries>::same(*copy.registries, *inv.registries));
  EXPECT_NE(&copy.main[0]->id, &inv.main[0]->id);
  inv.main[0]->count = 1;
  EXPECT_EQ(copy.main[0]->count, 64);
}

TEST(PlayerInventory, AddressesDependOnTheScreen) {
  PlayerInventory inv = PlayerInventory::make();
  inv.armor[0] = inventory_stack("voxelmoor:iron_helmet", 1, 1);
  // Cells 3 and 4 lie on either side of the limit that applies without a crafting table, so equal
  // stacks are readable in one and hidden in the other.
  inv.crafting_grid[3] = inventory_stack("voxelmoor:stick", 1);
  inv.crafting_grid[4] = inventory_stack("voxelmoor:stick", 1);
  // No screen: armour reads through `slot`, never through `slot_in_screen`; grid 0 to 3 only.
  EXPECT_TRUE(inv.slot(ItemSlotKind::Armor, 0));
  EXPECT_FALSE(inv.slot_in_screen(ItemSlotKind::Armor, 0));
  EXPECT_TRUE(inv.slot(ItemSlotKind::CraftingGrid, 3));
  EXPECT_FALSE(inv.slot(ItemSlotKind::CraftingGrid, 4));
  EXPECT_TRUE(inv.slot_in_screen(ItemSlotKind::CraftingGrid, 3));
  EXPECT_FALSE(inv.slot_in_screen(ItemSlotKind::CraftingGrid, 4));
  // Main slots run from 0 to 35, so 36 is out of range and gives an empty answer instead of a
  // fatal stop.
  EXPECT_FALSE(inv.slot(ItemSlotKind::Main, 36));
  EXPECT_FALSE(inv.slot(ItemSlotKind::Container, 0));
  EXPECT_FALSE(inv.slot(ItemSlotKind::NoSlot, 0));
  inv.screen = InventoryOwnScreen{};
  // The player's own screen is what makes armour addressable here, for indexes 0 to 3.
  EXPECT_TRUE(inv.slot_in_screen(ItemSlotKind::Armor, 0));
  EXPECT_FALSE(inv.slot_in_screen(ItemSlotKind::Armor, 4));
  inv.screen = CraftingTableScreen{};
  // The table uncovers cell 4, which was hidden before. It shows no armour, so `slot_in_screen`
  // refuses the helmet that `slot` still finds.
  EXPECT_TRUE(inv.slot(ItemSlotKind::CraftingGrid, 4));
  EXPECT_FALSE(inv.slot_in_screen(ItemSlotKind::Armor, 0));
  EXPECT_TRUE(inv.slot(ItemSlotKind::Armor, 0));
  EXPECT_FALSE(inv.slot_in_screen(ItemSlotKind::CraftingResult, 0));
}

TEST(PlayerInventory, SetSlotRefusesEqualStacksAndTheResultSlot) {
  PlayerInventory inv = PlayerInventory::make();
  // Empty over empty counts as equal, so nothing changes and the caller gets false.
  EXPECT_FALSE(inv.set_slot(ItemSlotKind::Main, 0, std::nullopt));
  EXPECT_TRUE(inv.set_slot(ItemSlotKind::Main, 0, inventory_stack("voxelmoor:dirt", 3)));
  EXPECT_EQ(inv.revision, 1u);
  // Writing the same id and count again keeps `revision` at 1, so an equal write does not look
  // like a change to code that compares revisions.
  EXPECT_FALSE(inv.set_slot(ItemSlotKind::Main, 0, inventory_stack("voxelmoor:dirt", 3)));
  EXPECT_EQ(inv.revision, 1u);
  EXPECT_TRUE(inv.set_slot(ItemSlotKind::Main, 0, inventory_stack("voxelmoor:dirt", 4)));
  EXPECT_FALSE(inv.set_slot(ItemSlotKind::CraftingResult, 0, inventory_stack("voxelmoor:dirt", 4)));
  EXPECT_FALSE(inv.set_slot(ItemSlotKind::Container, 0, inventory_stack("voxelmoor:dirt", 4)));
  EXPECT_TRUE(inv.set_slot(ItemSlotKind::Main, 0, std::nullopt));
  // Three writes took effect: 3 dirt, 4 dirt and the clearing. The refused ones added nothing.
  EXPECT_EQ(inv.revision, 3u);
  EXPECT_FALSE(inv.crafting_result);
}

TEST(PlayerInventory, ConsumeOneOnlyFromTheHands) {
  PlayerInventory inv = PlayerInventory::make();
  inv.selected_slot = 2;
  inv.main[2] = inventory_stack("voxelmoor:dirt", 1);
  inv.main[3] = inventory_stack("voxelmoor:dirt", 5);
  inv.offhand = *ItemStack::new_unresolved("voxelmoor:dirt", 5, NbtCompound{});
  // Slot 3 holds enough items, but slot 2 is the selected one, so slot 3 is not a hand.
  EXPECT_FALSE(inv.consume_one_in_hand(ItemSlotKind::Main, 3));
  // The offhand is a hand and holds 5 items, but its stack was built unresolved, and such a stack
  // is not consumed from.
  EXPECT_FALSE(inv.consume_one_in_hand(ItemSlotKind::Offhand, 0));
  EXPECT_EQ(inv.revision, 0u);
  // Taking the last item empties the slot instead of leaving a stack of 0. The repeat call below
  // therefore meets an empty hand and is refused.
  EXPECT_TRUE(inv.consume_one_in_hand(ItemSlotKind::Main, 2));
  EXPECT_FALSE(inv.main[2]);
  EXPECT_EQ(inv.revision, 1u);
  EXPECT_FALSE(inv.consume_one_in_hand(ItemSlotKind::Main, 2));
}

TEST(PlayerInventory, AddStackSplitsOverSlotsInOneRevisionStep) {
  PlayerInventory inv = PlayerInventory::make();
  std::optional<ItemStack> picked = inventory_stack("voxelmoor:dirt", 70);
  // The result pairs whether the argument was used up with the number of items stored. Here 70
  // becomes 64 in slot 0 and 6 in slot 1, and the two writes together raise `revision` by one.
  EXPECT_EQ(inv.add_stack(picked, false), (AddStackResult{true, 70}));
  EXPECT_FALSE(picked);
  EXPECT_EQ(inv.main[0]->count, 64);
  EXPECT_EQ(inv.main[1]->count, 6);
  EXPECT_EQ(inv.revision, 1u);
}

TEST(PlayerInventory, AddStackPrefersSelectedThenOffhandThenFirstSlot) {
  PlayerInventory inv = PlayerInventory::make();
  inv.selected_slot = 4;
  inv.main[4] = inventory_stack("voxelmoor:dirt", 10);
  inv.main[0] = inventory_stack("voxelmoor:dirt", 10);
  inv.offhand = inventory_stack("voxelmoor:dirt", 60);
  // The sum is 61 and reaches three stops: 54 fill slot 4 from 10 to 64, 4 fill the offhand from
  // 60 to 64, and the last 3 raise slot 0 from 10 to 13. Nothing is left for slot 1.
  std::optional<ItemStack> picked = inventory_stack("voxelmoor:dirt", 64 - 10 + 4 + 3);
  EXPECT_EQ(inv.add_stack(picked, false), (AddStackResult{true, 61}));
  EXPECT_EQ(inv.main[4]->count, 64);
  EXPECT_EQ(inv.offhand->count, 64);
  EXPECT_EQ(inv.main[0]->count, 13);
  EXPECT_FALSE(inv.main[1]);
}

TEST(PlayerInventory, AddStackToAFullInventory) {
  PlayerInventory inv = PlayerInventory::make();
  for (auto& cell : inv.main) cell = inventory_stack("voxelmoor:stone", 64);
  std::optional<ItemStack> picked = inventory_stack("voxelmoor:dirt", 5);
  EXPECT_EQ(inv.add_stack(picked, false), (AddStackResult{false, 0}));
  EXPECT_EQ(picked, inventory_stack("voxelmoor:dirt", 5));
  EXPECT_EQ(inv.revision, 0u);
  // With the flag true, what does not fit is discarded: the argument is emptied and reported as
  // used up, yet 0 items were stored and `revision` does not move.
  EXPECT_EQ(inv.add_stack(picked, true), (AddStackResult{true, 0}));
  EXPECT_FALSE(picked);
  EXPECT_EQ(inv.revision, 0u);

  // Room for part of it: the rest stays in the argument.
  inv.main[7].reset();
  picked = inventory_stack("voxelmoor:dirt", 70);
  // The freed slot 7 takes 64 of the 70. The 6 left over make the first value false even though
  // items were stored.
  EXPECT_EQ(inv.add_stack(picked, false), (AddStackResult{false, 64}));
  EXPECT_EQ(picked->count, 6);
}

TEST(PlayerInventory, AddStackHandsBackUncheckedStacks) {
  PlayerInventory inv = PlayerInventory::make();
  const ItemStack unresolved = *ItemStack::new_unresolved("voxelmoor:dirt", 5, NbtCompound{});
  // Resolved with a maximum of 64 while its own patch says 16, so the stack contradicts itself.
  const ItemStack disagreeing = *ItemStack::make("voxelmoor:dirt", 5, 64, snbt("{'voxelmoor:max_stack_size':16}"));
  for (const ItemStack& given : {unresolved, disagreeing}) {
    std::optional<ItemStack> picked = given;
    // The flag is true, which would discard a stack that merely did not fit. These stacks come
    // back unchanged instead, so a failed check does not cost the player the items.
    EXPECT_EQ(inv.add_stack(picked, true), (AddStackResult{false, 0}));
    EXPECT_EQ(picked, given);
  }
  std::optional<ItemStack> none;
  EXPECT_EQ(inv.add_stack(none, true), (AddStackResult{false, 0}));
  EXPECT_EQ(inv.revision, 0u);
  EXPECT_TRUE(std::ranges::none_of(inv.main, [](const auto& s) { return s.has_value(); }));
}

// GoogleTest runs suites whose name ends in `DeathTest` ahead of the others.
TEST(PlayerInventoryDeathTest, SelectedSlotAboveTheMainSlotsIsFatal) {
  PlayerInventory inv = PlayerInventory::make();
  inv.selected_slot = 36;
  std::optional<ItemStack> picked = inventory_stack("voxelmoor:dirt", 1);
  // A death check runs its statement in a child process, so `inv` is still usable for the second
  // one. Both calls stop the program on a selected slot of 36 instead of returning a refusal.
  EXPECT_DEATH(inv.add_stack(picked, false), "selected slot above 35");
  EXPECT_DEATH(inv.consume_one_in_hand(ItemSlotKind::Main, 36), "selected slot above 35");
}

TEST(PlayerInventory, ExchangeHandItem) {
  PlayerInventory inv = PlayerInventory::make();
  inv.main[0] = inventory_stack("voxelmoor:bucket", 1, 16);
  // The single bucket is the last of its stack, so the result takes over the hand slot itself and
  // the exchange costs one revision step.
  EXPECT_TRUE(std::holds_alternative<ExchangeNothingToDrop>(
      inv.exchange_hand_item(ItemSlotKind::Main, 0, inventory_stack("voxelmoor:water_bucket", 1, 1), false)));
  EXPECT_EQ(inv.main[0]->id, "voxelmoor:water_bucket");
  EXPECT_EQ(inv.revision, 1u);

  inv.main[0] = inventory_stack("voxelmoor:bucket", 3, 16);
  // Main slots 5 and 6 are empty and are not the slot that just served as the hand, so both calls
  // are refused and `revision` stays at 1.
  EXPECT_TRUE(std::holds_alternative<ExchangeRefused>(
      inv.exchange_hand_item(ItemSlotKind::Main, 5, inventory_stack("voxelmoor:water_bucket", 1, 1), false)));
  EXPECT_TRUE(std::holds_alternative<ExchangeRefused>(
      inv.exchange_hand_item(ItemSlotKind::Main, 6, inventory_stack("voxelmoor:water_bucket", 1, 1), false)));
  EXPECT_EQ(inv.revision, 1u);
  // With 3 buckets the hand keeps 2 and the result moves to slot 1, the first free one. This
  // exchange takes `revision` from 1 to 3.
  EXPECT_TRUE(std::holds_alternative<ExchangeNothingToDrop>(
      inv.exchange_hand_item(ItemSlotKind::Main, 0, inventory_stack("voxelmoor:water_bucket", 1, 1), false)));
  EXPECT_EQ(inv.main[0]->count, 2);
  EXPECT_EQ(inv.main[1]->id, "voxelmoor:water_bucket");
  EXPECT_EQ(inv.revision, 3u);

  // Filling slots 1 to 35 leaves no room for the result, while the hand still has 2 buckets to
  // take one from.
  for (std::size_t i = 1; i < kMainSlots; ++i) inv.main[i] = inventory_stack("voxelmoor:stone", 64);
  const auto outcome = inv.exchange_hand_item(ItemSlotKind::Main, 0, inventory_stack("voxelmoor:water_bucket", 1, 1), false);
  // An assertion that ends the test here, because `std::get` below would throw on another
  // alternative.
  ASSERT_TRUE(std::holds_alternative<ExchangeLeftover>(outcome));
  EXPECT_EQ(std::get<ExchangeLeftover>(outcome).stack.id, "voxelmoor:water_bucket");
  EXPECT_EQ(inv.main[0]->count, 1);

  // Creative: the hand stays and a stack already held absorbs the result.
  const std::uint64_t before = inv.revision;
  // The other 35 slots hold full stacks of stone, so the extra one cannot be stored. It still
  // counts as nothing to drop, and no revision step is spent.
  EXPECT_TRUE(std::holds_alternative<ExchangeNothingToDrop>(
      inv.exchange_hand_item(ItemSlotKind::Main, 0, inventory_stack("voxelmoor:stone", 1), true)));
  EXPECT_EQ(inv.main[0]->count, 1);
  EXPECT_EQ(inv.revision, before);
}

TEST(PlayerInventory, AvailableIngredientsWalkMainThenVisibleGrid) {
  PlayerInventory inv = PlayerInventory::make();
  inv.main[5] = inventory_stack("voxelmoor:stick", 70);
  inv.main[6] = *ItemStack::new_unresolved("voxelmoor:stick", 3, NbtCompound{});
  inv.crafting_grid[0] = inventory_stack("voxelmoor:dirt", 2);
  inv.crafting_grid[6] = inventory_stack("voxelmoor:stone", 2);
  auto list = inv.available_ingredients();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(*list[0].first, "voxelmoor:stick");
  // The 70 sticks are reported as 64, the maximum of their stack. The unresolved sticks in slot 6
  // do not appear in the list.
  EXPECT_EQ(list[0].second, 64u);
  EXPECT_EQ(*list[1].first, "voxelmoor:dirt");
  inv.screen = CraftingTableScreen{};
  // The third entry is the stone in grid cell 6, which becomes visible with the table.
  EXPECT_EQ(inv.available_ingredients().size(), 3u);
  inv.screen = ChestScreen{};
  // A chest screen shows no crafting grid, so just the sticks from `main` remain.
  EXPECT_EQ(inv.available_ingredients().size(), 1u);
}

TEST(PlayerInventory, RecipeBookEditsCopyOnWrite) {
  PlayerInventory inv = PlayerInventory::make();
  const PlayerInventory copy = inv.clone();
  // The clone shares this recipe book, so `make_mut` has to give `inv` a book of its own before
  // the write. Otherwise the flag would show up in `copy` too.
  RecipeBook::make_mut(inv.recipe_book).isGuiOpen = true;
  EXPECT_FALSE(copy.recipe_book->isGuiOpen);
  RecipeBook saved;
  saved.recipes.insert({"voxelmoor", "stick"});
  RecipeBook::replace_from_saved(inv.recipe_book, saved);
  EXPECT_EQ(*inv.recipe_book, saved);
}

TEST(PlayerInventory, CloneEquipmentCopiesStacksAndEffects) {
  LocationEffectState state;
  state.last_equipment[2] = inventory_stack("voxelmoor:leather_boots", 1, 1);
  const ActiveEffectKey key{{"voxelmoor", "soul_speed"}, 2, 0};
  state.active_effects[key] = {LocationModifier{{"voxelmoor", "movement_speed"}, {"voxelmoor", "speed/feet"}, 0.5, 0}};
  LocationEffectState copy = inventory::clone_equipment(state);
  EXPECT_EQ(copy.last_equipment, state.last_equipment);
  EXPECT_EQ(copy.active_effects, state.active_effects);
  // The copied stack goes to 2 while the source keeps 1, which equality alone could not show.
  copy.last_equipment[2]->count = 2;
  EXPECT_EQ(state.last_equipment[2]->count, 1);
  // Slot index orders keys before the enchantment id.
  EXPECT_LT((ActiveEffectKey{{"z", "z"}, 1, 9}), (ActiveEffectKey{{"a", "a"}, 2, 0}));
  // With equal slots the id decides before the last number, so `a:b` with 9 sorts below `b:a` with
  // 0.
  EXPECT_LT((ActiveEffectKey{{"a", "b"}, 2, 9}), (ActiveEffectKey{{"b", "a"}, 2, 0}));
}

TEST(ArmorCache, StartsWithNothingCached) {
  const ArmorCache cache = ArmorCache::make();
  // An empty revision differs from 0, the value a new inventory starts with, so a fresh cache
  // cannot pass for one filled at revision 0.
  EXPECT_FALSE(cache.cached_revision);
  EXPECT_FALSE(cache.cached_values);
  EXPECT_TRUE(cache.registries);
  EXPECT_EQ(cache.armor, (AttributeInstance{0.0, {}}));
  EXPECT_EQ(cache.armor_toughness, (AttributeInstance{0.0, {}}));
}

// One tick of the sprint trigger with the flags given set for that tick only.
bool sprint_tick(SprintTrigger& t, float forward, std::uint8_t window,
                 std::initializer_list<SprintTrigger::Flag> set = {}) {
  // Just these three flags are reset. The sprint key, the water flags and the countdown keep their
  // values, so a test sets them once and they last over several ticks.
  for (auto flag : {SprintTrigger::BackKey, SprintTrigger::Hungry, SprintTrigger::Crouching}) t.flags[flag] = 0;
  for (auto flag : set) t.flags[flag] = 1;
  return sprint_trigger_step(t, forward, window);
}

TEST(SprintTrigger, DoubleTapInsideTheWindowStarts) {
  SprintTrigger t;
  EXPECT_FALSE(sprint_tick(t, 1.0f, 7));
  // The first tap starts nothing and loads the countdown with the window, which the idle ticks
  // then use up.
  EXPECT_EQ(t.flags[SprintTrigger::Countdown], 7);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(sprint_tick(t, 0.0f, 7));
  EXPECT_TRUE(sprint_tick(t, 1.0f, 7));  // sixth tick after the tap
  // Holding forward keeps the answer true after the start, and letting go ends it on the next
  // tick.
  EXPECT_TRUE(sprint_tick(t, 1.0f, 7));
  EXPECT_FALSE(sprint_tick(t, 0.0f, 7));

  // Too late: the second tap only arms the countdown again.
  SprintTrigger late;
  sprint_tick(late, 1.0f, 7);
  // Seven idle ticks use up a window of 7, where the five above left enough of it for the second
  // tap.
  for (int i = 0; i < 7; ++i) sprint_tick(late, 0.0f, 7);
  EXPECT_FALSE(sprint_tick(late, 1.0f, 7));
  EXPECT_EQ(late.flags[SprintTrigger::Countdown], 7);
}

TEST(SprintTrigger, BackKeyHungerAndCrouchingPreventStarts) {
  SprintTrigger back;
  sprint_tick(back, 1.0f, 7);
  sprint_tick(back, 0.0f, 7, {SprintTrigger::BackKey});
  // The back key drops the countdown to 0 at once, so the next forward tick counts as a first tap
  // and loads 7 again.
  EXPECT_EQ(back.flags[SprintTrigger::Countdown], 0);
  EXPECT_FALSE(sprint_tick(back, 1.0f, 7));
  EXPECT_EQ(back.flags[SprintTrigger::Countdown], 7);

  for (auto flag : {SprintTrigger::Hungry, SprintTrigger::Crouching}) {
    SprintTrigger t;
    t.flags[SprintTrigger::SprintKey] = 1;
    // Three ticks cover both ways to start: the held sprint key on the first, and a second tap
    // inside the window on the last. The flag blocks both.
    EXPECT_FALSE(sprint_tick(t, 1.0f, 7, {flag}));
    sprint_tick(t, 0.0f, 7, {flag});
    EXPECT_FALSE(sprint_tick(t, 1.0f, 7, {flag}));
  }
  // Crouching underwater may start.
  SprintTrigger swim;
  swim.flags[SprintTrigger::SprintKey] = 1;
  swim.flags[SprintTrigger::InWater] = 1;
  swim.flags[SprintTrigger::Underwater] = 1;
  // The held sprint key needs no double tap, so the very first forward tick starts.
  EXPECT_TRUE(sprint_tick(swim, 1.0f, 7, {SprintTrigger::Crouching}));
}

TEST(SprintTrigger, WindowAboveTenActsAsTen) {
  SprintTrigger t;
  sprint_tick(t, 1.0f, 200);
  // The window of 200 is cut to 10 when the countdown is loaded.
  EXPECT_EQ(t.flags[SprintTrigger::Countdown], 10);
}

}  // namespace
}  // namespace loam
