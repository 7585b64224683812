/*
 * Checks leaf blocks from their text properties up to a changed world: first how ids and states
 * are parsed, then the distance a neighbour counts for, then the recomputation that combines
 * neighbours into a new distance. Unknown is kept apart from far away throughout, as an empty
 * optional against 7, and a recomputation that meets an unknown neighbour must leave the block
 * alone.
 */
#include "session/blocks/growth/leaves.h"

#include <gtest/gtest.h>

#include "session/game/state/loaded_game.h"
#include "session/game/world/block_rule_calls.h"
#include "testing/block_game_fixture.h"

namespace loam {
namespace {

using testing::block;
using testing::BlockGameFixture;

// Distance stays text so that malformed values such as "03" and "+3" can be built too.
BlockState leaves_leaves(std::string_view distance, std::string_view name = "voxelmoor:oak_leaves") {
  return block(name, {{"distance", distance}, {"persistent", "false"}, {"waterlogged", "false"}});
}

TEST(Leaves, KindsAnswerTheirCanonicalId) {
  EXPECT_EQ(leaves_kind("oak_leaves"), std::optional<std::string>("voxelmoor:oak_leaves"));
  EXPECT_EQ(leaves_kind("voxelmoor:flowering_azalea_leaves"),
            std::optional<std::string>("voxelmoor:flowering_azalea_leaves"));
  EXPECT_FALSE(leaves_kind("voxelmoor:oak_log"));
}

TEST(Leaves, StateInfoTable) {
  BlockState extra = leaves_leaves("3");
  extra.properties["age"] = "1";
  // A state parses only with a distance from 1 to 7 in its plain spelling, a proper boolean and no
  // extra property; other rows expect the default LeavesInfo. A name without its namespace is
  // still accepted.
  const std::pair<BlockState, LeavesInfo> cases[] = {
      {leaves_leaves("1"), {true, 1}},
      {leaves_leaves("7"), {true, 7}},
      {leaves_leaves("0"), {}},
      {leaves_leaves("8"), {}},
      {leaves_leaves("03"), {}},
      {leaves_leaves("+3"), {}},
      {extra, {}},
      {leaves_leaves("3", "oak_leaves"), {true, 3}},
      {block("voxelmoor:oak_leaves", {{"distance", "3"}, {"persistent", "no"}, {"waterlogged", "false"}}), {}},
  };
  for (const auto& [state, expected] : cases)
    EXPECT_EQ(leaves_state_info(state), expected) << state.properties.at("distance");
  EXPECT_TRUE(is_leaves_decay_candidate(leaves_leaves("7")));
  EXPECT_FALSE(is_leaves_decay_candidate(leaves_leaves("6")));
}

TEST(Leaves, DistanceValues) {
  BlockGameFixture fx;
  LoadedGame& game = fx.game();
  // A log counts as 0, leaves as their own distance and air as 7. Leaves at 9 and stone with a
  // distance property are unknown instead of 7.
  const std::pair<BlockState, std::optional<std::uint8_t>> cases[] = {
      {block("voxelmoor:oak_log"), 0},
      {leaves_leaves("4"), 4},
      {block("voxelmoor:air"), 7},
      {leaves_leaves("9"), std::nullopt},
      {block("voxelmoor:stone", {{"distance", "2"}}), std::nullopt},
  };
  for (const auto& [state, expected] : cases)
    EXPECT_EQ(leaves::distance_value(BlockReads(game), fx.id(state)), expected) << state.name;
  EXPECT_EQ(leaves::distance_value(BlockReads(game), 999'999), std::nullopt);
  BlockGameFixture untagged(testing::BlockGameData::with_tables([](WorldTables& t) { t.leaf_support_tag.reset(); }));
  EXPECT_EQ(leaves::distance_value(BlockReads(untagged.game()), untagged.id("voxelmoor:air")), std::nullopt)
      << "without the tag nothing is known";
}

TEST(Leaves, RecomputationTakesTheNearestSupport) {
  BlockGameFixture fx([](testing::WorldFixture& w) {
    w.set({0, 40, 0}, "voxelmoor:oak_log");
    w.set({1, 40, 0}, leaves_leaves("7"));
    w.set({2, 40, 0}, leaves_leaves("7"));
    w.set({5, 40, 0}, leaves_leaves("3"));
    w.set({8, 40, 0}, leaves_leaves("5"));
    w.set({9, 40, 0}, block("voxelmoor:stone", {{"distance", "1"}}));
  });
  LoadedGame& game = fx.game();
  // The order matters: this leaf becomes 1 from the log at 0, and the next reads that 1 and
  // becomes 2. Recomputed first, the second leaf would see only 7s and stay at 7.
  EXPECT_TRUE(leaves::recompute_distance(BlockChangeContext(game).writes(), {1, 40, 0}));
  EXPECT_EQ(fx.state_at({1, 40, 0}), leaves_leaves("1"));
  EXPECT_TRUE(leaves::recompute_distance(BlockChangeContext(game).writes(), {2, 40, 0}));
  EXPECT_EQ(fx.state_at({2, 40, 0}), leaves_leaves("2"));
  // Air counts as 7 and the result is capped there, so the stored 3 rises to 7 and the call
  // reports a change.
  EXPECT_TRUE(leaves::recompute_distance(BlockChangeContext(game).writes(), {5, 40, 0})) << "only air around";
  EXPECT_EQ(fx.state_at({5, 40, 0}), leaves_leaves("7"));
  EXPECT_FALSE(leaves::recompute_distance(BlockChangeContext(game).writes(), {8, 40, 0}))
      << "an unknown neighbour stops it";
  EXPECT_EQ(fx.state_at({8, 40, 0}), leaves_leaves("5"));
}

}  // namespace
}  // namespace loam
