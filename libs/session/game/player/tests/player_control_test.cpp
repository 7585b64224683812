/*
 * Pins down the helpers behind a player's hands, inventory, sounds and chat log by calling them on
 * small hand-built values and comparing the outcome. The inventory cases fill slots, call one
 * helper, then read back the slots, the selection and the revision, which counts changes. Several
 * cases hold a second handle to shared data while a helper writes through the first, because a
 * holder of the old value must not see the new one. The queue cases watch order and bounds, and
 * the last case covers comparing fluid plan steps.
 */
#include "session/game/player/player_control.h"

#include <gtest/gtest.h>

#include "session/items/tests/inventory_test_support.h"
#include "testing/breaking_state.h"

namespace loam {
namespace {

using testing::plain;

// The seed goes into the entry's number, so a test can tell which entries are left after the log
// has dropped some.
ChatEntry seed_entry(std::int64_t seed) {
  ChatEntry entry;
  entry.kind = ChatKind::Seed;
  entry.number = seed;
  return entry;
}

// A tool carrying its own tool component fails the tool check.
ItemStack own_tool(std::string id) {
  return testing::checked_stack(id, testing::snbt("{'voxelmoor:tool':{rules:[]}}"));
}

TEST(HeldItemIsToolLike, ToolLikeAndEmptyMainHandsGiveWayToTheOffhand) {
  const HandChoice offhand{ItemSlotKind::Offhand, 0};
  struct Case {
    std::optional<std::string> held;
    bool picks_offhand;
    bool own_tool_component = false;
  };
  // The golden hoe appears twice: plain it gives way to the offhand, with a tool component of its
  // own it stays the chosen hand. Stone stays too, while the stick and the compass give way like
  // the tools.
  const Case cases[] = {
      {"voxelmoor:wooden_sword", true},      {"voxelmoor:stone_pickaxe", true}, {"voxelmoor:stick", true},
      {"voxelmoor:compass", true},           {"voxelmoor:iron_shovel", true},   {"voxelmoor:golden_hoe", true},
      {"voxelmoor:golden_hoe", false, true}, {"voxelmoor:stone", false},        {std::nullopt, true},
  };
  for (const Case& c : cases) {
    PlayerInventory inventory = PlayerInventory::make();
    // Slot 4 and not 0, so an answer that ignored the selected slot would show up as a wrong
    // index.
    inventory.selected_slot = 4;
    if (c.held) inventory.main[4] = c.own_tool_component ? own_tool(*c.held) : plain(*c.held, 1);
    const HandChoice expected = c.picks_offhand ? offhand : HandChoice{ItemSlotKind::Main, 4};
    EXPECT_EQ(held_item_is_tool_like(inventory), expected)
        << c.held.value_or("empty") << (c.own_tool_component ? " with a tool component" : "");
  }
  PlayerInventory unselected = PlayerInventory::make();
  // With slot 9 selected and nothing in it, the answer is the offhand, as for an empty hand.
  unselected.selected_slot = 9;
  EXPECT_EQ(held_item_is_tool_like(unselected), offhand);
}

TEST(ToolHandsForBlockUse, MainHandFirstThenTheOffhandWhenItQualifies) {
  // Fills main slot 0 without selecting it, so these cases rest on a fresh inventory having slot 0
  // selected.
  const auto choose = [&](std::optional<std::string> main, std::optional<std::string> off, bool sneaking) {
    PlayerInventory inventory = PlayerInventory::make();
    if (main) inventory.main[0] = plain(*main, 1);
    if (off) inventory.offhand = plain(*off, 1);
    return tool_hands_for_block_use(inventory, sneaking);
  };
  const ToolHand main_axe{ItemSlotKind::Main, 0, ToolKind::Axe};
  const ToolHand off_shovel{ItemSlotKind::Offhand, 0, ToolKind::Shovel};
  // The number at the end is how many of the two places are filled, counted from the front. A
  // shovel that qualifies alone in the offhand therefore moves up to the first place.
  EXPECT_EQ(choose("voxelmoor:iron_axe", std::nullopt, false), (ToolChoice{{main_axe, {}}, 1}));
  EXPECT_EQ(choose("voxelmoor:iron_axe", "voxelmoor:iron_shovel", false), (ToolChoice{{main_axe, off_shovel}, 2}));
  EXPECT_EQ(choose(std::nullopt, "voxelmoor:iron_shovel", false), (ToolChoice{{off_shovel, {}}, 1}));
  // A stick in the main hand lets the offhand shovel through, but stone there blocks it and the
  // choice comes back empty.
  EXPECT_EQ(choose("voxelmoor:stick", "voxelmoor:iron_shovel", false), (ToolChoice{{off_shovel, {}}, 1}));
  EXPECT_EQ(choose("voxelmoor:stone", "voxelmoor:iron_shovel", false), ToolChoice{});
  // A tool that fails the tool check does not qualify.
  PlayerInventory refused = PlayerInventory::make();
  refused.main[0] = own_tool("voxelmoor:golden_axe");
  EXPECT_EQ(tool_hands_for_block_use(refused, false), ToolChoice{});
}

TEST(SelectHotbarSlotWithBlock, TheFirstMatchingSlotIsSelected) {
  PlayerInventory inventory = PlayerInventory::make();
  // Slots 2 and 5 hold the same stack, so a search that ran backwards or kept the last match would
  // select 5.
  inventory.main[2] = plain("voxelmoor:stone", 3);
  inventory.main[5] = plain("voxelmoor:stone", 3);
  inventory.main[12] = plain("voxelmoor:dirt", 3);  // outside the hotbar
  const std::uint64_t revision = inventory.revision;
  EXPECT_TRUE(select_hotbar_slot_with_block(inventory, "voxelmoor:stone"));
  EXPECT_EQ(inventory.selected_slot, 2);
  EXPECT_EQ(inventory.revision, revision + 1);
  // Slot 2 is already selected: the call still answers true, but nothing changed, so the revision
  // must not rise a second time.
  EXPECT_TRUE(select_hotbar_slot_with_block(inventory, "voxelmoor:stone"));
  EXPECT_EQ(inventory.revision, revision + 1);
  // Dirt lies in slot 12 alone, which the search does not cover. A failed search leaves the
  // selection where it was.
  EXPECT_FALSE(select_hotbar_slot_with_block(inventory, "voxelmoor:dirt"));
  EXPECT_EQ(inventory.selected_slot, 2);
}

TEST(IsPlanksWoodType, OnlyTheWoodPartOfAPlanksId) {
  EXPECT_TRUE(is_planks_wood_type("oak"));
  EXPECT_TRUE(is_planks_wood_type("dark_oak"));
  // The text "ak" followed by "_planks" is the tail of "oak_planks", so a loose text search would
  // accept it. The whole wood name has to match.
  EXPECT_FALSE(is_planks_wood_type("ak"));
  EXPECT_FALSE(is_planks_wood_type("oak_planks"));
  EXPECT_FALSE(is_planks_wood_type(""));
}

TEST(NewRandomSeed, EachCallGivesANewSeed) {
  const std::uint64_t a = new_random_seed();
  const std::uint64_t b = new_random_seed();
  EXPECT_NE(a, b);
}

TEST(AppendCommandFeedback, KeepsTheLastHundredAndNeverTouchesAHeldLog) {
  Shared<std::vector<ChatEntry>> log = Shared<std::vector<ChatEntry>>::make();
  // Shares its list with the log until the first append. That append has to write to a separate
  // copy, or the 150 entries would show up here as well.
  const Shared<std::vector<ChatEntry>> held = log;
  // With a bound of 100, 150 appends drop entries 0 to 49. The front is then number 50 with stamp
  // 1000 + 50 = 1050, and the back is number 149.
  for (int i = 0; i < 150; ++i) append_command_feedback(log, seed_entry(i), 1000 + i);
  ASSERT_EQ(log->size(), 100u);
  EXPECT_EQ(log->front().number, 50);
  EXPECT_EQ(log->front().stamp, 1050u);
  EXPECT_EQ(log->back().number, 149);
  EXPECT_TRUE(held->empty());
}

TEST(QueueTransfers, AFullQueueKeepsItsBoundWithTheNewestAtTheEnd) {
  BoundedQueue<PositionSound> queue;
  // The queue starts full, so the ten records that follow can fit only by pushing out the ten
  // oldest entries.
  for (std::size_t i = 0; i < kEventQueueBound; ++i) queue.push({});
  std::vector<PositionRecord> own(6, PositionRecord{"a", 1, 2, 3, 1, 1});
  std::vector<PositionRecord> entities(4, PositionRecord{"b", 4, 5, 6, 1, 1});
  // The game's own records go in ahead of those of the entities. Both lists are emptied, since a
  // record left behind would be queued again by the next transfer.
  transfer_position_records(queue, own, entities);
  EXPECT_EQ(queue.size(), kEventQueueBound);
  EXPECT_TRUE(own.empty());
  EXPECT_TRUE(entities.empty());
  // The six own records take the places from bound - 10 to bound - 5, and the four from entities
  // take bound - 4 to bound - 1.
  EXPECT_EQ(queue[kEventQueueBound - 10].source, kPositionFromGame);
  EXPECT_EQ(queue[kEventQueueBound - 10].record.sound, "a");
  EXPECT_EQ(queue[kEventQueueBound - 4].source, kPositionFromEntities);
  EXPECT_EQ(queue.back().record.sound, "b");

  BoundedQueue<SoundRecord> sounds;
  std::vector<SoundRecord> list;
  // The name is read back after the list has been emptied, so the queued record has to carry its
  // text along and not point into the list.
  list.push_back(SoundRecord{SoundText::owned("voxelmoor:owned"), 1, 1, PositionedSoundCategory::Player, 0, 0, 0});
  transfer_sound_records(sounds, list);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(sounds.front().sound.view(), "voxelmoor:owned");
}

TEST(QueueSoundTriple, SkipsGapsAndStopsAtTheEnd) {
  BoundedQueue<SoundRecord> queue;
  using K = SoundTripleEntry::Kind;
  const std::array<SoundTripleEntry, 3> entries{
      {{K::Sound, "first", 1, 1}, {K::Absent, "", 1, 1}, {K::Sound, "third", 0.5f, 2}}};
  // The absent entry takes no place in the queue, so "third" ends up at index 1. The sounds are
  // queued at the position passed in.
  queue_sound_triple(queue, {1, 2, 3}, entries);
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue[1].sound.view(), "third");
  EXPECT_EQ(queue[1].x, 1.0);
  // An end entry stops the walk, unlike an absent one: the sound after it is not queued and the
  // size stays 2.
  const std::array<SoundTripleEntry, 3> ended{{{K::End, "", 1, 1}, {K::Sound, "never", 1, 1}, {K::Absent, "", 1, 1}}};
  queue_sound_triple(queue, {0, 0, 0}, ended);
  EXPECT_EQ(queue.size(), 2u);
}

TEST(UnlockRecipesOnInventoryChange, NewStacksUnlockTheirRecipesOnce) {
  RecipeSet set;
  set.unlocks["voxelmoor:oak_log"] = {ResourceId{"voxelmoor", "oak_planks"}};
  // The planks are listed under both the log and the stick. The book holds a set, so three
  // listings give two recipes.
  set.unlocks["voxelmoor:stick"] = {ResourceId{"voxelmoor", "torch"}, ResourceId{"voxelmoor", "oak_planks"}};
  const std::optional<Shared<RecipeSet>> recipes = Shared<RecipeSet>::make(std::move(set));

  Shared<PlayerInventory> inventory = Shared<PlayerInventory>::make(PlayerInventory::make());
  // Both handles point to one inventory here, and that shared identity is what tells the helper
  // that nothing changed.
  const Shared<PlayerInventory> before = inventory;
  unlock_recipes_on_inventory_change(before, inventory, recipes);
  EXPECT_TRUE(Shared<PlayerInventory>::same(before, inventory));  // not replaced: nothing to look at

  // Splits the inventory from the earlier one before writing. Without the split the new stacks
  // would appear in both, and the comparison would find no difference.
  PlayerInventory& changed = PlayerInventory::make_mut(inventory);
  EXPECT_FALSE(Shared<PlayerInventory>::same(before, inventory));
  changed.main[3] = plain("voxelmoor:oak_log", 1);
  changed.offhand = plain("voxelmoor:stick", 1);
  unlock_recipes_on_inventory_change(before, inventory, recipes);
  ASSERT_TRUE(inventory->recipe_book);
  EXPECT_EQ(inventory->recipe_book->recipes, (std::set<RecipeId>{{"voxelmoor", "oak_planks"}, {"voxelmoor", "torch"}}));
  // Unlocking writes to the new inventory's book. The book reached through the earlier handle must
  // stay empty.
  EXPECT_TRUE(before->recipe_book->recipes.empty());

  // A stack equal to the one before unlocks nothing; without a recipe set nothing happens.
  const Shared<PlayerInventory> second_before = inventory;
  // Makes a separate inventory with equal contents, so the identity test no longer answers and the
  // slots have to be compared stack by stack.
  PlayerInventory::make_mut(inventory);
  unlock_recipes_on_inventory_change(second_before, inventory, recipes);
  unlock_recipes_on_inventory_change(before, inventory, std::nullopt);
  EXPECT_EQ(inventory->recipe_book->recipes.size(), 2u);
}

TEST(CraftingTableInReach, SquaredDistanceFromTheEyeToTheCube) {
  const std::array<double, 3> feet{0.5, 64.0, 0.5};                   // eye at 65.62
  EXPECT_TRUE(crafting_table_in_reach(feet, {8, 64, 0}, 0, false));   // 7.5 blocks: 56.25
  // The cube spans y 65 to 66 and z 0 to 1, which contain the eye's 65.62 and 0.5. Only the gap in
  // x counts, 9 - 0.5 = 8.5. Passing true as the last argument extends the reach enough for 72.25
  // but not for 9.5 squared, 90.25.
  EXPECT_FALSE(crafting_table_in_reach(feet, {9, 65, 0}, 0, false));  // 8.5: 72.25 is not below
  EXPECT_TRUE(crafting_table_in_reach(feet, {9, 65, 0}, 0, true));
  EXPECT_FALSE(crafting_table_in_reach(feet, {10, 65, 0}, 0, true));  // 9.5
}

// A crafting slot's action discards the recipe book's pending placement (a change of the inventory)
// and every action that moved something recomputes the result: a stale result the empty grid cannot
// make is cleared.
TEST(InventoryWrappers, CraftingSlotsDiscardTheOverlayAndRecompute) {
  // A set without recipes can make nothing, so a recompute is visible as a cleared result.
  const std::optional<Shared<RecipeSet>> recipes = Shared<RecipeSet>::make();
  const ArmorChangeRule armor = testing::fake_armor_rule();
  const InventoryContext context{recipes, false, armor};
  PlayerInventory inventory = PlayerInventory::make();
  inventory.screen = InventoryOwnScreen{};

  inventory.placement = RecipeId{"voxelmoor", "torch"};
  const std::uint64_t revision = inventory.revision;
  // Nothing is dropped, yet the pending placement goes, and that alone raises the revision by one.
  EXPECT_TRUE(inventory_quick_move(inventory, context, ItemSlotKind::CraftingResult, 0).empty());
  EXPECT_FALSE(inventory.placement);
  EXPECT_EQ(inventory.revision, revision + 1);

  inventory.main[3] = plain("voxelmoor:stone", 8);
  inventory.crafting_result = plain("voxelmoor:stick", 4);
  // Main slot 3 is no crafting slot, but moving the stone out of it still recomputes the result,
  // and the sticks disappear because the grid is empty.
  inventory_quick_move(inventory, context, ItemSlotKind::Main, 3);
  EXPECT_FALSE(inventory.main[3]);
  EXPECT_FALSE(inventory.crafting_result);

  inventory.placement = RecipeId{"voxelmoor", "torch"};
  inventory.crafting_grid[1] = plain("voxelmoor:oak_log", 2);
  inventory.crafting_result = plain("voxelmoor:stick", 4);
  // With true as the last argument both logs leave the grid as one stack, and the sticks they no
  // longer support are cleared.
  const std::vector<ItemStack> dropped =
      inventory_drop_from_slot(inventory, context, ItemSlotKind::CraftingGrid, 1, true);
  EXPECT_EQ(dropped, std::vector<ItemStack>{plain("voxelmoor:oak_log", 2)});
  EXPECT_FALSE(inventory.placement);
  EXPECT_FALSE(inventory.crafting_grid[1]);
  EXPECT_FALSE(inventory.crafting_result);

  // Outside the window the carried stack is dropped whole; no slot drops nothing.
  inventory.carried = plain("voxelmoor:stone", 8);
  EXPECT_EQ(inventory_action(inventory, context, static_cast<std::uint8_t>(ItemSlotKind::OutsideWindow), 0, 0, false),
            std::vector<ItemStack>{plain("voxelmoor:stone", 8)});
  EXPECT_FALSE(inventory.carried);
  // The hand is filled again, because the action before emptied it and an empty hand could not
  // show that this one leaves the stack alone.
  inventory.carried = plain("voxelmoor:stone", 8);
  EXPECT_TRUE(
      inventory_action(inventory, context, static_cast<std::uint8_t>(ItemSlotKind::NoSlot), 0, 0, false).empty());
  EXPECT_TRUE(inventory.carried);
}

TEST(InventoryWrappers, DragStartRemembersTheButtonAndMode) {
  const std::optional<Shared<RecipeSet>> recipes;
  const ArmorChangeRule armor = testing::fake_armor_rule();
  const InventoryContext context{recipes, false, armor};
  PlayerInventory inventory = PlayerInventory::make();
  inventory.screen = InventoryOwnScreen{};
  inventory.carried = plain("voxelmoor:stone", 8);
  inventory_drag(inventory, context, DragPhase::Start, 0, 0, 1, 0);
  ASSERT_TRUE(inventory.drag.has_value());
  EXPECT_EQ(inventory.drag->button, 1);
  EXPECT_EQ(inventory.drag->state, kDragCarried);
  // A second start needs no cancel in between: it replaces the state left by the first.
  inventory_drag(inventory, context, DragPhase::Start, static_cast<std::uint8_t>(ItemSlotKind::NoSlot), 0, 0, 0);
  EXPECT_EQ(inventory.drag->state, kDragNoSlot);
  // Put in by hand so the cancel has something to clear. The drag itself has to outlive the
  // cancel, since its list is read through it afterwards.
  inventory.drag->slots.push_back({0, 1});
  inventory_drag(inventory, context, DragPhase::Cancel, 0, 0, 0, 0);
  EXPECT_TRUE(inventory.drag->slots.empty());
}

TEST(FluidPlanStepEq, ComparesOnlyTheFieldsOfTheKind) {
  const FluidPlanStep a{8, {1, 2, 3, 4}, {5, 6, 7}};
  FluidPlanStep b = a;
  b.bytes[1] = 9;  // kind 8 looks at its first byte and its words only
  EXPECT_TRUE(fluid_plan_step_eq(a, b));
  b.words[2] = 0;
  EXPECT_FALSE(fluid_plan_step_eq(a, b));
  // Kind 3 does see its fourth byte, 4 against 5. Kind 1 in the next check ignores both bytes and
  // words, and steps of different kinds are unequal.
  EXPECT_FALSE(fluid_plan_step_eq(FluidPlanStep{3, {1, 2, 3, 4}, {}}, FluidPlanStep{3, {1, 2, 3, 5}, {}}));
  EXPECT_TRUE(fluid_plan_step_eq(FluidPlanStep{1, {1}, {}}, FluidPlanStep{1, {2}, {3}}));
  EXPECT_FALSE(fluid_plan_step_eq(FluidPlanStep{1}, FluidPlanStep{7}));

  std::optional<IVec3> first;
  // Kinds 5 and 0 differ, so nothing is stored yet. The next two calls both match, and the
  // position stored first, {4, 5, 6}, must not be overwritten by {7, 8, 9}.
  first_matching_position(first, {1, 2, 3}, FluidPlanStep{5}, FluidPlanStep{0});
  first_matching_position(first, {4, 5, 6}, FluidPlanStep{0}, FluidPlanStep{0});
  first_matching_position(first, {7, 8, 9}, FluidPlanStep{0}, FluidPlanStep{0});
  EXPECT_EQ(first, (IVec3{4, 5, 6}));
}

}  // namespace
}  // namespace loam
