/*
 * Checks block updates that have to wait for a neighbouring chunk, and the setup of the heightmap
 * tags. StairsGame and FenceGame build small worlds with missing or incomplete chunks; the tests
 * then fill or inspect game.deferred, whose maps file absolute positions under the chunk being
 * waited for. Stairs are refreshed one at a time through a relative position, while fence
 * connections are worked off for the whole map. The heightmap tests show that tags must be set
 * before use and that behaviours stay in step with the state registry.
 */
#include "session/game/world/resident_chunk_updates.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

#include "session/blocks/changes/block_reads.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/tests/game_test_support.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/block_tick_scheduling.h"
#include "session/game/world/spawn_chunks.h"
#include "session/residency/deferred_updates.h"
#include "testing/block_game_fixture.h"
#include "testing/breaking_state.h"

namespace loam {
namespace {

using testing::block;
using testing::chunks_around_origin;
using testing::game_over;
using testing::WorldFixture;

// Faces east like the stairs at the chunk edge, so the result of a reshape can be compared with
// the same helper by changing just the shape.
BlockState deferred_updates_stairs(std::string_view shape, std::string_view waterlogged = "false") {
  return block("voxelmoor:oak_stairs",
               {{"facing", "east"}, {"half", "bottom"}, {"shape", shape}, {"waterlogged", waterlogged}});
}

// No side is connected at first, so a "true" found later must come from an applied update.
BlockState deferred_updates_fence() {
  return block(
      "voxelmoor:oak_fence",
      {{"east", "false"}, {"north", "false"}, {"south", "false"}, {"waterlogged", "false"}, {"west", "false"}});
}

// Serves as the neighbour in front or behind; its facing decides which corner the edge stairs
// form.
BlockState deferred_updates_stairs_facing(std::string_view facing) {
  return block("voxelmoor:oak_stairs",
               {{"facing", facing}, {"half", "bottom"}, {"shape", "straight"}, {"waterlogged", "false"}});
}

// Chunks (0, 0) and (1, 0), both complete; the origin sits one chunk east so relative and world
// positions differ. The stairs at the chunk edge face east, toward (1, 0); `front` and `back` are
// the stairs before and behind them, which decide their shape.
struct StairsGame {
  // The default spec is widened by one chunk to the east, which gives the edge stairs a neighbour
  // in another chunk.
  WorldFixture fixture{[] {
    testing::WorldSpec spec = chunks_around_origin(0);
    spec.max_chunk = {1, 0};
    return spec;
  }()};
  LoadedGame game;
  // Makes relative x differ from absolute x by 16: the stairs at absolute x 15 have relative x -1.
  static constexpr IVec3 kOrigin{16, 0, 0};
  // x 16 is the first column of chunk (1, 0), so the front neighbour is the one that can be
  // missing.
  static constexpr IVec3 kFront{16, 10, 3};
  static constexpr IVec3 kBack{14, 10, 3};

  // The set of known ids ends up in the game's tables and decides whether the stairs are handled
  // at all; a test can leave oak_stairs out of it.
  explicit StairsGame(const BlockState& at_edge, bool east_missing = false,
                      std::optional<BlockState> front = std::nullopt, std::optional<BlockState> back = std::nullopt,
                      IdTextSet known = {"voxelmoor:air", "voxelmoor:oak_stairs"}) {
    fixture.set({15, 10, 3}, at_edge);
    if (front) fixture.set(kFront, *front);
    if (back) fixture.set(kBack, *back);
    // Registers the corner state before the game is built, in addition to the states that were
    // placed.
    fixture.id(deferred_updates_stairs("outer_left"));
    // Done after the blocks are placed, since the front block would lie in this chunk.
    if (east_missing) fixture.remove_chunk({1, 0});
    WorldTables tables;
    tables.blockstate_asset_ids = Shared<IdTextSet>::make(std::move(known));
    game = game_over(fixture, testing::placement_at(0.5f, 64.0f, 0.5f), kOrigin, std::move(tables));
  }

  // The lookup result is dereferenced unchecked: the state must already be registered.
  BlockStateId id(const BlockState& state) { return *game.world.world->block_states.find(state); }
  IVec3 relative(IVec3 absolute) const { return {absolute.x - kOrigin.x, absolute.y, absolute.z - kOrigin.z}; }
  // The result holds true when the stairs were dealt with, which includes filing them for later,
  // and false when the block is not one to handle. Callers pass the relative position, unlike the
  // absolute ones in game.deferred.
  Result<bool> refresh(const IVec3& relative, BlockStateId state) {
    return refresh_stairs_shape(BlockChangeContext(game).writes(), TickSchedule(game), game.deferred, relative, state);
  }
};

TEST(DeferredStairs, WaitUnderTheMissingNeighbourChunkOnlyAndLeaveEveryEntryOnceReshaped) {
  const IVec3 at{15, 10, 3};
  {
    // The shape depends on the block at x 16, whose chunk is absent. The refresh therefore counts
    // as handled, leaves the stairs straight and files them under (1, 0).
    StairsGame s(deferred_updates_stairs("straight"), true);
    const BlockStateId straight = s.id(deferred_updates_stairs("straight"));
    Result<bool> handled = s.refresh(s.relative(at), straight);
    ASSERT_TRUE(handled);
    EXPECT_TRUE(*handled);
    // The entry holds the absolute position x 15, although refresh was given x -1.
    EXPECT_EQ(s.game.deferred.stairs, (std::map<ChunkPos, std::set<IVec3>>{{{1, 0}, {at}}}));
    EXPECT_EQ(*s.game.world.world->block_state_ref_at(15, 10, 3), deferred_updates_stairs("straight"));
  }
  // The position may also sit under its own chunk (the residency files it back there); a reshape,
  // here by the stairs in front facing north, clears both.
  StairsGame s(deferred_updates_stairs("straight"), false, deferred_updates_stairs_facing("north"));
  s.game.deferred.stairs[{1, 0}].insert(at);
  s.game.deferred.stairs[{0, 0}].insert(at);
  // With both neighbours readable, the north-facing stairs in front turn the east-facing ones into
  // outer_left. Both entries must go, or the position would be worked on again.
  const Result<bool> handled = s.refresh(s.relative(at), s.id(deferred_updates_stairs("straight")));
  ASSERT_TRUE(handled);
  EXPECT_TRUE(s.game.deferred.stairs.empty());
  EXPECT_EQ(*s.game.world.world->block_state_ref_at(15, 10, 3), deferred_updates_stairs("outer_left"));
  // The stairs hold no water, so the reshape has no fluid to schedule.
  EXPECT_TRUE(testing::queued_fluid_ticks(s.game).fluid_ticks.empty());
}

TEST(DeferredStairs, RightShapeChangesNothingAndWaterloggedReshapeTicksWater) {
  {
    // The stairs already have the shape that their front neighbour asks for.
    StairsGame s(deferred_updates_stairs("outer_left"), false, deferred_updates_stairs_facing("north"));
    const auto epoch = s.game.world.change_epoch;
    ASSERT_TRUE(s.refresh(s.relative({15, 10, 3}), s.id(deferred_updates_stairs("outer_left"))));
    // An unchanged epoch proves that no write took place, not even one with the same state.
    EXPECT_EQ(s.game.world.change_epoch, epoch);
    EXPECT_TRUE(testing::queued_fluid_ticks(s.game).fluid_ticks.empty());
  }
  {
    // Here the neighbour behind decides: facing south, it makes the east-facing stairs
    // inner_right, and the waterlogged property must survive the change.
    StairsGame s(deferred_updates_stairs("straight", "true"), false, std::nullopt,
                 deferred_updates_stairs_facing("south"));
    ASSERT_TRUE(s.refresh(s.relative({15, 10, 3}), s.id(deferred_updates_stairs("straight", "true"))));
    const std::vector<testing::QueuedFluidTicks::Scheduled> ticks = testing::queued_fluid_ticks(s.game).fluid_ticks;
    // The size is asserted first because the lines below index the list.
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(ticks[0].position, (IVec3{15, 10, 3}));
    EXPECT_EQ(ticks[0].fluid, FluidState::Fluid::Water);
    EXPECT_EQ(ticks[0].delay, 5);
    EXPECT_EQ(*s.game.world.world->block_state_ref_at(15, 10, 3), deferred_updates_stairs("inner_right", "true"));
  }
}

TEST(DeferredStairs, OnlyKnownStairsAreHandled) {
  StairsGame s(deferred_updates_stairs("straight"), false, deferred_updates_stairs_facing("north"));
  // A block that is not stairs is a normal false, not an error.
  const Result<bool> stone = s.refresh({0, 10, 0}, s.game.blocks.stone);
  ASSERT_TRUE(stone);
  EXPECT_FALSE(*stone);

  // The same layout that leads to outer_left elsewhere, but oak_stairs is not among the known ids,
  // so the stairs stay straight.
  StairsGame u(deferred_updates_stairs("straight"), false, deferred_updates_stairs_facing("north"), std::nullopt,
               IdTextSet{"voxelmoor:stone"});
  const Result<bool> unlisted = u.refresh(u.relative({15, 10, 3}), u.id(deferred_updates_stairs("straight")));
  ASSERT_TRUE(unlisted);
  EXPECT_FALSE(*unlisted);
  EXPECT_EQ(*u.game.world.world->block_state_ref_at(15, 10, 3), deferred_updates_stairs("straight"));
}

// Three chunks in a row; (1, 0) and (2, 0) may be missing or incomplete.
struct FenceGame {
  WorldFixture fixture{[] {
    testing::WorldSpec spec = chunks_around_origin(0);
    spec.max_chunk = {2, 0};
    return spec;
  }()};
  LoadedGame game;

  // The fence at (15, 10, 0) has stone to its east, which it connects to once it is updated; the game
  // holds empty fence connection tags when `tags` says so.
  explicit FenceGame(bool tags) {
    fixture.set({15, 10, 0}, deferred_updates_fence());
    fixture.set({16, 10, 0}, "voxelmoor:stone");
    fixture.set({31, 10, 0}, deferred_updates_fence());
    fixture.set({32, 10, 0}, "voxelmoor:stone");
    // The chunk is present but its status is not the full one, so pairs that need it have to wait.
    fixture.set_status({1, 0}, "voxelmoor:features");
    // This also takes away the stone at x 32, so the fence at x 31 has no readable neighbour.
    fixture.remove_chunk({2, 0});
    WorldTables tables;
    // Even an empty tag set counts as present; without one the connections cannot be worked out
    // and the queue is left as it is.
    if (tags) tables.fence_connection_tags = Shared<BlockTagSet>::make();
    game = game_over(fixture, std::move(tables));
  }
  // Reads the stored property, so the block at this position must have an "east" property, or at()
  // throws.
  std::string east_of(const IVec3& fence) const {
    return game.world.world->state(BlockReads(game).block_at(fence))->properties.at("east");
  }
};

TEST(DeferredConnections, WaitForCompleteChunksThenUpdateOrStayUnderTheNeighbour) {
  const IVec3 a{15, 10, 0}, a_east{16, 10, 0};  // into the incomplete chunk
  const IVec3 b{31, 10, 0}, b_east{32, 10, 0};  // from the incomplete chunk into the missing one
  const IVec3 stone{0, 10, 5};
  FenceGame untagged(false);
  // Each pair names the block to update first and its neighbour second. Both pairs wait for (1,
  // 0): one has its neighbour there, the other its fence.
  untagged.game.deferred.connections[{1, 0}] = {{a, a_east}, {b, b_east}};
  untagged.game.deferred.connections[{0, 0}] = {{stone, {0, 10, 6}}};
  apply_deferred_connections(untagged.game);  // without tags nothing moves
  // Counts the chunk keys, not the pairs: (1, 0) and (0, 0) are both still there.
  EXPECT_EQ(untagged.game.deferred.connections.size(), 2u);

  FenceGame f(true);
  f.game.deferred.connections[{1, 0}] = {{a, a_east}, {b, b_east}};
  f.game.deferred.connections[{0, 0}] = {{stone, {0, 10, 6}}};
  apply_deferred_connections(f.game);
  // (0, 0) is complete: the pair of a non-fence block is dropped. (1, 0) is not: its pairs wait.
  EXPECT_EQ(f.game.deferred.connections,
            (std::map<ChunkPos, std::set<std::pair<IVec3, IVec3>>>{{{1, 0}, {{a, a_east}, {b, b_east}}}}));
  EXPECT_EQ(f.east_of(a), "false");

  // Once (1, 0) is complete the fence at `a` connects to the stone east of it; `b`'s neighbour is
  // still missing.
  f.game.world_mut().chunks.at({1, 0}).make_mut().status = "voxelmoor:full";
  apply_deferred_connections(f.game);
  // The fence's own chunk was complete all along; what it lacked was a complete neighbour chunk.
  EXPECT_EQ(f.east_of(a), "true");
  // The fence at x 31 could now be changed, but its neighbour is absent, so the pair moves from
  // key (1, 0) to key (2, 0).
  EXPECT_EQ(f.east_of(b), "false");
  // Its own change asks its neighbours to connect, and the one in the missing chunk (0, -1) waits.
  EXPECT_EQ(f.game.deferred.connections, (std::map<ChunkPos, std::set<std::pair<IVec3, IVec3>>>{
                                             {{0, -1}, {{{15, 10, -1}, a}}}, {{2, 0}, {{b, b_east}}}}));
  EXPECT_EQ(f.game.deferred.update_overflow, 0);
}

TEST(DeferredConnections, APairThatCannotBeMadeRelativeSetsTheOverflowFlag) {
  FenceGame f(true);
  // Relative x is absolute x plus 16 with this origin. That works for 15, but the largest 32-bit
  // value plus 16 does not fit.
  f.game.world.origin = {-16, 0, 0};
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  f.game.deferred.connections[{0, 0}] = {{{15, 10, 0}, {kMax, 10, 0}}};
  apply_deferred_connections(f.game);
  // The pair is dropped rather than filed again, since it would fail in the same way each time;
  // the flag is what remains of it.
  EXPECT_TRUE(f.game.deferred.connections.empty());
  EXPECT_EQ(f.east_of({15, 10, 0}), "false");
  EXPECT_EQ(f.game.deferred.update_overflow, 1);
}

// The first set lists the block names that are known, the second those that block motion.
Shared<HeightmapBlockTags> heightmap_tags(IdTextSet block_ids, IdTextSet motion) {
  HeightmapBlockTags tags;
  tags.block_ids = std::move(block_ids);
  tags.blocks_motion = std::move(motion);
  return Shared<HeightmapBlockTags>::make(std::move(tags));
}

TEST(HeightmapTags, BuildEveryStateBehaviourAndKeepLaterStatesInStep) {
  WorldFixture fixture(chunks_around_origin(0));
  // "maybe" is no valid waterlogged value, so this state has a known name but no behaviour that
  // can be derived.
  fixture.set({0, 0, 0}, block("voxelmoor:oak_fence", {{"waterlogged", "maybe"}}));
  fixture.set({1, 0, 0}, block("voxelmoor:water", {{"level", "0"}}));
  LoadedGame game = game_over(fixture);
  // The fence is listed on purpose: its missing behaviour must come from the bad property and not
  // from an unknown name.
  const auto tags = heightmap_tags({"voxelmoor:air", "voxelmoor:stone", "voxelmoor:water", "voxelmoor:oak_fence",
                                    "voxelmoor:grass_block", "voxelmoor:dirt", "voxelmoor:stone_bricks"},
                                   {"voxelmoor:stone"});
  ASSERT_TRUE(spawn_chunks::set_heightmap_tags(game.driver, game.world, game.states, game.heightmap, tags));
  const BlockStateRegistry& registry = game.world.world->block_states;
  // Behaviours are indexed by state id, so the list needs one entry for each registered state,
  // also for those without a behaviour.
  ASSERT_EQ(game.heightmap.behaviors.size(), registry.size());
  // The three flags are set in turn by air, by stone, which blocks motion, and by water.
  EXPECT_EQ(game.heightmap.air, (HeightmapBehavior{true, false, false}));
  EXPECT_EQ(game.heightmap.behaviors[game.blocks.stone], (HeightmapBehavior{false, true, false}));
  EXPECT_EQ(game.heightmap.behaviors[*registry.find(block("voxelmoor:water", {{"level", "0"}}))],
            (HeightmapBehavior{false, false, true}));
  EXPECT_EQ(game.heightmap.behaviors[*registry.find(block("voxelmoor:oak_fence", {{"waterlogged", "maybe"}}))],
            std::nullopt);

  // A state interned later gets its behaviour too: unknown to the registry, so unavailable.
  loam::intern_block_state(StateTables(game), std::move(block("voxelmoor:sand")));
  EXPECT_EQ(game.heightmap.behaviors.size(), game.world.world->block_states.size());
  // New states are appended, so the last entry belongs to the sand, whose name is not in the tag
  // set.
  EXPECT_EQ(game.heightmap.behaviors.back(), std::nullopt);
  EXPECT_EQ(game.states.size(), game.world.world->block_states.size());
}

// Each refusal is provoked on the same game, and the cause of the previous one is removed first,
// so each error message comes from its own condition.
TEST(HeightmapTags, RefusedOnceInUseAfterATickOrWithoutAir) {
  WorldFixture fixture(chunks_around_origin(0));
  LoadedGame game = game_over(fixture);
  const auto no_air = spawn_chunks::set_heightmap_tags(game.driver, game.world, game.states, game.heightmap,
                                                       heightmap_tags({"voxelmoor:stone"}, {}));
  ASSERT_FALSE(no_air);
  EXPECT_EQ(no_air.error().to_string(), "block voxelmoor:air is absent from the registry");
  // A refused call must leave the tags unset, or the later attempts would start from a half-made
  // setup.
  EXPECT_FALSE(game.heightmap.tags);

  // One stored heightmap is enough to count as in use, as it could have been computed under other
  // tags.
  game.heightmaps_mut()[{0, 0}] = Shared<SpawnHeightmaps>::make();
  const auto in_use = spawn_chunks::set_heightmap_tags(game.driver, game.world, game.states, game.heightmap,
                                                       heightmap_tags({"voxelmoor:air"}, {}));
  ASSERT_FALSE(in_use);
  EXPECT_EQ(in_use.error().to_string(), "heightmap tags are already in use");

  // Cleared so that the completed tick is the reason for the next refusal.
  game.heightmaps_mut().clear();
  game.driver.ticks_completed = 1;
  const auto late = spawn_chunks::set_heightmap_tags(game.driver, game.world, game.states, game.heightmap,
                                                     heightmap_tags({"voxelmoor:air"}, {}));
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().to_string(), "heightmap tags must be set before the first tick");
}

}  // namespace
}  // namespace loam
