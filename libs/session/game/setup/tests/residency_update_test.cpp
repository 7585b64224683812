/*
 * Checks how queued window changes and chunk deliveries become loaded, parked or dropped chunks.
 * The tests put their requests on game.residency, where they wait until update_chunk_residency
 * applies them, and then read the outcome from the world's chunk map, the parked chunks, the
 * per-chunk side data, the revision counters and the diagnostics. The helpers at the top build
 * one-chunk worlds and entity documents for the deliveries. The window arithmetic is tested on its
 * own, without a game.
 */
#include "session/game/setup/residency_update.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

#include "session/game/setup/residency_queries.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/tests/game_test_support.h"
#include "session/residency/residency.h"
#include "testing/nbt_builder.h"

namespace loam {
namespace {

using testing::chunks_around_origin;
using testing::Compound;
using testing::game_over;
using testing::WorldFixture;

std::set<ChunkPos> keys(const auto& map) {
  std::set<ChunkPos> out;
  for (const auto& [k, v] : map) out.insert(k);
  return out;
}

// A single-chunk world for a delivery, optionally with one block of a new state.
LoadedWorld delivered_chunk(ChunkPos pos, std::vector<BlockState> extra = {}) {
  testing::WorldSpec spec = chunks_around_origin(0);
  spec.min_chunk = spec.max_chunk = pos;
  WorldFixture fixture(spec);
  // The extra states go side by side along x from the chunk's corner: two states for chunk (2, 0)
  // land at (32, 1, 0) and (33, 1, 0). More than 16 would run out of the chunk.
  std::int32_t x = pos.x * 16;
  for (const BlockState& state : extra) fixture.set({x++, 1, pos.z * 16}, state);
  return std::move(fixture.world());
}

// x and z are the position written inside the entity chunk, independent of the chunk it is
// delivered for, so a test can make the two disagree.
EntitySlot entity_document(std::int32_t x, std::int32_t z, std::vector<NbtTag> entities = {}) {
  Compound root{{"Entities", testing::list(entities.empty() ? TagId::End : TagId::Compound, std::move(entities))}};
  return EntitySlot::present(EntityChunk{Shared<NbtRoot>::make(NbtRoot{{}, root}), x, z});
}

// Absent entities settle the chunk's entity slot, while std::nullopt says nothing about them and
// leaves the slot of a new chunk wanted.
void deliver(LoadedGame& game, ChunkPos pos, std::optional<EntitySlot> entities = EntitySlot::absent()) {
  queue_chunk_delivery(game.residency, pos.x, pos.z, delivered_chunk(pos), std::move(entities), PoiSlot::absent(),
                       std::nullopt, std::nullopt);
}

TEST(ChunkWindowHolds, EdgesOfTheSquare) {
  const ChunkWindow zero{{3, -4}, 0};
  const ChunkWindow two{{0, 0}, 2};
  // The window's number is a reach per axis, so the corner (2, -2) is inside reach 2. In the last
  // case the x distance is 4294967295, which in 32 bits would wrap to -1 and seem to be within 5.
  const std::vector<std::tuple<ChunkWindow, ChunkPos, bool>> cases = {
      {zero, {3, -4}, true},
      {zero, {4, -4}, false},
      {two, {2, -2}, true},
      {two, {3, 0}, false},
      {two, {0, -3}, false},
      {ChunkWindow{{std::numeric_limits<std::int32_t>::min(), 0}, 5},
       {std::numeric_limits<std::int32_t>::max(), 0},
       false}};
  for (const auto& [window, chunk, held] : cases) EXPECT_EQ(window.holds(chunk), held) << chunk.x << ", " << chunk.z;
  EXPECT_FALSE(window_holds(std::nullopt, {0, 0}));
}

TEST(ResidencyUpdate, OriginFollowsTheWindowAndShiftsEveryPlayerPosition) {
  WorldFixture fixture(chunks_around_origin(1));
  LoadedGame game = game_over(fixture, testing::placement_at(20.0f, 64.0f, 3.0f), {0, 64, 0});
  game.player.view.previous_position = {19.0, 64.0, 3.0};
  // Reach 1 round (1, 0) covers x 0 to 2, and the world has x -1 to 1, so the six chunks with x 0
  // or 1 remain.
  game.residency.pending_resident_window = ChunkWindow{{1, 0}, 1};
  update_chunk_residency(game);
  // The origin becomes the centre chunk times 16 in x and z and keeps its y. Positions are
  // relative to it, so 20 becomes 4. The previous position must shift as well, from 19 to 3, or it
  // would end up 16 blocks away from the current one.
  EXPECT_EQ(game.world.origin, (IVec3{16, 64, 0}));
  EXPECT_DOUBLE_EQ(game.player.position[0], 4.0);
  EXPECT_DOUBLE_EQ(game.player.position[1], 64.0);
  EXPECT_DOUBLE_EQ(game.player.view.previous_position[0], 3.0);
  EXPECT_FLOAT_EQ(game.player.view_position[0], 4.0f);
  EXPECT_EQ(keys(game.world.world->chunks), (std::set<ChunkPos>{{0, -1}, {0, 0}, {0, 1}, {1, -1}, {1, 0}, {1, 1}}));

  // A centre whose block origin does not fit keeps the origin but still applies the window.
  game.residency.pending_resident_window = ChunkWindow{{134217728, 0}, 1};
  // 134217728 * 16 is 2147483648, one more than a signed 32-bit coordinate can hold. The player
  // stays put along with the origin, and the map ends up empty because no loaded chunk lies in the
  // far window.
  update_chunk_residency(game);
  EXPECT_EQ(game.world.origin, (IVec3{16, 64, 0}));
  EXPECT_DOUBLE_EQ(game.player.position[0], 4.0);
  EXPECT_EQ(game.messages.diagnostics,
            (std::vector<std::string>{"chunk 134217728, 0 cannot be used as a block origin"}));
  EXPECT_TRUE(game.world.world->chunks.empty());
}

TEST(ResidencyUpdate, RespawnWindowAndPinsParkWhatWouldBeDropped) {
  WorldFixture fixture(chunks_around_origin(2));
  LoadedGame game = game_over(fixture);
  // Both kept chunks lie outside the new resident window: (2, 2) is held by the respawn window and
  // (-2, -2) by a pin. Of the 25 chunks, 9 stay resident, 2 are parked and 14 go, all for a single
  // revision step.
  game.residency.respawn_window = ChunkWindow{{2, 2}, 0};
  game.residency.pin_sets[1].insert({-2, -2});
  game.residency.pending_resident_window = ChunkWindow{{0, 0}, 1};
  const std::uint64_t revision = game.residency.revision;
  update_chunk_residency(game);
  EXPECT_EQ(keys(game.residency.parked_chunks), (std::set<ChunkPos>{{-2, -2}, {2, 2}}));
  EXPECT_EQ(game.residency.revision, revision + 1);

  // Parked chunks are evicted as soon as nothing keeps them.
  game.residency.pending_respawn_window = {PendingRespawnWindow::Kind::Clear, {}};
  update_chunk_residency(game);
  EXPECT_EQ(keys(game.residency.parked_chunks), (std::set<ChunkPos>{{-2, -2}}));
  // Pins are edited in place with no window pending, so the update has to recheck parked chunks
  // even when no window changes.
  game.residency.pin_sets[1].clear();
  update_chunk_residency(game);
  EXPECT_TRUE(game.residency.parked_chunks.empty());
}

TEST(ResidencyUpdate, DroppedChunksLoseTheirSideDataUnlessEntitiesLiveThere) {
  WorldFixture fixture(chunks_around_origin(2));
  LoadedGame game = game_over(fixture);
  for (const ChunkPos c : {ChunkPos{2, 0}, ChunkPos{-2, 0}}) {
    game.residency.entity_slots[c] = EntitySlot::absent();
    game.residency.poi_slots[c] = PoiSlot::absent();
    // An empty cache value still makes a map entry, so the empty() check below proves that the key
    // itself was erased.
    game.residency.entity_collision_cache[c] = std::nullopt;
    game.heightmaps_mut()[c] = Shared<SpawnHeightmaps>::make();
  }
  game.falling.blocks.push_back(FallingBlock{FallingBlock::Kind::Sand, {40.0, 5.0, 1.0}, 1});  // in chunk (2, 0)
  game.residency.pending_resident_window = ChunkWindow{{0, 0}, 1};
  update_chunk_residency(game);
  // The falling block is the one difference between the two chunks: x 40 lies in chunk 2, which
  // keeps the entity slot of (2, 0). The other side data goes for both.
  EXPECT_EQ(keys(game.residency.entity_slots), (std::set<ChunkPos>{{2, 0}}));
  EXPECT_TRUE(game.residency.poi_slots.empty());
  EXPECT_TRUE(game.residency.entity_collision_cache.empty());
  EXPECT_TRUE(game.world.heightmaps->empty());

  // Moving and dropping chunks that had no entity slot or heightmaps changes no revision, while
  // the follow-ups still run.
  const std::uint64_t revision = game.residency.revision;
  const std::uint64_t epoch = game.world.change_epoch;
  // Reach 0 drops eight of the nine remaining chunks and moves the origin by 16 blocks.
  game.residency.pending_resident_window = ChunkWindow{{1, 0}, 0};
  update_chunk_residency(game);
  EXPECT_EQ(game.residency.revision, revision);
  EXPECT_EQ(game.world.change_epoch, epoch + 1);
  EXPECT_EQ(game.world.origin, (IVec3{16, 0, 0}));
}

TEST(ResidencyUpdate, AnOrderingThatAlreadyParkedAChunkIsDroppedAlone) {
  WorldFixture fixture(chunks_around_origin(1));
  LoadedGame game = game_over(fixture);
  game.scheduled.block_ordering.emplace();
  game.scheduled.fluid_ordering.emplace();
  for (const auto& [c, chunk] : game.world.world->chunks) {
    ASSERT_TRUE(game.scheduled.block_ordering->store.register_container(c.x, c.z, *ChunkTicks::load(c.x, c.z, {})));
    ASSERT_TRUE(game.scheduled.fluid_ordering->store.register_container(c.x, c.z, *ChunkTicks::load(c.x, c.z, {})));
  }
  game.scheduled.fluid_ordering->parked.emplace(ChunkPos{1, 1}, *ChunkTicks::load(1, 1, {}));
  // The window covers -2 to 0 on both axes, so five of the nine chunks leave. Parking the ticks of
  // (1, 1) collides with the fluid entry already there, which costs the whole fluid ordering,
  // while the block ordering parks its five.
  game.residency.pending_resident_window = ChunkWindow{{-1, -1}, 1};
  update_chunk_residency(game);
  EXPECT_FALSE(game.scheduled.fluid_ordering);
  ASSERT_TRUE(game.scheduled.block_ordering);
  EXPECT_EQ(keys(game.scheduled.block_ordering->parked).size(), 5u);
}

TEST(ChunkIntake, WindowsDecideWhatEntersAndHow) {
  WorldFixture fixture(chunks_around_origin(0));
  LoadedGame game = game_over(fixture);
  deliver(game, {40, 40});  // before any resident window: resident wherever it lies
  update_chunk_residency(game);
  EXPECT_TRUE(game.world.world->chunks.contains({40, 40}));

  game.residency.pending_resident_window = ChunkWindow{{0, 0}, 2};
  // The windows and the deliveries wait for the same update, and the deliveries are judged by the
  // new windows: (11, 9) lies in the respawn window, 9 to 11 on both axes, and is parked, while
  // (5, 5) lies in neither and is discarded.
  game.residency.pending_respawn_window = {PendingRespawnWindow::Kind::Set, ChunkWindow{{10, 10}, 1}};
  LoadedWorld respawn_chunk = delivered_chunk({11, 9});
  // 176 is 11 * 16 and 144 is 9 * 16, so the tick belongs to the corner column of chunk (11, 9).
  // It goes into the world's tick map even though the chunk itself is parked.
  respawn_chunk.block_ticks[{11, 9}] = {TickRecord{"voxelmoor:sand", 176, 5, 144, 2, 0}};
  queue_chunk_delivery(game.residency, 11, 9, std::move(respawn_chunk), std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt);
  deliver(game, {5, 5});
  update_chunk_residency(game);
  EXPECT_TRUE(game.residency.parked_chunks.contains({11, 9}));
  EXPECT_FALSE(game.residency.indexed_chunks.contains({11, 9}));
  EXPECT_TRUE(game.world.world->block_ticks.contains({11, 9}));
  EXPECT_FALSE(residency::chunk_known(game.residency, *game.world.world, {5, 5}));
  EXPECT_FALSE(residency::chunk_known(game.residency, *game.world.world, {40, 40}));

  // An empty delivery marks a missing chunk absent; the same for a resident chunk changes nothing.
  queue_chunk_delivery(game.residency, 1, 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  queue_chunk_delivery(game.residency, 0, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  // Empty deliveries are not listed as queued chunks, yet the update still handles them and
  // records (1, 1) in requested_chunks.
  EXPECT_TRUE(residency::queued_delivery_chunks(game.residency).empty());
  EXPECT_FALSE(residency::chunk_known_or_queued(game.residency, *game.world.world, {1, 1}));
  update_chunk_residency(game);
  EXPECT_EQ(game.world.world->requested_chunks, (std::set<ChunkPos>{{1, 1}}));
}

TEST(ChunkIntake, SideDocumentsOfKnownChunksAndTheirMessages) {
  WorldFixture fixture(chunks_around_origin(0));
  LoadedGame game = game_over(fixture);
  game.residency.pending_resident_window = ChunkWindow{{0, 0}, 3};
  update_chunk_residency(game);

  // A new chunk without an entity chunk wants one; one naming another chunk is refused.
  deliver(game, {1, 0}, std::nullopt);
  // The document names (1, 2) but is delivered for (1, 3). The slot stays wanted, as if no entity
  // chunk had come.
  queue_chunk_delivery(game.residency, 1, 3, delivered_chunk({1, 3}), entity_document(1, 2), std::nullopt, std::nullopt,
                       std::nullopt);
  SpawnHeightmaps other_height;
  // Every column gets a value, so a missing one cannot explain the refusal reported below. The
  // chunk still enters, without heightmaps.
  for (auto& column : other_height.columns) column.emplace();
  other_height.min_y = -64;
  other_height.max_y = game.world.top;
  queue_chunk_delivery(game.residency, 2, 0, delivered_chunk({2, 0}), EntitySlot::absent(), std::nullopt, other_height,
                       std::nullopt);
  update_chunk_residency(game);
  EXPECT_TRUE(game.residency.entity_slots.at({1, 0}).is_wanted());
  EXPECT_TRUE(game.residency.entity_slots.at({1, 3}).is_wanted());
  EXPECT_TRUE(residency::chunk_known(game.residency, *game.world.world, {2, 0}));
  EXPECT_FALSE(game.world.heightmaps->contains({2, 0}));
  EXPECT_EQ(take_diagnostics(game.messages),
            (std::vector<std::string>{"entity chunk 1, 3: entity chunk position mismatch",
                                      "heightmap chunk 2, 0: heightmap tags are unavailable"}));
  EXPECT_TRUE(game.messages.diagnostics.empty());

  // Block data for a resident chunk is ignored; its entity chunk settles the wanted slot.
  const Shared<Chunk> before = game.world.world->chunks.at({1, 0});
  queue_chunk_delivery(game.residency, 1, 0, delivered_chunk({1, 0}), entity_document(1, 0), std::nullopt, std::nullopt,
                       std::nullopt);
  update_chunk_residency(game);
  // This compares identity, not contents: a redelivered chunk with equal blocks would pass a
  // comparison by value even if it had replaced the resident one.
  EXPECT_TRUE(Shared<Chunk>::same(before, game.world.world->chunks.at({1, 0})));
  EXPECT_TRUE(game.residency.entity_slots.at({1, 0}).is_present());
}

TEST(ChunkIntake, NewStatesExtendEveryPerStateTable) {
  WorldFixture fixture(chunks_around_origin(0));
  LoadedGame game = game_over(fixture);
  const std::size_t before = game.states.size();
  deliver(game, {1, 0});
  update_chunk_residency(game);
  EXPECT_EQ(game.states.size(), before);

  queue_chunk_delivery(
      game.residency, 2, 0,
      delivered_chunk({2, 0}, {testing::block("voxelmoor:gravel"), testing::block("voxelmoor:oak_planks")}),
      EntitySlot::absent(), std::nullopt, std::nullopt, std::nullopt);
  update_chunk_residency(game);
  // Gravel and oak planks are one new state each. The shape tables are looked up by state id, so a
  // table that did not grow with the list would have no entry for the new ids.
  EXPECT_EQ(game.states.size(), before + 2);
  EXPECT_EQ(game.states.collision_shapes.size(), before + 2);
  EXPECT_EQ(game.states.outline_shapes.size(), before + 2);
  EXPECT_EQ(game.states.stairs_octants.size(), before + 2);
}

}  // namespace
}  // namespace loam
