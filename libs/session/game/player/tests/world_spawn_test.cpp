/*
 * Checks the search for a place to stand at the world spawn, from its plain inputs up to the
 * cached answer. The first tests drive a SpawnSearch by hand: a radius setting, a border distance
 * and an offset become a square of candidate columns, and steps walk through them until one has a
 * footing. The later ones call world_spawn_position, which keeps its search in the game between
 * calls, so a success with `found` false means "call again". The tests that expect a position
 * build their blocks first, then run spawn_test::prepare, then search.
 */
#include "session/entities/world_spawn.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "session/game/player/spawn_search.h"
#include "session/game/player/tests/spawn_test_support.h"
#include "session/game/world/spawn_chunks.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using testing::BlockGameFixture;
using testing::WorldFixture;

// The radius is the setting cut to the whole blocks left before the border and never below 0, and
// the count is (2 * radius + 1) squared, at most 1024. A distance of 1.5 cuts setting 10 to radius
// 1, giving 3 x 3 = 9, while radius 40 would give 6561 and is capped.
TEST(SpawnSearchParameters, RadiusCountAndOffsetChecks) {
  struct Case {
    std::int32_t radius_setting;
    double distance;
    std::int32_t radius, count;
  };
  const Case cases[] = {
      {10, 1000.0, 10, 441},                         // the common case
      {10, 1.5, 1, 9},                               // hard by the border
      {0, 50.0, 0, 1},                               // the origin column only
      {8, 500.0, 8, 289},    {40, 500.0, 40, 1024},  // capped
      {-5, 500.0, 0, 1},
  };
  for (const Case& c : cases) {
    const Result<SpawnSearch> s = spawn_search_parameters(IVec3{3, 64, -7}, c.radius_setting, c.distance, 0);
    ASSERT_TRUE(s) << c.distance;
    EXPECT_EQ(s->radius, c.radius) << c.distance;
    EXPECT_EQ(s->count, c.count) << c.distance;
    EXPECT_EQ(s->origin, (IVec3{3, 64, -7}));
    EXPECT_EQ(s->index, 0);
  }
  // Each input breaks one rule. A distance of 3e6 is accepted and does not cut the radius of
  // 2000000, so the radius check is what fails there. Offsets are indexes into the candidates, so
  // with 441 of them 440 is the last valid one.
  const std::pair<Result<SpawnSearch>, std::string> failures[] = {
      {spawn_search_parameters({}, 10, std::nan(""), 0), "non-finite world-border distance"},
      {spawn_search_parameters({}, 10, 7e7, 0), "unsupported world-border distance"},
      {spawn_search_parameters({}, 2000000, 3e6, 0), "unsupported spawn-search radius"},
      {spawn_search_parameters({}, 10, 1000.0, 441), "invalid spawn-search offset"},
      {spawn_search_parameters({}, 10, 1000.0, -1), "invalid spawn-search offset"},
  };
  for (const auto& [result, message] : failures) {
    ASSERT_FALSE(result) << message;
    EXPECT_EQ(result.error().to_string(), message);
  }
}

// A ground without any footing: every column's heightmap lies below the world, so each candidate is
// a single step that finds nothing.
struct EmptyColumns {
  // Declared before `game`, which refers into it. The air spans x and z from -16 to 31, so squares
  // of radius 10 round the origin stay inside the cleared ground.
  BlockGameFixture fixture{[](WorldFixture& w) { w.fill({-16, 0, -16}, {31, 31, 31}, "voxelmoor:air"); }};
  LoadedGame& game = fixture.game();
  EmptyColumns() { spawn_test::prepare(game); }

  // The candidate column of every step, from the set-up's first one.
  std::vector<std::pair<std::int32_t, std::int32_t>> walk(SpawnSearch s) {
    // Places the first candidate by hand as the search's own set-up would. Cells are numbered row
    // by row with x running fastest: offset 4 in a 3 x 3 square gives x 4 % 3 = 1 and z 4 / 3 = 1,
    // the middle cell.
    s.walk = true;
    s.candidate_pending = true;
    const std::int32_t side = 2 * s.radius + 1;
    const std::int32_t k = s.offset % s.count;
    s.candidate_x = s.origin.x - s.radius + k % side;
    s.candidate_z = s.origin.z - s.radius + k / side;
    // The first candidate is already placed, so the next one to work out is number 1.
    s.index = 1;
    s.scan = s.fallback_start = s.origin;
    std::vector<std::pair<std::int32_t, std::int32_t>> visited;
    // A budget of 1 makes each call handle one candidate, so none is passed over between two
    // recordings.
    while (s.candidate_pending) {
      visited.emplace_back(s.candidate_x, s.candidate_z);
      const SpawnResult<std::optional<IVec3>> step = spawn_search_step(s, SpawnSearchReads(game), 1);
      EXPECT_TRUE(step) << step.error().error.to_string();
      // EXPECT does not leave the function, and a failed step keeps its candidate pending, so
      // without this break the loop would not end.
      if (!step) break;
      EXPECT_FALSE(*step);
    }
    // When the candidates run out without a footing, the search goes on to its rising phase and
    // does not report a failure.
    EXPECT_EQ(s.phase, SpawnSearch::Phase::Rising);
    return visited;
  }
};

// Candidate i is cell (i * step + offset) % count. Every cell is visited once only when step and
// count share no factor, which holds for 8 with 9 and for 17 with 441.
TEST(SpawnSearchStep, CandidatesFollowTheScrambledOrder) {
  EmptyColumns world;
  {
    // 9 candidates, step 8, from offset 4.
    const auto visited = world.walk(*spawn_search_parameters(IVec3{0, 32, 0}, 10, 1.5, 4));
    ASSERT_EQ(visited.size(), 9u);
    const std::set<std::pair<std::int32_t, std::int32_t>> distinct(visited.begin(), visited.end());
    EXPECT_EQ(distinct.size(), 9u);
    EXPECT_EQ(visited[0], (std::pair{0, 0}));
    EXPECT_EQ(visited[1], (std::pair{-1, 0}));  // (1 * 8 + 4) % 9 = 3
  }
  {
    // 17 x 17 candidates with step 17: only 17 distinct columns, each 17 times.
    const auto visited = world.walk(*spawn_search_parameters(IVec3{0, 32, 0}, 8, 500.0, 5));
    ASSERT_EQ(visited.size(), 289u);
    const std::set<std::pair<std::int32_t, std::int32_t>> distinct(visited.begin(), visited.end());
    // 17 divides 289, so the cell number modulo 17 stays at the offset, 5: the walk keeps to x -8
    // + 5 = -3 and only z changes.
    EXPECT_EQ(distinct.size(), 17u);
  }
  {
    // The origin column alone.
    const auto visited = world.walk(*spawn_search_parameters(IVec3{2, 32, 3}, 0, 50.0, 0));
    EXPECT_EQ(visited, (std::vector<std::pair<std::int32_t, std::int32_t>>{{2, 3}}));
  }
  {
    // 441 candidates, step 17: the second is 17 cells on in row order.
    const auto visited = world.walk(*spawn_search_parameters(IVec3{0, 32, 0}, 10, 1000.0, 0));
    ASSERT_EQ(visited.size(), 441u);
    EXPECT_EQ(visited[0], (std::pair{-10, -10}));
    // Cell 17 is still in the first row, at (7, -10). Cell 34 wraps into the second, at (3, -9).
    EXPECT_EQ(visited[1], (std::pair{-10 + 17 % 21, -10 + 17 / 21}));
    EXPECT_EQ(visited[2], (std::pair{-10 + 34 % 21, -10 + 34 / 21}));
  }
}

TEST(SpawnSearchStep, AMissingCandidateChunkResumesAtTheSameCandidate) {
  BlockGameFixture fixture([](WorldFixture& w) { w.remove_chunk({0, 0}); });
  LoadedGame& game = fixture.game();
  spawn_test::prepare(game);
  // Gives the chunk a settled entity slot, so that its missing blocks are what stops the step.
  game.residency.entity_slots.insert_or_assign(ChunkPos{0, 0}, EntitySlot::absent());

  // Offset 4 of the 3 x 3 square round (0, 0) is the origin column, in the missing chunk.
  SpawnSearch s = *spawn_search_parameters(IVec3{0, 32, 0}, 1, 1.5, 4);
  // Starts the walk without placing the candidate, whose coordinates are expected to be 0, 0 as
  // they stand, the same column that offset 4 names.
  s.walk = s.candidate_pending = true;
  s.index = 1;
  s.scan = s.fallback_start = s.origin;
  SpawnResult<std::optional<IVec3>> step = spawn_search_step(s, SpawnSearchReads(game), kSpawnStepBudget);
  ASSERT_FALSE(step);
  ASSERT_TRUE(step.error().is_missing_chunk());
  EXPECT_EQ(*step.error().missing, (ChunkPos{0, 0}));
  EXPECT_EQ(step.error().error.to_string(), "respawn chunk at 0, 0 is not loaded");
  // A failed step must leave the index and the candidate alone, or the retry below would skip this
  // column.
  EXPECT_EQ(s.index, 1);
  EXPECT_EQ((std::pair{s.candidate_x, s.candidate_z}), (std::pair{0, 0}));

  // A source world of just the missing chunk, with stone up to y 31, so the first free cell is y
  // 32.
  testing::WorldSpec spec = BlockGameFixture::standard_spec();
  spec.min_chunk = spec.max_chunk = ChunkPos{0, 0};
  WorldFixture source(spec);
  source.fill({0, 0, 0}, {15, 31, 15}, "voxelmoor:stone");
  ASSERT_TRUE(spawn_chunks::import_initial_spawn_chunks(SpawnChunkImport(game), 0, 0, source.world(),
                                                        EntitySlot::absent(), std::nullopt, std::nullopt));
  spawn_test::prepare(game);

  // The same SpawnSearch is passed again without a reset, so success here shows that it resumed.
  step = spawn_search_step(s, SpawnSearchReads(game), kSpawnStepBudget);
  ASSERT_TRUE(step) << step.error().error.to_string();
  EXPECT_EQ(*step, (IVec3{0, 32, 0}));
}

// The answer is the cell above the footing, so stone topped at y 31 gives y 32. An empty optional
// is still a success: the column was read and offers no footing.
TEST(SpawnColumnPosition, FluidSurfacesAndFootings) {
  BlockGameFixture fixture([](WorldFixture& w) {
    w.set({1, 31, 1}, "voxelmoor:sand");
    w.set({1, 32, 1}, testing::block("voxelmoor:water", {{"level", "0"}}));
    w.set({2, 32, 2}, testing::block("voxelmoor:oak_slab", {{"type", "bottom"}, {"waterlogged", "false"}}));
    w.set({3, 31, 3}, "voxelmoor:air");
  });
  LoadedGame& game = fixture.game();
  spawn_test::prepare(game);
  // Water standing on sand: the surface is the fluid above the floor.
  EXPECT_EQ(*spawn_column_position(SpawnSearchReads(game), 1, 1), std::nullopt);
  EXPECT_EQ(*spawn_column_position(SpawnSearchReads(game), 0, 0), (IVec3{0, 32, 0}));
  // A bottom slab does not cover its top face: the stone below is the footing.
  EXPECT_EQ(*spawn_column_position(SpawnSearchReads(game), 2, 2), (IVec3{2, 32, 2}));
  // With the top stone removed the footing is y 30, so the answer drops to y 31.
  EXPECT_EQ(*spawn_column_position(SpawnSearchReads(game), 3, 3), (IVec3{3, 31, 3}));
}

TEST(SpawnBlocksFree, FluidsAreFullCubesAndWaterloggedBlocksKeepTheirShape) {
  BlockGameFixture fixture([](WorldFixture& w) {
    w.set({0, 32, 0}, testing::block("voxelmoor:oak_slab", {{"type", "bottom"}, {"waterlogged", "true"}}));
    w.set({4, 32, 0}, testing::block("voxelmoor:water", {{"level", "0"}}));
  });
  LoadedGame& game = fixture.game();
  spawn_test::prepare(game);
  // A box 0.6 wide and 1.8 high centred in the cell, given as the three minimums and then the
  // three maximums.
  const auto box_at = [](double x, double y, double z) {
    return std::array<double, 6>{x + 0.2, y, z + 0.2, x + 0.8, y + 1.8, z + 0.8};
  };
  // The slab ends at y 32.5, where the box begins, and touching is not overlapping. If the water
  // in the slab counted as a full cube up to y 33, this would be false.
  EXPECT_EQ(*spawn_blocks_free(SpawnSearchReads(game), box_at(0, 32.5, 0)), true);   // on top of the slab
  EXPECT_EQ(*spawn_blocks_free(SpawnSearchReads(game), box_at(4, 32.5, 0)), false);  // in the water
  EXPECT_EQ(*spawn_blocks_free(SpawnSearchReads(game), box_at(8, 32, 8)), true);

  // An unreadable shape met first, a missing chunk later: the missing chunk is what is reported.
  game.states.collision_shapes[fixture.id(testing::block("voxelmoor:water", {{"level", "0"}}))].reset();
  game.world_mut().chunks.erase(ChunkPos{0, 1});
  // The box runs from z 0.2 to 16.5, so it meets the water cell at z 0 first and enters the erased
  // chunk 0, 1 at z 16.
  const SpawnResult<bool> mixed = spawn_blocks_free(SpawnSearchReads(game), {4.2, 32.5, 0.2, 4.8, 34.3, 16.5});
  ASSERT_FALSE(mixed);
  EXPECT_EQ(mixed.error().missing, (ChunkPos{0, 1}));
}

TEST(WorldSpawnPosition, FindsFreeGroundCachesItAndStartsAgainAfterAChange) {
  BlockGameFixture fixture;
  LoadedGame& game = fixture.game();
  spawn_test::prepare(game);
  // The spawn's y of 80 does not matter to the result: the column's ground decides the height, and
  // x and z are moved to the middle of the cell.
  spawn_test::set_world_spawn(game, IVec3{2, 80, 3}, 0, spawn_test::border(1000));
  SpawnResult<SpawnPosition> found = world_spawn_position(RespawnRecords(game));
  ASSERT_TRUE(found) << found.error().error.to_string();
  ASSERT_TRUE(found->found);
  EXPECT_EQ(found->position, (std::array<double, 3>{2.5, 32, 3.5}));
  EXPECT_EQ(found->yaw, 45.0f);
  EXPECT_TRUE(game.spawn_respawn.spawn_search_cache.found_stamp);

  // The column gains a block: the found result no longer holds, and the search begins again.
  ASSERT_TRUE(fixture.set({2, 32, 3}, "voxelmoor:stone"));
  // Prepared again after the block change and before the next search. The ground is now one
  // higher, so a stale cached answer would show as y 32.
  spawn_test::prepare(game);
  found = world_spawn_position(RespawnRecords(game));
  ASSERT_TRUE(found && found->found);
  EXPECT_EQ(found->position, (std::array<double, 3>{2.5, 33, 3.5}));
}

TEST(WorldSpawnPosition, ASpawnOutsideTheBorderStartsAtTheFlooredCentre) {
  BlockGameFixture fixture;
  LoadedGame& game = fixture.game();
  spawn_test::prepare(game);
  // The centre is floored, not truncated: 5.7 becomes 5 and -3.2 becomes -4, whose middle is -3.5.
  // The origin's height is that of the ground there, not the spawn's 70.
  spawn_test::set_world_spawn(game, IVec3{500, 70, 500}, 0, spawn_test::border(20, 5.7, -3.2));
  const SpawnResult<SpawnPosition> found = world_spawn_position(RespawnRecords(game));
  ASSERT_TRUE(found && found->found);
  EXPECT_EQ(game.spawn_respawn.spawn_search_cache.search.origin, (IVec3{5, 32, -4}));
  EXPECT_EQ(found->position, (std::array<double, 3>{5.5, 32, -3.5}));
}

TEST(WorldSpawnPosition, WithoutTheWalkTheAdjustmentRisesThenFalls) {
  BlockGameFixture fixture;
  LoadedGame& game = fixture.game();
  spawn_test::prepare(game);
  spawn_test::set_world_spawn(game, IVec3{1, 20, 1}, 10, spawn_test::border(1000));
  game.spawn_respawn.walk_disabled = true;
  // From y 20 inside the stone the adjustment rises to the first free cell, y 32, one step a time.
  SpawnResult<SpawnPosition> found = world_spawn_position(RespawnRecords(game));
  ASSERT_TRUE(found);
  // Not found yet, but no failure either: the search is kept in the game and the next call carries
  // on from it.
  EXPECT_FALSE(found->found);
  // The limit keeps a search that never ends from hanging the test. Five calls in all must cover
  // the rise from y 20 to y 32.
  for (int call = 0; call < 4 && found && !found->found; ++call) found = world_spawn_position(RespawnRecords(game));
  ASSERT_TRUE(found && found->found);
  EXPECT_EQ(found->position, (std::array<double, 3>{1.5, 32, 1.5}));
}

TEST(WorldSpawnPosition, TheRiseTurnsDownOneBelowTheTopWithoutFindingSpace) {
  // The column is stone up to the top of the build height [0, 64): the rise turns at y 63, the
  // fall finds no free cell below and the answer is one above, at y 63.
  BlockGameFixture fixture([](WorldFixture& w) { w.fill({1, 32, 1}, {1, 63, 1}, "voxelmoor:stone"); });
  LoadedGame& game = fixture.game();
  spawn_test::prepare(game);
  spawn_test::set_world_spawn(game, IVec3{1, 20, 1}, 10, spawn_test::border(1000));
  game.spawn_respawn.walk_disabled = true;
  SpawnResult<SpawnPosition> found = world_spawn_position(RespawnRecords(game));
  // More calls are allowed than in the test above, because the search climbs from y 20 to y 63 and
  // then goes back down the whole column.
  for (int call = 0; call < 20 && found && !found->found; ++call) found = world_spawn_position(RespawnRecords(game));
  ASSERT_TRUE(found) << found.error().error.to_string();
  ASSERT_TRUE(found->found);
  // This cell is stone, so `found` means that the search has ended, not that the place is free.
  EXPECT_EQ(found->position, (std::array<double, 3>{1.5, 63, 1.5}));
}

TEST(WorldSpawnPosition, AFailureWaitsForAChange) {
  BlockGameFixture fixture;
  LoadedGame& game = fixture.game();
  spawn_test::prepare(game);
  // Column 0, 0 lies at the corner of its chunk, and the search there also needs the entities of
  // the diagonal neighbour -1, -1.
  spawn_test::set_world_spawn(game, IVec3{0, 40, 0}, 0, spawn_test::border(1000));
  game.residency.entity_slots.insert_or_assign(ChunkPos{-1, -1}, EntitySlot::wanted());
  SpawnResult<SpawnPosition> found = world_spawn_position(RespawnRecords(game));
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().error.to_string(), "entity chunk -1, -1 is unavailable");
  // With nothing changed the failure is not repeated: the call succeeds with `found` false, so a
  // caller must not take that as progress.
  found = world_spawn_position(RespawnRecords(game));
  ASSERT_TRUE(found);
  EXPECT_FALSE(found->found);  // pending without work

  game.residency.entity_slots.insert_or_assign(ChunkPos{-1, -1}, EntitySlot::absent());
  // The slot is written straight into the map, so the change epoch is raised by hand to let the
  // waiting search start again.
  ++game.world.change_epoch;
  found = world_spawn_position(RespawnRecords(game));
  ASSERT_TRUE(found && found->found);
}

// No spawn is set here, which is an error and not a pending search, so calling again would not
// help.
TEST(WorldSpawnPosition, WithoutAWorldSpawnItFails) {
  BlockGameFixture fixture;
  const SpawnResult<SpawnPosition> found = world_spawn_position(RespawnRecords(fixture.game()));
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().error.to_string(), "world spawn is unavailable");
}

}  // namespace
}  // namespace loam
