/*
 * Runs a demo session through block placement, breaking, picking and tool use, then compares the
 * world, inventory, dropped items and player with exact expected values. Most tests prepare the
 * world with set_block, which queues no follow-up check, and then act in one of two ways: queued
 * inputs followed by a tick, or a direct call to the session method under test. Follow-up block
 * changes appear only once later ticks run. Helper functions build sessions with hoe rules or loot
 * tables already installed, and each test makes its own session, so no world state passes between
 * tests.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <limits>
#include <numeric>

#include "gamedata/blocks/block_transformer.h"
#include "session/game/demo/demo_tick.h"
#include "session/game/demo/session.h"
#include "session/game/demo/tests/session_test_support.h"
#include "testing/snbt_text.h"

namespace loam {
namespace {

using testing::run_ticks;

const BlockKind kDirt = BlockKind::of(BlockKind::kDirt);
const BlockKind kStone = BlockKind::of(BlockKind::kStone);
const BlockKind kDemoBlocksFarmland = BlockKind::of(BlockKind::kFarmland);
const BlockKind kDirtPath = BlockKind::of(BlockKind::kDirtPath);

TEST(DemoBlockConversions, KindsAndBlockStatesRoundTrip) {
  // The second argument is the moisture level, which becomes the text property "7" in the block
  // state and must come back as the same kind.
  const BlockKind wet = BlockKind::of(BlockKind::kFarmland, 7);
  const BlockState farmland = block_state_of_kind(wet);
  EXPECT_EQ(farmland.name, "voxelmoor:farmland");
  EXPECT_EQ(farmland.properties, (std::map<std::string, std::string>{{"moisture", "7"}}));
  EXPECT_EQ(kind_of_block_state(farmland), wet);
  EXPECT_EQ(block_state_of_kind(BlockKind::air()).name, "voxelmoor:air");

  const BlockKind log = *BlockKind::from_name("voxelmoor:oak_log");
  // Looking a log up by name alone gives the upright one, so the axis property is filled in rather
  // than left out.
  EXPECT_EQ(block_state_of_kind(log).properties.at("axis"), "y");

  // An empty kind means the state has to be refused.
  struct Case {
    BlockState state;
    std::optional<BlockKind> kind;
  };
  // Conversion takes a state only if its properties match the block's exactly. A missing property,
  // an extra one, or a value outside the allowed set gives no kind, even when the name is known.
  // The accepted log row keeps the first three bytes of the upright log and sets the fourth to 0,
  // which is how axis x is stored.
  const std::vector<Case> cases = {
      {{"voxelmoor:grass_block", {{"snowy", "true"}}}, BlockKind::of(BlockKind::kGrassBlock)},
      {{"voxelmoor:grass_block", {{"snowy", "false"}, {"extra", "1"}}}, std::nullopt},
      {{"voxelmoor:grass_block", {}}, std::nullopt},
      {{"voxelmoor:stone", {}}, kStone},
      {{"voxelmoor:stone", {{"axis", "x"}}}, std::nullopt},
      {{"voxelmoor:farmland", {{"moisture", "seven"}}}, std::nullopt},
      {{"voxelmoor:oak_log", {{"axis", "x"}}}, BlockKind::of(log.byte(0), log.byte(1), log.byte(2), 0)},
      {{"voxelmoor:oak_log", {{"axis", "w"}}}, std::nullopt},
      {{"voxelmoor:water", {}}, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<BlockKind> kind = kind_of_block_state(c.state);
    // Stops the test on a mismatch, so the dereference of both optionals below happens only when
    // each holds a kind.
    ASSERT_EQ(kind.has_value(), c.kind.has_value()) << c.state.name;
    if (kind) {
      EXPECT_EQ(*kind, *c.kind) << c.state.name;
    }
  }
  // A kind that does not convert gives the 255 kind.
  EXPECT_EQ(kind_of_block_state({"voxelmoor:stone", {{"a", "b"}}}).value_or(BlockKind::of(BlockKind::kNone)).byte(0),
            255);
}

// Boxes that merely touch do not count as overlapping. Without that, a player could not place a
// block directly under their own feet.
TEST(DemoBlockConversions, PlacementOverlapIsStrict) {
  const std::array<float, 3> feet{0.5f, 3.0f, 0.5f};
  EXPECT_FALSE(placement_overlaps_player(feet, Pose::Standing, {0, 2, 0}, kStone));  // top face at the feet
  EXPECT_TRUE(placement_overlaps_player(feet, Pose::Standing, {0, 3, 0}, kStone));
  // A standing box starting at y 3 reaches past y 4, so the second block up is still blocked.
  EXPECT_TRUE(placement_overlaps_player(feet, Pose::Standing, {0, 4, 0}, kStone));
  EXPECT_FALSE(placement_overlaps_player(feet, Pose::Crouching, {0, 5, 0}, kStone));  // above a crouching box
  EXPECT_FALSE(placement_overlaps_player(feet, Pose::Standing, {1, 3, 0}, kStone));
  // Farmland is 15/16 of a block high, so its top in cell y 2 is at 2.9375, exactly at these feet.
  // A full cube there would reach 3.0 and overlap.
  EXPECT_FALSE(placement_overlaps_player({0.5f, 2.9375f, 0.5f}, Pose::Standing, {0, 2, 0}, kDemoBlocksFarmland));
  // Air has no item form, so the result is empty and must be tested before use.
  EXPECT_FALSE(stack_of_block_kind(BlockKind::air()));
  EXPECT_EQ(stack_of_block_kind(kStone)->max_stack_size, 64u);
}

TEST(DemoBlocks, StonePlacedOnAFarmlandColumnTurnsItToDirtOneBlockPerTick) {
  Session s = Session::new_demo();
  for (int y = 0; y <= 2; ++y) s.world.set_block({0, y, 4}, kDemoBlocksFarmland);
  // The three inputs are handled within a single tick and in this order: the look aims down at the
  // column, slot 2 selects the stone, and the use places it at y 3.
  s.push_input(input::Look{.yaw_change = 0.0f, .pitch_change = -0.9f});
  s.push_input(input::SelectHotbarSlot{.slot = 2});
  s.push_input(PlayerInput(InputKind::Use));
  s.tick();
  ASSERT_EQ(s.world.block_at({0, 3, 4}), kStone);
  // Each entry records whether y 2, y 1 and y 0 are dirt after one tick. The change moves down one
  // block per tick because turning a block to dirt is what brings the check to the farmland
  // beneath it.
  std::vector<std::array<bool, 3>> dirt_by_tick;
  for (int t = 0; t < 3; ++t) {
    s.tick();
    dirt_by_tick.push_back({s.world.block_at({0, 2, 4}) == kDirt, s.world.block_at({0, 1, 4}) == kDirt,
                            s.world.block_at({0, 0, 4}) == kDirt});
  }
  EXPECT_EQ(dirt_by_tick,
            (std::vector<std::array<bool, 3>>{{true, false, false}, {true, true, false}, {true, true, true}}));
}

TEST(DemoBlocks, ADirtPathUnderANewBlockLastsOneTick) {
  Session s = Session::new_demo();
  s.world.set_block({10, 3, 10}, kDirtPath);
  // A check is stamped one past the completed tick count, here 7 + 1 = 8. The first tick starts at
  // 7 and leaves the path alone; the second starts at 8 and turns it to dirt.
  s.driver.ticks_completed = 7;
  s.set_block_and_schedule({10, 4, 10}, kStone);
  EXPECT_EQ(s.block_checks.front().due, 8u);
  s.tick();
  EXPECT_EQ(s.world.block_at({10, 3, 10}), kDirtPath);
  s.tick();
  EXPECT_EQ(s.world.block_at({10, 3, 10}), kDirt);
  // Air schedules nothing.
  s.world.set_block({10, 3, 10}, kDirtPath);
  s.set_block_and_schedule({10, 4, 10}, BlockKind::air());
  // Also shows that the earlier check left the queue once it had run.
  EXPECT_TRUE(s.block_checks.empty());
}

TEST(DemoBlocks, PlacementKindTurnsCoveredPathsAndFarmlandToDirt) {
  Session s = Session::new_demo();
  // Stone in the cell above is what makes a path or farmland at (10, 3, 10) count as covered. The
  // neighbour at x 11 has nothing above it and keeps its path.
  s.world.set_block({10, 4, 10}, kStone);
  s.player.position = {10.5, 3.0, 10.5};
  EXPECT_EQ(s.placement_kind({10, 3, 10}, kDirtPath), kDirt);
  EXPECT_GT(s.player.position[1], 3.0);  // lifted out of the cell
  // The path call moved the player, so the height is reset to show that the farmland call does
  // not.
  s.player.position = {10.5, 3.0, 10.5};
  EXPECT_EQ(s.placement_kind({10, 3, 10}, kDemoBlocksFarmland), kDirt);
  EXPECT_EQ(s.player.position[1], 3.0);
  EXPECT_EQ(s.placement_kind({11, 3, 10}, kDirtPath), kDirtPath);
  // At the greatest int32 height there is no y + 1 to look at, and the call answers with the 255
  // kind.
  EXPECT_EQ(s.placement_kind({0, std::numeric_limits<std::int32_t>::max(), 0}, kStone).byte(0), 255);
}

TEST(DemoBlocks, SpectatorsAreNotLifted) {
  Session s = Session::new_demo();
  s.player.game_mode = GameMode::Spectator;
  // The feet are inside cell y 3, just under its top. The same call leaves a spectator at 3.95 and
  // raises a survival player to 4.0.
  s.player.position = {10.5, 3.95, 10.5};
  s.push_entities_up({10, 3, 10});
  EXPECT_EQ(s.player.position[1], 3.95);
  s.player.game_mode = GameMode::Survival;
  s.push_entities_up({10, 3, 10});
  EXPECT_EQ(s.player.position[1], 4.0);
  // The previous position moves together with the lift, so the view has no gap between the two
  // positions to travel across.
  EXPECT_EQ(s.player.view.previous_position, s.player.position);
}

TEST(DemoBlocks, PickBlockReachesFartherInCreative) {
  // Eye at y 4.62 looking straight down the z axis at a stone pillar 4.6 blocks away.
  for (const auto& [mode, selects] : std::vector<std::pair<std::uint8_t, bool>>{{0, false}, {1, true}}) {
    Session s = Session::new_demo();
    s.player.game_mode = static_cast<GameMode>(mode);
    // The pillar's near face is at z 1, and 5.6 - 1 = 4.6 lies beyond survival reach but within
    // creative reach. A successful pick selects slot 2, where the demo keeps its stone.
    s.world.set_block({0, 4, 0}, kStone);
    s.player.position = {0.5, 3.0, 5.6};
    s.push_input(PlayerInput(InputKind::PickBlock));
    s.tick();
    EXPECT_EQ(s.inventory->selected_slot == 2, selects) << int(mode);
  }
}

TEST(DemoBlocks, CreativeBreakingLeavesAirAndDropsNothing) {
  Session s = Session::new_demo();
  // Loot is installed before the creative break, so the empty item list is due to the game mode
  // and not to a missing table.
  s.set_block_loot_tables(testing::self_dropping_loot({"grass_block"}));
  s.player.game_mode = GameMode::Creative;
  s.break_block({0, 2, 5});
  EXPECT_FALSE(s.world.block_at({0, 2, 5}).is_present());
  EXPECT_TRUE(s.items.items.empty());
  s.player.game_mode = GameMode::Survival;
  s.break_block({1, 2, 5});
  ASSERT_EQ(s.items.items.size(), 1u);
  EXPECT_EQ(s.items.items[0].stack.id, "voxelmoor:grass_block");
  s.break_block({1, 2, 5});  // air: nothing more
  EXPECT_EQ(s.items.items.size(), 1u);
}

TEST(DemoBlocks, ACraftingTableOpensUnlessSneakingWithAStack) {
  // The new session already has a stack in hand, so sneaking is the one thing that differs between
  // the two runs.
  for (const std::uint8_t sneak : {0, 1}) {
    Session s = Session::new_demo();
    s.world.set_block({0, 3, 4}, BlockKind::of(BlockKind::kCraftingTable));
    s.player.pitch = -0.9f;
    s.player.actions.sneaking = sneak;
    s.use_or_place();
    EXPECT_EQ(std::holds_alternative<CraftingTableScreen>(s.inventory->screen), sneak == 0);
  }
}

TEST(DemoBlocks, ACraftingTableScreenClosesOutOfReach) {
  Session s = Session::new_demo();
  s.world.set_block({0, 3, 4}, BlockKind::of(BlockKind::kCraftingTable));
  s.player.pitch = -0.9f;
  s.use_or_place();
  ASSERT_TRUE(std::holds_alternative<CraftingTableScreen>(s.inventory->screen));
  // A tick within reach keeps the screen open, which shows that the later close comes from the
  // distance. At z 14.5 the player is 9.5 blocks from the table's near face.
  s.tick();
  EXPECT_TRUE(std::holds_alternative<CraftingTableScreen>(s.inventory->screen));
  s.player.position = {0.5, 3.0, 14.5};
  s.tick();
  EXPECT_FALSE(has_screen(s.inventory->screen));
}

TEST(DemoBlocks, FarmlandIsTrampledByAFallOnTheThirdGenerator) {
  Session s = Session::new_demo();
  s.world.set_block({0, 2, 5}, kDemoBlocksFarmland);
  // The feet rest on the farmland's top at 2.9375. Ground contact and fall distance are set by
  // hand so that the landing step can run alone, without a tick.
  s.player.position = {0.5, 2.9375, 5.5};
  s.player.on_ground = true;
  s.player.fall_distance = 1.5;
  demo_tick::fall_and_landing(s, 0.0);
  EXPECT_EQ(s.world.block_at({0, 2, 5}), kDirt);
  EXPECT_NE(s.randoms[2].state(), Lcg48Random(0).state());
}

}  // namespace
}  // namespace loam

namespace loam {
namespace {

// A hoe table that tills dirt and grass into farmland for one use of wear; `faces` lists the faces it
// refuses. Its rule updates from its neighbours, so its farmland wants air above.
Session hoeing_session(std::string_view faces = "[]") {
  Session s = Session::new_demo();
  // The hoe goes into slot 0, the slot whose wear the tests read afterwards.
  PlayerInventory::make_mut(s.inventory).main[0] = *ItemStack::make("voxelmoor:wooden_hoe", 1, 1, NbtCompound{});
  // This is a fmt format string: doubled braces come out as single JSON braces, and the lone pair
  // after disallowed_faces receives the face list. Any brace added to the JSON has to be doubled
  // too.
  const std::string table = fmt::format(R"([
    {{"block_state_provider":{{"type":"voxelmoor:rule_based","rules":[
       {{"if_true":{{"type":"voxelmoor:matching_blocks","blocks":["dirt","grass_block"]}},"then":{{"id":"farmland"}}}}]}},
     "disallowed_faces":{},"item_damage_per_use":1}}])",
                                        faces);
  s.set_block_transformers(ToolKind::Hoe, Shared<BlockTransformer>::make(block_transformer::parse(table).value()));
  s.player.pitch = -0.9f;  // at the grass top of (0, 2, 4)
  return s;
}

TEST(DemoToolUse, AHoeTurnsTheClickedBlockThroughTheInstalledRules) {
  // Only the top face may be used: the change shows the rule was asked for that face.
  Session s = hoeing_session(R"(["down","north","south","west","east"])");
  s.world.set_block({0, 2, 4}, BlockKind::of(BlockKind::kDirt));
  s.use_or_place();
  EXPECT_EQ(s.world.block_at({0, 2, 4}), BlockKind::of(BlockKind::kFarmland));
  EXPECT_EQ(testing::wear_in_slot(s, 0), 1);
  EXPECT_FALSE(s.world.block_at({0, 3, 4}).is_present());  // handled: nothing placed
}

TEST(DemoToolUse, GrassWhoseRuleNeedsAirAboveIsHandledAndUnchanged) {
  Session s = hoeing_session();
  // The grass at (0, 2, 4) is clicked on its south face, over the hole where (0, 2, 5) was, with stone on it.
  s.world.set_block({0, 2, 5}, BlockKind::air());
  s.world.set_block({0, 3, 4}, kStone);
  // The eye is at y 4.62 and z 6.5. At this pitch the ray drops about 1.4 per block, passing y 3
  // near z 5.34, inside the hole, and meeting z 5 at about y 2.5, on the south face of the grass.
  s.player.position = {0.5, 3.0, 6.5};
  s.player.pitch = -0.95f;
  s.use_or_place();
  // The rule declines because of the stone above, and the use ends there: no tilling, no wear, and
  // nothing put in the hole.
  EXPECT_EQ(s.world.block_at({0, 2, 4}), BlockKind::of(BlockKind::kGrassBlock));
  EXPECT_EQ(testing::wear_in_slot(s, 0), 0);
  EXPECT_FALSE(s.world.block_at({0, 2, 5}).is_present());
  // With the stone gone the same use tills.
  s.world.set_block({0, 3, 4}, BlockKind::air());
  s.use_or_place();
  EXPECT_EQ(s.world.block_at({0, 2, 4}), BlockKind::of(BlockKind::kFarmland));
  EXPECT_EQ(testing::wear_in_slot(s, 0), 1);
}

// The real rules: a hoe table whose rule names interaction loot, rolled with the tool.
TEST(DemoToolUse, TheRealRulesRollTheRulesInteractionLoot) {
  Session s = Session::new_demo();
  PlayerInventory::make_mut(s.inventory).main[0] = *ItemStack::make("voxelmoor:wooden_hoe", 1, 1, NbtCompound{});
  s.set_block_transformers(ToolKind::Hoe, Shared<BlockTransformer>::make(block_transformer::parse(R"([
    {"block_state_provider":{"type":"voxelmoor:rule_based","rules":[
       {"if_true":{"type":"voxelmoor:matching_blocks","blocks":"dirt"},"then":{"id":"farmland"}}]},
     "item_damage_per_use":1,"loot":"voxelmoor:tilling"}])")
                                                                             .value()));
  // Must equal the loot name in the rule above, since the roll finds its table by this id.
  const ResourceId tilling{"voxelmoor", "tilling"};
  // Replaces the session's whole set of loot tables. The interactions map exists in both cases and
  // only the tilling entry differs, so the failed roll comes from the absent entry rather than an
  // absent map.
  const auto with_loot = [&](bool present) {
    BlockLootTables tables;
    tables.interactions.emplace();
    if (present) {
      LootEntry seeds;
      seeds.kind = LootEntry::Kind::item;
      seeds.name = ResourceId{"voxelmoor", "wheat_seeds"};
      LootPool pool;
      pool.entries.push_back(std::move(seeds));
      // One roll over a single entry gives exactly one seed item, which the count below relies on.
      pool.rolls = 1;
      LootTable table;
      table.pools.push_back(std::move(pool));
      tables.interactions->emplace(tilling, std::move(table));
    }
    s.set_block_loot_tables(Shared<BlockLootTables>::make(std::move(tables)));
  };
  s.player.pitch = -0.9f;  // at the top of (0, 2, 4)

  // A table the loot data lacks fails the roll, which drops the change.
  with_loot(false);
  s.world.set_block({0, 2, 4}, BlockKind::of(BlockKind::kDirt));
  s.use_or_place();
  EXPECT_EQ(s.world.block_at({0, 2, 4}), BlockKind::of(BlockKind::kDirt));
  EXPECT_TRUE(s.items.items.empty());

  with_loot(true);
  // The dirt survived the failed attempt, so the same use is repeated without setting the block
  // again.
  s.use_or_place();
  EXPECT_EQ(s.world.block_at({0, 2, 4}), BlockKind::of(BlockKind::kFarmland));
  ASSERT_EQ(s.items.items.size(), 1u);
  EXPECT_EQ(s.items.items[0].stack.id, "voxelmoor:wheat_seeds");
}

TEST(DemoToolUse, WithoutInstalledRulesTheHoeIsNotAskedAndNothingIsPlaced) {
  Session s = hoeing_session();
  // Index 2 is the slot that set_block_transformers filled for the hoe. The hoe stays in hand with
  // no rules behind it.
  s.block_transformers[2].reset();
  s.use_or_place();
  EXPECT_EQ(s.world.block_at({0, 2, 4}), BlockKind::of(BlockKind::kGrassBlock));
  EXPECT_EQ(testing::wear_in_slot(s, 0), 0);
  EXPECT_FALSE(s.world.block_at({0, 3, 4}).is_present());
}

}  // namespace
}  // namespace loam

namespace loam {
namespace {

// Seeds the generator that rolls ore experience so that diamond ore gives the least of its range, 3.
constexpr std::int64_t kLeastDiamondExperienceSeed = 0;

// Gives a session with the stack in the selected slot, since breaking uses whatever is selected.
// The generator is reseeded so that experience totals are the same on every run.
Session breaking_session(const ItemStack& held) {
  Session s = Session::new_demo();
  s.set_block_loot_tables(testing::self_dropping_loot({"diamond_ore", "dirt"}));
  s.randoms[2] = Lcg48Random(kLeastDiamondExperienceSeed);
  PlayerInventory& inv = PlayerInventory::make_mut(s.inventory);
  inv.main[inv.selected_slot] = held;
  return s;
}

// The stack has a count of 1 and a maximum of 1, as tools do; the stick below is built by hand
// because its maximum is 64.
ItemStack single(std::string_view id, NbtTag components = NbtTag(NbtCompound{})) {
  return *ItemStack::make(std::string(id), 1, 1, std::move(components));
}

TEST(DemoBreaking, WearLootAndExperienceFollowTheToolRule) {
  // Wear and orbs are lists that get summed before comparison, so an empty list expects a total of
  // 0. Mode is cast to the game mode, with 0 for survival and 1 for creative.
  struct Case {
    ItemStack held;
    std::string_view block;
    std::uint8_t mode;
    std::vector<std::int32_t> wear;
    std::vector<std::int32_t> orbs;
    std::uint32_t loot;
  };
  const ItemStack stick = *ItemStack::make("voxelmoor:stick", 1, 64, NbtCompound{});
  // The demo reads no tool rules, so a stack that carries them has no rule at all.
  const ItemStack ruled =
      single("voxelmoor:iron_pickaxe", testing::snbt(R"({"voxelmoor:tool": {rules: [], damage_per_block: 1}})"));
  // Wear and drops are decided separately. The wooden pickaxe takes 1 wear on diamond ore yet
  // gives neither loot nor orbs, while the stick takes none on dirt and still yields the block.
  const std::vector<Case> cases = {
      {single("voxelmoor:iron_pickaxe"), "voxelmoor:diamond_ore", 0, {1}, {3}, 1},
      {stick, "voxelmoor:dirt", 0, {}, {}, 1},  // a hand's rule: no wear, still drops
      {single("voxelmoor:wooden_pickaxe"), "voxelmoor:diamond_ore", 0, {1}, {}, 0},  // wrong tool: no orbs
      {ruled, "voxelmoor:diamond_ore", 0, {}, {}, 0},                                // no rule
      {single("voxelmoor:iron_pickaxe"), "voxelmoor:diamond_ore", 1, {}, {}, 0},     // creative: air only
  };
  for (const Case& c : cases) {
    // A new session per row restarts the generator from the same seed and keeps drops and wear
    // from adding up across rows.
    Session s = breaking_session(c.held);
    s.player.game_mode = static_cast<GameMode>(c.mode);
    s.world.set_block({3, 3, 3}, *BlockKind::from_name(c.block));
    s.break_block({3, 3, 3});
    EXPECT_FALSE(s.world.block_at({3, 3, 3}).is_present()) << c.held.id;
    EXPECT_EQ(testing::wear_in_slot(s, s.inventory->selected_slot), std::accumulate(c.wear.begin(), c.wear.end(), 0))
        << c.held.id;
    EXPECT_EQ(testing::orb_experience(s), std::accumulate(c.orbs.begin(), c.orbs.end(), 0)) << c.held.id;
    // Stops the test on a wrong count, so the first item is read only when it exists.
    ASSERT_EQ(s.items.items.size(), c.loot) << c.held.id;
    if (c.loot != 0) {
      EXPECT_EQ(s.items.items[0].stack.id, c.block);
    }
  }
}

TEST(DemoBreaking, AFailedExperienceBonusIsReportedAndTheBlockStaysBroken) {
  // A pickaxe enchanted with what no enchantment data holds: its experience bonus cannot be read.
  Session s = breaking_session(
      single("voxelmoor:iron_pickaxe", testing::snbt(R"({"voxelmoor:enchantments": {"voxelmoor:wisdom": 1}})")));
  s.world.set_block({0, 2, 5}, *BlockKind::from_name("voxelmoor:diamond_ore"));
  ::testing::internal::CaptureStderr();
  // Capture surrounds just this call, and the whole text is compared, so any other line that
  // breaking wrote to stderr would fail the test as well.
  s.break_block({0, 2, 5});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "ore experience for voxelmoor:diamond_ore: enchantment is absent from the active registry\n");
  // The experience failure is reported without undoing the break: the cell is air even though the
  // bonus could not be worked out.
  EXPECT_FALSE(s.world.block_at({0, 2, 5}).is_present());
}

}  // namespace
}  // namespace loam
