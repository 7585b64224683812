/*
 * Checks the block reads behind entity movement: climbing and ground queries, rain, bubble
 * effects, the open-space test and the cursor and entity world that speed those reads up. The
 * faster paths are mostly tested by comparison, with a full query or a fresh object run on the
 * same input and required to agree exactly. Such sweeps also count the kinds of result they met,
 * so that agreement on nothing but dry or open ground cannot pass. State that outlives a call,
 * such as PlainSpaceCache, BlockCursor and SavedEntityWorld, is therefore warmed up on purpose
 * before it is asked again.
 */
#include "session/blocks/movement/movement_queries.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "core/saturating.h"
#include "gamedata/tags/block_tags.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/growth/entity_rain.h"
#include "session/blocks/movement/plain_space.h"
#include "session/entities/entity_worlds.h"
#include "session/entities/fire_contact.h"
#include "session/entities/movement.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/saved_entity_world.h"
#include "testing/block_game_fixture.h"

namespace loam {
namespace {

using testing::block;
using testing::BlockGameFixture;

BlockState trapdoor(std::string_view facing, std::string_view open) {
  return block(
      "voxelmoor:oak_trapdoor",
      {{"facing", facing}, {"half", "bottom"}, {"open", open}, {"powered", "false"}, {"waterlogged", "false"}});
}
BlockState movement_queries_ladder(std::string_view facing) {
  return block("voxelmoor:ladder", {{"facing", facing}, {"waterlogged", "false"}});
}

TEST(MovementQueries, ClimbingTallSupportsAndHoney) {
  BlockGameFixture fx([](testing::WorldFixture& w) {
    // Three ladders facing north, each under a trapdoor. Only the first trapdoor is both open and
    // facing the same way as its ladder, so only that one can be climbed.
    w.set({0, 32, 0}, movement_queries_ladder("north")).set({0, 33, 0}, trapdoor("north", "true"));
    w.set({1, 32, 0}, movement_queries_ladder("north")).set({1, 33, 0}, trapdoor("north", "false"));
    w.set({2, 32, 0}, movement_queries_ladder("north")).set({2, 33, 0}, trapdoor("south", "true"));
    w.set({3, 32, 0}, "voxelmoor:scaffolding").set({4, 32, 0}, "voxelmoor:vine");
    w.set({5, 32, 0}, "voxelmoor:honey_block");
    w.set({6, 32, 0}, block("voxelmoor:oak_fence_gate", {{"facing", "north"}}));
    w.set({7, 32, 0}, "voxelmoor:cobblestone_wall").set({8, 32, 0}, "voxelmoor:oak_fence");
    // Chunk 1, 0 covers x 16 to 31, so the queries at x 20 meet a chunk that is not finished and
    // must get the neutral answers.
    w.set_status({1, 0}, std::string("voxelmoor:features"));
  });
  const MovementQueryContext c = movement_query_context(BlockReads(fx.game()));
  BlockTagSet tag;
  tag.tags[ResourceId{"voxelmoor", "climbable"}] = {"voxelmoor:ladder", "voxelmoor:scaffolding", "voxelmoor:vine"};
  // The trapdoor and the honey block are listed here but not under the climbable tag. Being in
  // block_ids must not make a block climbable: honey is refused, and a trapdoor depends on the
  // ladder below it.
  tag.block_ids = {"voxelmoor:ladder", "voxelmoor:scaffolding", "voxelmoor:vine", "voxelmoor:oak_trapdoor",
                   "voxelmoor:honey_block"};
  const std::pair<IVec3, Climbing> climbs[] = {
      {{0, 32, 0}, Climbing::Climbable},    {{0, 33, 0}, Climbing::Climbable},     {{1, 33, 0}, Climbing::NotClimbable},
      {{2, 33, 0}, Climbing::NotClimbable}, {{4, 32, 0}, Climbing::Climbable},     {{5, 32, 0}, Climbing::NotClimbable},
      {{3, 32, 0}, Climbing::Scaffolding},  {{20, 32, 0}, Climbing::NotClimbable},
  };
  for (const auto& [at, expected] : climbs) EXPECT_EQ(climbable_at(c, at, tag), expected) << at.x << " " << at.y;

  EXPECT_EQ(velocity_factor_at(c, {5, 32, 0}), 0.5f);
  EXPECT_EQ(velocity_factor_at(c, {4, 32, 0}), 1.0f);
  EXPECT_EQ(velocity_factor_at(c, {20, 32, 0}), 1.0f) << "unloaded ground";
  EXPECT_TRUE(is_tall_support_at(c, {6, 32, 0}));
  EXPECT_TRUE(is_tall_support_at(c, {7, 32, 0}));
  EXPECT_FALSE(is_tall_support_at(c, {8, 32, 0})) << "fences are not";
  EXPECT_FALSE(is_tall_support_at(c, {20, 32, 0}));
}

TEST(EntityInRain, FeetThenHead) {
  testing::WorldFixture terrain(BlockGameFixture::standard_spec());
  terrain.sky_lit_from(32);
  HeightmapMap maps;
  Heightmaps column;
  column.min_y = 0;
  column.max_y = 64;
  for (auto& c : column.columns) {
    c = std::array<std::uint32_t, kHeightmapColumns>{};
    // A height is the first free y above the top block, so 32 means ground up to y 31 and feet at
    // 32 stand in the open.
    c->fill(32);
    (*c)[1] = 40;  // a roof over x 1, z 0, its top block at y 39
    (*c)[2] = 34;  // a low roof over x 2
  }
  // Only chunk 0, 0 gets a heightmap; x 17.5 lies in chunk 1, 0 and so has to answer Unknown, not
  // Dry.
  maps[{0, 0}] = Shared<Heightmaps>::make(column);
  PrecipitationBiomes biomes;
  biomes["voxelmoor:plains"] = BiomeClimate{0.8f, true, BiomeClimate::TemperatureModifier::None};
  const RainQuery query{1, 63, &maps, &biomes, &terrain.world(), {0, 0, 0}, true, Rain::Raining};
  EXPECT_EQ(entity_in_rain({0.5, 32.0, 0.5}, 1.8, query), Rain::Raining) << "open sky";
  EXPECT_EQ(entity_in_rain({1.5, 32.0, 0.5}, 1.8, query), Rain::Dry) << "under a roof";
  // The feet in cell 32 are below the column's 34, but the head at 32.5 + 1.8 = 34.3 is in cell
  // 34, which is open. Under the roof of height 40 the head only reaches 33.8, so both checks fail
  // there.
  EXPECT_EQ(entity_in_rain({2.5, 32.5, 0.5}, 1.8, query), Rain::Raining) << "the head reaches above the low roof";
  EXPECT_EQ(entity_in_rain({17.5, 32.0, 0.5}, 1.8, query), Rain::Unknown) << "no heightmap";
  // 3e9 is beyond the largest 32-bit integer, about 2.147e9, so the position has no valid block
  // coordinate.
  EXPECT_EQ(entity_in_rain({3e9, 32.0, 0.5}, 1.8, query), Rain::Unknown);
}

TEST(BubbleColumnSurfaceEffects, FourEffectsOnTheTopFaceFromTheWorldRandom) {
  BoundedQueue<BubbleSurface> queue;
  // Leaves exactly one free place, so four pushes must drop three old entries and keep the size at
  // the bound.
  for (std::size_t i = 0; i + 1 < kEventQueueBound; ++i) queue.push(BubbleSurface{});
  Lcg48Random random(42);
  // A copy in the same state replays the draws, which gives the expected offsets without fixed
  // numbers.
  Lcg48Random expected = random;
  bubble_column_surface_effects(queue, random, 9, IVec3{-3, 40, 7});
  ASSERT_EQ(queue.size(), kEventQueueBound);  // the oldest three made room
  const SurfaceBurst kinds[] = {SurfaceBurst::Splash, SurfaceBurst::Bubbles, SurfaceBurst::Splash,
                                SurfaceBurst::Bubbles};
  for (std::size_t i = 0; i < 4; ++i) {
    const BubbleSurface& e = queue[kEventQueueBound - 4 + i];
    // The order of the two draws is part of what is checked: x takes the first and z the second.
    // Swapping them would exchange the offsets.
    const double dx = expected.next_double(), dz = expected.next_double();
    // The call was given 9 and the events carry 10, the same step of one that the lava events
    // make.
    EXPECT_EQ(e.stamp, 10u);
    EXPECT_EQ(e.x, -3 + dx);
    EXPECT_EQ(e.y, 41.0);
    EXPECT_EQ(e.z, 7 + dz);
    EXPECT_EQ(e.kind, kinds[i]);
  }
  // Equal states after eight draws show that nothing else was taken from the generator. An extra
  // draw would shift every later result of the world random.
  EXPECT_EQ(random.state(), expected.state());

  // Dropped items and orbs of the saved game queue theirs in the game's queue from its world random.
  BlockGameFixture fixture;
  LoadedGame& game = fixture.game();
  // The state is saved before the call because the effect draws from the game's own generator; a
  // changed state shows that no private copy was used.
  const std::uint64_t before = game.randoms.world_random.state();
  SavedEntityWorld world(game, Rain::Dry);
  world.bubble_column_surface_effect(IVec3{1, 31, 1});
  EXPECT_EQ(game.queues.bubble_surfaces.size(), 4u);
  EXPECT_NE(game.randoms.world_random.state(), before);
}

TEST(PlainSpace, OpenCavesAndTheirLimits) {
  BlockGameFixture fx([](testing::WorldFixture& w) {
    w.fill({0, 20, 0}, {4, 23, 4}, "voxelmoor:air");
    w.set({10, 32, 10}, "voxelmoor:torch");
    w.set({12, 31, 10}, block("voxelmoor:grass_block", {{"snowy", "true"}}));
    w.set({14, 31, 10}, block("voxelmoor:grass_block", {{"snowy", "true"}, {"odd", "x"}}));
    // Torches just past section borders along x, z and y.
    w.set({16, 33, 20}, "voxelmoor:torch");
    w.set({20, 33, 16}, "voxelmoor:torch");
    w.fill({20, 28, 20}, {24, 35, 24}, "voxelmoor:air");
    w.set({22, 32, 22}, "voxelmoor:torch");
  });
  LoadedGame& game = fx.game();
  const LoadedWorld& world = *game.world.world;
  PlainSpaceCache cache;
  // The calls through this lambda share one cache, so an entry stored under too coarse a key would
  // give a later box the wrong answer.
  const auto open = [&](const Aabb& box, const DVec3& motion) {
    return plain_space::is_open_plain_space(cache, world, game.world.origin, game.world.min_y, game.world.top, box,
                                            motion);
  };
  // The item floats in the cave's air with its bottom on y 20. Moving down by 0.04 takes it into
  // row 19, so stone lies within the scan without making the space other than plain.
  const Aabb item{{2.375, 20.0, 2.375}, {2.625, 20.25, 2.625}};
  EXPECT_TRUE(open(item, {0.0, -0.04, 0.0})) << "stone and air only, the item in air";
  EXPECT_EQ(cache.entries.size(), 1u);
  EXPECT_TRUE(open(item, {0.0, -0.04, 0.0}));
  EXPECT_EQ(cache.entries.size(), 1u) << "the second call takes the cached scan";

  EXPECT_FALSE(open(Aabb{{10.4, 32.0, 10.4}, {10.6, 32.2, 10.6}}, {0, 0, 0})) << "a torch is not plain";
  // The torch at x 10 and the odd grass at x 14 are in the same section as this box but two cells
  // away. Only cells within one of the box count, here x 11 to 13, so neither spoils the answer.
  EXPECT_TRUE(open(Aabb{{12.4, 32.0, 10.4}, {12.6, 32.2, 10.6}}, {0, 0, 0})) << "snowy grass is";
  EXPECT_FALSE(open(Aabb{{14.4, 32.0, 10.4}, {14.6, 32.2, 10.6}}, {0, 0, 0})) << "grass with another property";
  // One cell of margin puts the highest x at 15.6, still short of the torch at x 16. Moving the
  // box by one, either directly or through the motion, raises it to 16.6 and the torch is found.
  EXPECT_TRUE(open(Aabb{{14.4, 32.0, 20.4}, {14.6, 32.2, 20.6}}, {0, 0, 0}));
  EXPECT_FALSE(open(Aabb{{15.4, 32.0, 20.4}, {15.6, 32.2, 20.6}}, {0, 0, 0})) << "the next section along x";
  EXPECT_FALSE(open(Aabb{{14.4, 32.0, 20.4}, {14.6, 32.2, 20.6}}, {1.0, 0, 0})) << "reached by the motion";
  EXPECT_TRUE(open(Aabb{{20.4, 32.0, 14.4}, {20.6, 32.2, 14.6}}, {0, 0, 0}));
  EXPECT_FALSE(open(Aabb{{20.4, 32.0, 15.4}, {20.6, 32.2, 15.6}}, {0, 0, 0})) << "the next section along z";
  // The same limit upwards: the top at 30.2 reaches row 31 with its margin, while 31.2 reaches row
  // 32, where the torch is.
  EXPECT_TRUE(open(Aabb{{22.4, 30.0, 22.4}, {22.6, 30.2, 22.6}}, {0, 0, 0}));
  EXPECT_FALSE(open(Aabb{{22.4, 31.0, 22.4}, {22.6, 31.2, 22.6}}, {0, 0, 0})) << "the next section along y";
  EXPECT_FALSE(open(item, {100.0, 0.0, 0.0})) << "beyond 4096 cells";
  // NaN compares false with everything and has no cell range, so it has to end in a refusal.
  EXPECT_FALSE(open(item, {std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0}));
  // At the top of the build height the rows above are skipped, but the box itself must read as air.
  EXPECT_TRUE(open(Aabb{{2.4, 62.5, 2.4}, {2.6, 62.9, 2.6}}, {0, 0, 0}));
  EXPECT_FALSE(open(Aabb{{2.4, 63.5, 2.4}, {2.6, 64.5, 2.6}}, {0, 0, 0}));

  PlainSpaceCache full;
  // The loop runs on the entry count, so it fills the cache whatever its limit is. The stored
  // answers are false, so the true expected next can only come from a real scan.
  for (std::int32_t i = 0; full.entries.size() < PlainSpaceCache::kMaxEntries; ++i)
    full.entries[{i, 0, 0, 0, 0, 0}] = false;
  EXPECT_TRUE(plain_space::is_open_plain_space(full, world, game.world.origin, game.world.min_y, game.world.top, item,
                                               {0, 0, 0}));
  EXPECT_EQ(full.entries.size(), PlainSpaceCache::kMaxEntries) << "a full cache stops learning";
}

TEST(PlainSpace, ACursorThatLearntItsSectionsAnswersAsAFreshOne) {
  // Sections of one id, of a few ids with a block that is not plain among them, and of many ids.
  BlockGameFixture fx([](testing::WorldFixture& w) {
    w.fill({0, 28, 0}, {15, 31, 15}, "voxelmoor:air");
    w.set({5, 30, 6}, "voxelmoor:torch");
    w.set({9, 29, 3}, block("voxelmoor:grass_block", {{"snowy", "false"}}));
    // Nine different blocks in one section, besides what was there already, make its list of ids
    // too long to be learnt as a few.
    const char* many[] = {"voxelmoor:dirt",     "voxelmoor:sand",        "voxelmoor:gravel",
                          "voxelmoor:clay",     "voxelmoor:granite",     "voxelmoor:diorite",
                          "voxelmoor:andesite", "voxelmoor:cobblestone", "voxelmoor:netherrack"};
    for (int i = 0; i < 9; ++i) w.set({16 + i, 30, 2}, many[i]);
    w.fill({16, 31, 0}, {31, 31, 15}, "voxelmoor:air");
  });
  LoadedGame& game = fx.game();
  const LoadedWorld& world = *game.world.world;
  BlockCursor cursor(world);
  int open = 0, closed = 0;
  // The cursor lives through both passes. The first lets it gather what it learns about the
  // sections, and the second asks the same boxes again with that knowledge in place.
  for (int pass = 0; pass < 2; ++pass) {
    for (double x = 0.5; x <= 30.5; x += 1.25) {
      for (double y = 28.0; y <= 34.0; y += 0.75) {
        for (double z = 0.5; z <= 14.5; z += 1.5) {
          const Aabb box{{x - 0.125, y, z - 0.125}, {x + 0.125, y + 0.25, z + 0.125}};
          // Both caches are new for each box, so no answer comes from a stored entry and the
          // cursor is the only thing carried over.
          PlainSpaceCache fresh, warm;
          const bool expected = plain_space::is_open_plain_space(fresh, world, game.world.origin, game.world.min_y,
                                                                 game.world.top, box, {0.0, -0.3, 0.0});
          ASSERT_EQ(plain_space::is_open_plain_space(warm, cursor, game.world.origin, game.world.min_y, game.world.top,
                                                     box, {0.0, -0.3, 0.0}),
                    expected)
              << x << " " << y << " " << z << " pass " << pass;
          (expected ? open : closed) += 1;
        }
      }
    }
  }
  // Both outcomes must occur, since a function that gave one constant answer would otherwise agree
  // with itself everywhere.
  EXPECT_GT(open, 0);
  EXPECT_GT(closed, 0);
}

TEST(PlainSpace, TheCacheKeepsEveryAnswerAsItGrows) {
  PlainSpaceEntries entries;
  // The first number is i itself, so keys never repeat; the negative and scaled ones spread the
  // values that the table has to tell apart.
  const auto key = [](std::int32_t i) { return PlainSpaceEntries::Key{i, -i, i * 7, i + 1, 1 - i, i * 7 + 2}; };
  for (std::int32_t i = 0; i < 1000; ++i) entries[key(i)] = i % 3 == 0;
  // Growing with 1000 entries already inside checks that they survive the move to a larger table.
  entries.reserve(3000);
  for (std::int32_t i = 1000; i < 3000; ++i) entries[key(i)] = i % 3 == 0;
  ASSERT_EQ(entries.size(), 3000u);
  for (std::int32_t i = 0; i < 3000; ++i) {
    // The pointer separates a stored false from a missing key. Two thirds of the entries are
    // false, so a lookup returning a bare bool could not tell a lost entry from a kept one.
    const bool* found = entries.find(key(i));
    ASSERT_NE(found, nullptr) << i;
    EXPECT_EQ(*found, i % 3 == 0) << i;
  }
  EXPECT_EQ(entries.find(key(3000)), nullptr);
  entries.clear();
  EXPECT_EQ(entries.size(), 0u);
  EXPECT_EQ(entries.find(key(3)), nullptr) << "a cleared cache answers nothing";
}

// A world of dry ground, water, lava, a bubble column, a chunk that is not finished and a missing
// section, for the reads that take shortcuts past the full queries.
BlockGameFixture mixed_ground() {
  // The chunk at -1, 0 is left unfinished and chunk 0, 1 loses a section, so reads that stray
  // there have to report what the slow path reports and not assume air.
  return BlockGameFixture([](testing::WorldFixture& w) {
    w.fill({2, 32, 2}, {4, 33, 4}, block("voxelmoor:water", {{"level", "0"}}));
    w.fill({6, 32, 2}, {6, 32, 3}, block("voxelmoor:lava", {{"level", "2"}}));
    w.fill({3, 32, 8}, {3, 33, 8}, block("voxelmoor:bubble_column", {{"drag", "false"}}));
    w.set({3, 34, 8}, block("voxelmoor:water", {{"level", "0"}}));
    w.set_status({-1, 0}, std::string("voxelmoor:features"));
    w.remove_section({0, 1}, 2);
  });
}

TEST(BlockCursor, ReadsAsTheGameReadsItsFullChunks) {
  BlockGameFixture fx = mixed_ground();
  const LoadedGame& game = fx.game();
  const LoadedWorld& world = *game.world.world;
  BlockCursor cursor(world);
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  // The last two bases sit close to the 32-bit limit. Adding x 22 to kMax - 20 would go 2 past it,
  // so the sweep also compares the readers where a plain sum would overflow.
  for (const IVec3 base : {IVec3{0, 0, 0}, IVec3{kMax - 20, 0, 0}, IVec3{0, kMax - 40, 0}}) {
    // From -20 to 36 the sweep crosses chunks -2 to 2 both ways, taking in the unfinished chunk,
    // the removed section and places with no chunk, while y runs out of the world at both ends.
    for (std::int32_t x = -20; x <= 36; x += 3) {
      for (std::int32_t y = -18; y <= 70; ++y) {
        for (std::int32_t z = -20; z <= 36; z += 5) {
          const IVec3 at{x, y, z};
          EXPECT_EQ(cursor.full_chunk_block_at(base, game.world.min_y, game.world.top, at, game.blocks.air),
                    BlockReads::full_chunk_block_at(world, base, game.world.min_y, game.world.top, at, game.blocks.air))
              << x << " " << y << " " << z << " from " << base.x << " " << base.y;
        }
      }
    }
  }
}

TEST(BlockCursor, LearnsTheFewIdsOfASectionOnceItIsReadOften) {
  BlockGameFixture fx([](testing::WorldFixture& w) {
    w.fill({0, 16, 0}, {15, 31, 15}, "voxelmoor:stone");
    w.fill({0, 24, 0}, {15, 31, 15}, "voxelmoor:air");
    const char* many[] = {"voxelmoor:dirt",    "voxelmoor:sand",    "voxelmoor:gravel",   "voxelmoor:clay",
                          "voxelmoor:granite", "voxelmoor:diorite", "voxelmoor:andesite", "voxelmoor:cobblestone"};
    for (int i = 0; i < 8; ++i) w.set({i, 40, 3}, many[i]);
  });
  const LoadedGame& game = fx.game();
  const LoadedWorld& world = *game.world.world;
  const BlockStateId air = game.blocks.air;
  const BlockStateId stone = world.block_states.find(block("voxelmoor:stone")).value();
  BlockCursor cursor(world);
  // The row is read before few_ids is asked for the same cell. Copying into a set drops the order
  // of the ids and keeps them independent of the cursor's span.
  const auto ids_at = [&](const IVec3& at, std::size_t cells) {
    BlockCursor::Read read = BlockCursor::Read::Unloaded;
    EXPECT_NE(cursor.row(at, read), nullptr);
    const std::span<const BlockStateId> few = cursor.few_ids(at, cells);
    return std::set<BlockStateId>(few.begin(), few.end());
  };
  EXPECT_TRUE(ids_at({3, 20, 3}, 100).empty()) << "a section read little is not scanned";
  // The section is stone in rows 16 to 23 and air above, so exactly two ids are expected. The
  // larger cell count is what makes the scan worthwhile.
  EXPECT_EQ(ids_at({3, 20, 3}, 500), (std::set<BlockStateId>{stone, air}));
  EXPECT_EQ(ids_at({20, 50, 3}, 4096), (std::set<BlockStateId>{air}));
  EXPECT_TRUE(ids_at({3, 40, 3}, 4096).empty()) << "nine ids are too many";
  cursor.forget();
  // The 100-cell request comes back empty again although the section had been learnt in between,
  // so the knowledge is really gone.
  EXPECT_TRUE(ids_at({3, 20, 3}, 100).empty()) << "forgetting drops what was learnt";
}

TEST(SavedEntityWorld, ShortcutsAnswerAsTheFullQueries) {
  BlockGameFixture fx = mixed_ground();
  LoadedGame& game = fx.game();
  SavedEntityWorld world(game, Rain::Dry);
  // The orb tick's world, whose fluid query also answers the free-box test that follows it.
  SavedEntityWorld paired(game, Rain::Dry);
  paired.expect_free_box_tests();
  const FluidQueryContext fluids = fluid_query_context(BlockReads(game));
  const MovementQueryContext movement = movement_query_context(BlockReads(game));
  // The floats are compared exactly, since a shortcut that rounds differently would let an entity
  // drift away from the full computation.
  const auto same_contact = [](const FluidContact& a, const FluidContact& b) {
    return a.flow == b.flow && a.cell_count == b.cell_count && a.height == b.height && a.eyes == b.eyes;
  };
  // Rest, a plain fall, two slanted moves and a rise, with steps longer than a block among them so
  // that a sweep crosses several cells.
  const DVec3 motions[] = {{0, 0, 0}, {0, -0.6, 0}, {0.45, -1.3, -0.35}, {-1.7, 0.3, 0.1}, {0, 2.5, 1.2}};
  int wet = 0, unreadable = 0, columns = 0;
  // Starting at x -2.5 puts the first boxes in the unfinished chunk, which is where the unreadable
  // results come from.
  for (double x = -2.5; x <= 8.5; x += 0.625) {
    for (double y = 30.5; y <= 35.5; y += 0.375) {
      for (double z = 0.25; z <= 9.5; z += 0.875) {
        for (const double half : {0.125, 0.25}) {
          const Aabb box{{x - half, y, z - half}, {x + half, y + 2 * half, z + half}};
          const EntityFluids got = world.fluids(box, y + half);
          const std::array<FluidContact, 2> full = fluid::box_contact(box, y + half, fluids);
          // The block check uses the cell holding the box's bottom centre, not the whole box: an
          // entity can touch lava beside it while its own cell is dry.
          const FluidViewState own =
              fluid::fluid_view_state_at(fluids, {saturating_floor<std::int32_t>(x), saturating_floor<std::int32_t>(y),
                                                  saturating_floor<std::int32_t>(z)});
          ASSERT_TRUE(same_contact(got.water, full[0]) && same_contact(got.lava, full[1])) << x << " " << y << " " << z;
          ASSERT_EQ(got.lava_at_block, own.kind == FluidViewState::Kind::Lava) << x << " " << y << " " << z;
          wet += full[0].cell_count + full[1].cell_count > 0;
          // The paired world must get the fluid query and then the free-box test for the same box,
          // because the first also prepares the answer to the second.
          const EntityFluids both = paired.fluids(box, y + half);
          ASSERT_TRUE(same_contact(both.water, full[0]) && same_contact(both.lava, full[1]))
              << x << " " << y << " " << z;
          ASSERT_EQ(paired.box_is_free(box), movement::box_is_free(box, movement::saved_shape_source(movement)));
          for (const DVec3& m : motions) {
            // The column query first, as the ticks ask: the fluid contact of the same move follows it.
            fire_contact::ContactWalk walk(fluids);
            const auto met = world.bubble_columns(box, m, m);
            ASSERT_EQ(met, fluid::bubble_column_contacts(fluids, box, m, m, walk)) << x << " " << y << " " << z;
            // An empty optional means the blocks could not be read, and an empty list means that
            // no column was met; neither counts as a column here.
            columns += met && !met->empty();
            const auto touched = world.fluid_contacts(box, m, m);
            ASSERT_EQ(touched, fluid::touched_fluids(box, m, m, fluids)) << x << " " << y << " " << z;
            unreadable += !touched.has_value();
            ASSERT_EQ(world.move_box(box, m, true),
                      movement::move_box_against_blocks(box, m, true, 0.0f, movement::saved_shape_source(movement)));
            ASSERT_EQ(world.box_is_free(box), movement::box_is_free(box, movement::saved_shape_source(movement)));
            const DVec3 feet{x, y, z};
            // The horizontal motion reversed, with no vertical part; both searches for support get
            // the same vector.
            const DVec3 back{-m[0], 0.0, -m[2]};
            const SupportingBlock support =
                movement::find_supporting_block(feet, half, back, movement::saved_shape_source(movement));
            ASSERT_EQ(world.find_supporting_block(feet, half, back),
                      support.found ? std::optional<IVec3>(support.pos) : std::nullopt)
                << x << " " << y << " " << z;
          }
        }
      }
    }
  }
  // Every kind of ground was met, not only the dry one.
  EXPECT_GT(wet, 0);
  EXPECT_GT(unreadable, 0);
  EXPECT_GT(columns, 0);
}

TEST(SavedEntityWorld, AChangedBlockIsReadAfresh) {
  BlockGameFixture fx;
  LoadedGame& game = fx.game();
  SavedEntityWorld world(game, Rain::Dry);
  const Aabb item{{3.375, 40.0, 3.375}, {3.625, 40.25, 3.625}};
  // These three reads come before the change so that the world has already looked at the cells;
  // without them nothing stale could exist to be reused.
  ASSERT_EQ(world.block_at({3, 41, 3})->name, "voxelmoor:air");
  ASSERT_TRUE(world.sweep_is_plain(item, {0, -0.04, 0}));
  ASSERT_EQ(world.move_box(item, {0, 2.0, 0}, false)[1], 2.0);
  // The blocks change through the fixture and not through the entity world, which has to notice by
  // itself.
  ASSERT_TRUE(fx.set({3, 41, 3}, "voxelmoor:torch"));
  ASSERT_TRUE(fx.set({3, 42, 3}, "voxelmoor:stone"));
  EXPECT_EQ(world.block_at({3, 41, 3})->name, "voxelmoor:torch");
  EXPECT_FALSE(world.sweep_is_plain(item, {0, -0.04, 0})) << "the scan before the change is not reused";
  // The torch does not block. The box's top at 40.25 meets the stone at 42, so 42 - 40.25 = 1.75
  // of the 2.0 is left.
  EXPECT_EQ(world.move_box(item, {0, 2.0, 0}, false)[1], 1.75) << "the new block stops the box";
}

}  // namespace
}  // namespace loam
