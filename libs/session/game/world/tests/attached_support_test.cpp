/*
 * Checks how the change planner treats banners and ladders that hang on a block being replaced.
 * The first tests cover the three-valued answer to whether a block can support something, where
 * None means it cannot be told. The others build a small world and ask the planner for a change
 * without applying it. An empty plan means that the change is refused.
 */
#include "session/blocks/changes/attached_support.h"

#include <gtest/gtest.h>

#include "session/game/state/loaded_game.h"
#include "session/game/world/block_rule_calls.h"
#include "testing/block_game_fixture.h"
#include "testing/nbt_builder.h"

namespace loam {
namespace {

using testing::block;
using testing::BlockGameFixture;

// The block whose replacement the banner tests and the first ladder test plan; the attached blocks
// stand next to or on top of it.
const IVec3 kHolder{0, 40, 0};

// A ladder hangs on the block behind it, opposite to `facing`: one at x = 1 facing east hangs on x
// = 0.
BlockState ladder(std::string_view facing) {
  return block("voxelmoor:ladder", {{"facing", facing}, {"waterlogged", "false"}});
}

// The iron gate shows that a name ending in `fence_gate` is not enough to be classed as a support,
// and an unrecognised name gives None rather than False.
TEST(SupportClass, NamesTable) {
  const std::pair<std::string_view, OptionalBool> cases[] = {
      {"voxelmoor:air", OptionalBool::False},
      {"voxelmoor:cave_air", OptionalBool::False},
      {"voxelmoor:void_air", OptionalBool::False},
      {"voxelmoor:water", OptionalBool::False},
      {"voxelmoor:lava", OptionalBool::False},
      {"voxelmoor:oak_fence_gate", OptionalBool::True},
      {"voxelmoor:poplar_fence_gate", OptionalBool::True},
      {"voxelmoor:iron_fence_gate", OptionalBool::None},
      {"voxelmoor:stone", OptionalBool::True},
      {"voxelmoor:oak_planks", OptionalBool::True},
      {"voxelmoor:poppy", OptionalBool::None},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(support_class(name, block_traits::classify(name)), expected) << name;
  }
}

TEST(SupportClass, KnownSlabsAndStairsSupport) {
  const std::optional<Shared<IdTextSet>> known =
      Shared<IdTextSet>::make(IdTextSet{"voxelmoor:oak_slab", "voxelmoor:poppy"});
  // Shadows the function under test to fill in the traits, so that the cases vary only the state
  // and the set of known ids.
  const auto support_class_of_state = [](const BlockState& state, const std::optional<Shared<IdTextSet>>& ids) {
    return loam::support_class_of_state(state, block_traits::classify(state), ids);
  };
  EXPECT_EQ(support_class_of_state(block("voxelmoor:oak_slab", {{"type", "bottom"}, {"waterlogged", "false"}}), known),
            OptionalBool::True);
  // A known id is not enough: this slab type is not a real one, so the state stays undecided.
  EXPECT_EQ(support_class_of_state(block("voxelmoor:oak_slab", {{"type", "sideways"}}), known), OptionalBool::None);
  // The poppy is in the known set too, yet stays undecided, because the set helps only slabs and
  // stairs here.
  EXPECT_EQ(support_class_of_state(block("voxelmoor:poppy"), known), OptionalBool::None);
  EXPECT_EQ(support_class_of_state(block("voxelmoor:oak_slab", {{"type", "bottom"}, {"waterlogged", "false"}}), {}),
            OptionalBool::None);
}

// Replacing the holder with air takes the banner along, which needs both updates, the first flag
// of `plan`, and a loot table to roll its drop from. Lacking either, the plan is empty.
TEST(AttachedSupport, StandingBannerGoesWithItsDropOnlyWithUpdates) {
  for (const bool loot : {true, false}) {
    BlockGameFixture fx(
        [](testing::WorldFixture& w) {
          w.set(kHolder, "voxelmoor:stone");
          w.set({0, 41, 0}, block("voxelmoor:white_banner", {{"rotation", "0"}}));
        },
        testing::BlockGameData::with_tables([loot](WorldTables& t) {
          if (!loot) t.block_loot_tables.reset();
        }));
    LoadedGame& game = fx.game();
    game.changes.placed_banner_entities[{0, 41, 0}] = testing::Compound{
        {"id", testing::str("voxelmoor:banner")}, {"x", NbtTag{0}}, {"y", NbtTag{41}}, {"z", NbtTag{0}}};
    const BlockStateId air = game.blocks.air;
    if (!loot) {
      EXPECT_TRUE(pipeline::plan(BlockPlanContext(game).reads(), kHolder, air, true, false).empty())
          << "the drop cannot be rolled";
      continue;
    }
    EXPECT_FALSE(pipeline::plan(BlockPlanContext(game).reads(), kHolder, air, true, false).empty());
    EXPECT_TRUE(pipeline::plan(BlockPlanContext(game).reads(), kHolder, air, false, false).empty());
  }
}

// Three replacements give three outcomes. The poppy may or may not support the banner, so it is
// refused even with updates. Cobblestone keeps the banner, so it passes without updates. Cave air
// surely drops it, which passes with updates on.
TEST(AttachedSupport, WallBannerRefusesABlockOfUnknownClass) {
  BlockGameFixture fx([](testing::WorldFixture& w) {
    w.set(kHolder, "voxelmoor:stone");
    w.set({0, 40, 1}, block("voxelmoor:white_wall_banner", {{"facing", "south"}}));
  });
  LoadedGame& game = fx.game();
  game.changes.placed_banner_entities[{0, 40, 1}] = testing::Compound{{"id", testing::str("voxelmoor:banner")}};
  EXPECT_TRUE(pipeline::plan(BlockPlanContext(game).reads(), kHolder, fx.id("voxelmoor:poppy"), true, false).empty());
  EXPECT_FALSE(
      pipeline::plan(BlockPlanContext(game).reads(), kHolder, fx.id("voxelmoor:cobblestone"), false, false).empty());
  EXPECT_FALSE(
      pipeline::plan(BlockPlanContext(game).reads(), kHolder, fx.id("voxelmoor:cave_air"), true, false).empty());
}

TEST(AttachedSupport, LadderStaysOnAFullBlockAndGoesOnlyWithUpdates) {
  // Shared by both fixtures, so that the loot tables are the only difference between them.
  const auto world = [](testing::WorldFixture& w) {
    w.set(kHolder, "voxelmoor:stone");
    w.set({1, 40, 0}, ladder("east"));
  };
  BlockGameFixture fx(world);
  LoadedGame& game = fx.game();
  // The ladder stays on another full block, so nothing has to drop and updates are not needed.
  EXPECT_FALSE(
      pipeline::plan(BlockPlanContext(game).reads(), kHolder, fx.id("voxelmoor:cobblestone"), false, false).empty());
  EXPECT_TRUE(pipeline::plan(BlockPlanContext(game).reads(), kHolder, game.blocks.air, false, false).empty());
  EXPECT_FALSE(pipeline::plan(BlockPlanContext(game).reads(), kHolder, game.blocks.air, true, false).empty());

  BlockGameFixture without_loot(
      world, testing::BlockGameData::with_tables([](WorldTables& t) { t.block_loot_tables.reset(); }));
  EXPECT_TRUE(pipeline::plan(BlockPlanContext(without_loot.game()).reads(), kHolder, without_loot.game().blocks.air,
                             true, false)
                  .empty())
      << "without block loot tables no ladder can be dropped";
}

TEST(AttachedSupport, LaddersHangingOnEachOtherCannotBeRemoved) {
  // The first two ladders point at each other, so following their supports never ends. The other
  // two run from x = 6 to 5 and then to 4, where no ladder was placed.
  BlockGameFixture fx([](testing::WorldFixture& w) {
    w.set({1, 40, 0}, ladder("west"));  // hangs on (2, 40, 0)
    w.set({2, 40, 0}, ladder("east"));  // hangs on (1, 40, 0)
    w.set({5, 40, 0}, ladder("east"));  // hangs on (4, 40, 0)
    w.set({6, 40, 0}, ladder("east"));  // hangs on (5, 40, 0)
  });
  LoadedGame& game = fx.game();
  EXPECT_FALSE(attached_support::ladder_chain_removable(BlockPlanContext(game).reads(), {1, 40, 0}));
  EXPECT_TRUE(attached_support::ladder_chain_removable(BlockPlanContext(game).reads(), {5, 40, 0}))
      << "a chain that ends is removable";
  EXPECT_TRUE(attached_support::ladder_chain_removable(BlockPlanContext(game).reads(), {6, 40, 0}));
}

// The chunk border lies between x = 15 and x = 16, and the chunk from 16 on is only at the
// features status, so its blocks count as unreadable.
TEST(AttachedSupport, UnreadableNeighbourIsSkippedButFailsTheLadderChain) {
  BlockGameFixture fx([](testing::WorldFixture& w) {
    w.set({15, 40, 0}, ladder("east"));  // hangs on (14, 40, 0), beside the chunk that is not full
    w.set({15, 41, 0}, "voxelmoor:stone");
    w.set({16, 41, 0}, ladder("east"));  // hangs on (15, 41, 0) from the chunk that is not full
    w.set_status({1, 0}, std::string("voxelmoor:features"));
  });
  LoadedGame& game = fx.game();
  // The ladder's own support at x = 14 is in the full chunk; the unreadable neighbour at x = 16
  // alone makes the chain fail.
  EXPECT_FALSE(attached_support::ladder_chain_removable(BlockPlanContext(game).reads(), {15, 40, 0}));
  // The ladder at x = 16 hangs on this stone, and removing a support without updates would
  // normally be refused. It is skipped because its chunk cannot be read, so the plan goes through.
  EXPECT_FALSE(pipeline::plan(BlockPlanContext(game).reads(), {15, 41, 0}, game.blocks.air, false, false).empty());
}

}  // namespace
}  // namespace loam
