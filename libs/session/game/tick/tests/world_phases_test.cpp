/*
 * Drives the sky-light, random-tick and falling-block phases one at a time on small worlds, then
 * takes a saved gravel tick through whole game ticks. Most tests build a PhaseWorld, plant marks,
 * generator states or falling blocks directly in the game, call the phase's run and read the world
 * back. The phases share state: waiting relight marks hold back the melting of snow, the light
 * revision counts arrivals of sky light, and the random-tick index is kept between runs. Where a
 * test needs an exact cell or generator state, it predicts the draws with jump and step.
 */
#include "session/game/world/world_phases.h"

#include <gtest/gtest.h>

#include "session/game/tick/falling_blocks.h"
#include "session/game/tick/random_ticks.h"
#include "session/game/tick/sky_light_phase.h"
#include "session/game/tick/tests/world_tick_support.h"
#include "session/game/world/block_rule_calls.h"
#include "testing/block_game_fixture.h"

namespace loam {
namespace {

using testing::block;
using testing::name_at;

// Snow that drops a snowball.
WorldTables snow_loot() {
  WorldTables tables;
  testing::install_tables(tables, {{"blocks/snow", testing::single_item_table("voxelmoor:snowball")}});
  return tables;
}

// Owns the fixture and the game made from it. The member order matters: fixture is constructed
// first, because game's initializer calls make(), which edits the fixture and loads from it.
struct PhaseWorld {
  testing::WorldFixture fixture;
  LoadedGame game;

  explicit PhaseWorld(const std::function<void(testing::WorldFixture&)>& build = {},
                      testing::WorldSpec spec = testing::small_world(2), WorldTables tables = {})
      : fixture(spec), game(make(build, std::move(tables))) {}
  LoadedGame make(const std::function<void(testing::WorldFixture&)>& build, WorldTables tables) {
    if (build) build(fixture);
    return testing::game_over(fixture, std::move(tables));
  }
};

// The sky-light worker is started here by the test's own starter, and its job run on this thread when
// the test says it finished.
TEST(SkyLightPhase, InstallsWhatAFinishedJobDeliversAndCountsArrivals) {
  testing::WorldFixture fixture(testing::chunks_around_origin(1));
  LoadedGame game = testing::game_over(fixture);
  SkyLightTracker& tracker = game.changes.sky_light;
  tracker.enabled = true;
  tracker.has_sky_light = true;
  std::vector<SkyLightJob> held;
  // Keeps the job instead of launching it and answers with an engaged optional around an empty
  // thread, so the tracker sees a successful start while the test decides when the work runs.
  tracker.starter = [&held](SkyLightJob job) {
    held.push_back(std::move(job));
    return std::optional<std::jthread>(std::jthread());
  };
  game.opening.light_min_y = game.world.min_y;
  game.opening.light_top = game.world.top;
  // A stone at y 20 shades the cell under it. The stored light there still reads 15, since the
  // block write does not relight the sky itself and the new value comes with the job.
  ASSERT_TRUE(pipeline::set_with_updates(BlockChangeContext(game).writes(), {4, 20, 4},
                                         intern_block_state(StateTables(game), block("voxelmoor:stone"))));
  EXPECT_EQ(game.world.world->light_at(4, 19, 4, 1), 15);

  sky_light_phase::run(game);  // starts the job
  ASSERT_EQ(held.size(), 1u);
  sky_light_phase::run(game);  // not finished yet
  EXPECT_EQ(game.ticks.light_revision, 0u);
  EXPECT_TRUE(game.phases.sky_lit_chunks.empty());

  sky_light_thread_main(std::move(held.front()));
  held.clear();
  // Emptied so that the checks below see just what the installation adds, not what the block
  // change put there before.
  game.changes.relit_chunks.clear();
  game.changes.changed_chunks.clear();
  const std::uint64_t revision = game.changes.world_revision;
  sky_light_phase::run(game);
  // Direct sky light is blocked now, and the cell takes 15 from an open neighbour less one for the
  // step: 14.
  EXPECT_EQ(game.world.world->light_at(4, 19, 4, 1), 14);
  EXPECT_EQ(game.ticks.light_revision, 1u);
  EXPECT_EQ(game.phases.sky_lit_chunks, (std::set<ChunkPos>{{0, 0}}));
  EXPECT_EQ(game.changes.changed_chunks, (std::set<ChunkPos>{{0, 0}}));
  EXPECT_TRUE(game.changes.relit_chunks.contains({0, 0}));
  EXPECT_EQ(game.changes.world_revision, revision + 1);

  sky_light_phase::run(game);  // nothing left to do
  EXPECT_TRUE(held.empty());
  EXPECT_EQ(game.ticks.light_revision, 1u);
}

TEST(SkyLightPhase, RelightsWaitingMarksOnceEach) {
  PhaseWorld w({}, testing::chunks_around_origin(1));
  // Each mark's position waits with a block-light change; its relight takes it.
  const auto wait_at = [&](const IVec3& position) { w.game.changes.pending_block_light[position] = PendingLight{}; };
  const std::vector<IVec3> waiting = {{2, 10, 0}, {1, 19, 9}, {1, 12, 5}, {3, 10, 0}};
  const IVec3 relit{0, 10, 0};
  w.game.phases.relight_epoch = 4;
  w.game.phases.waiting_epoch = 4;
  for (const IVec3& p : waiting) wait_at(p);
  wait_at(relit);
  mark_for_relight(w.game.phases, {2, 10, 0});
  mark_for_relight(w.game.phases, {1, 19, 9});
  mark_for_relight(w.game.phases, {1, 12, 5});
  // A mark is left alone when its state is 1 and its epoch equals the current one, 4 here. The
  // next mark has state 1 with epoch 3, so it counts as waiting again.
  set_relight_mark(w.game.phases, relit, RelightMark{1, 4});       // relit already
  set_relight_mark(w.game.phases, {3, 10, 0}, RelightMark{1, 3});  // relit at an older epoch
  sky_light_phase::run(w.game);
  // Five changes wait and four marks are relit, each taking the change at its position; the one at
  // relit stays.
  EXPECT_EQ(w.game.changes.pending_block_light.size(), 1u);
  EXPECT_TRUE(w.game.changes.pending_block_light.contains(relit));
  for (const auto& [pos, mark] : w.game.phases.relight_marks) {
    EXPECT_EQ(mark.state, 1);
    EXPECT_EQ(mark.epoch, 4u);
  }
  // The four positions wait anew beside the one left over, making five, but their marks now carry
  // epoch 4, so the run takes none.
  for (const IVec3& p : waiting) wait_at(p);
  sky_light_phase::run(w.game);
  EXPECT_EQ(w.game.changes.pending_block_light.size(), 5u) << "every mark was relit already";
  // A new epoch makes every mark wait again.
  w.game.phases.relight_epoch = 5;
  sky_light_phase::run(w.game);
  EXPECT_TRUE(w.game.changes.pending_block_light.empty());
}

TEST(RandomTicks, AnIdleSectionAdvancesTheGeneratorAsItsDrawsWould) {
  PhaseWorld w([](auto& f) { f.set({20, 40, 3}, block("voxelmoor:wheat", {{"age", "7"}})); });
  // A reacting state exists, so the sections are visited, but none holds a reacting cell.
  intern_block_state(StateTables(w.game), block("voxelmoor:snow", {{"layers", "1"}}));
  const std::uint32_t seed = 99;
  w.game.randoms.random_tick_state = seed;
  random_ticks::run(w.game);
  const std::size_t sections = w.game.phases.random_ticks.work.size();
  EXPECT_EQ(sections, 4u * 4u);  // 2 x 2 chunks, 4 sections each
  // Sixteen sections at three draws each must move the state by 48 steps, as if each draw had been
  // made singly.
  EXPECT_EQ(w.game.randoms.random_tick_state, random_ticks::jump(seed, 3 * sections));
  std::uint32_t three = seed;
  for (int i = 0; i < 3; ++i) three = random_ticks::step(three);
  EXPECT_EQ(random_ticks::jump(seed, 3), three);
}

TEST(RandomTicks, WithoutAnyReactingStateTheGeneratorStands) {
  PhaseWorld w;
  w.game.randoms.random_tick_state = 5;
  random_ticks::run(w.game);
  EXPECT_EQ(w.game.randoms.random_tick_state, 5u);
  EXPECT_TRUE(w.game.phases.random_ticks.work.empty());
}

// An idle answer is kept from tick to tick, but a reacting state interned since ends it on the next
// tick, with no change of light in between.
TEST(RandomTicks, AReactingStateInternedAfterAnIdleTickIsTickedOnTheNext) {
  PhaseWorld w;
  w.game.randoms.random_tick_state = 5;
  // The first run finds the world idle and the second relies on that kept answer; interning the
  // snow state must undo it although no cell in the world changes.
  random_ticks::run(w.game);
  random_ticks::run(w.game);
  EXPECT_EQ(w.game.randoms.random_tick_state, 5u);
  const std::uint64_t light = w.game.ticks.light_revision;
  intern_block_state(StateTables(w.game), block("voxelmoor:snow", {{"layers", "1"}}));
  random_ticks::run(w.game);
  EXPECT_EQ(w.game.ticks.light_revision, light);
  const std::size_t sections = w.game.phases.random_ticks.work.size();
  EXPECT_EQ(sections, 4u * 4u);
  EXPECT_EQ(w.game.randoms.random_tick_state, random_ticks::jump(5, 3 * sections));
}

// A section full of one reacting state, so every draw meets it.
void fill_section(testing::WorldFixture& f, const BlockState& state) { f.fill({0, 16, 0}, {15, 31, 15}, state); }

TEST(RandomTicks, SnowMeltsUnderBlockLightTwelveOnlyWhileNoRelightWaits) {
  struct Case {
    const char* name;
    std::uint8_t light;
    int marks;  // 0 none, 1 waiting, 2 relit
    bool melts;
  };
  const Case cases[] = {
      {"light 12", 12, 0, true},
      {"light 11", 11, 0, false},
      {"a relight waits", 12, 1, false},
      {"a relit mark does not hold it back", 12, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhaseWorld w(
        [&](auto& f) {
          // Snow in the whole section and the same light in each cell take chance out of the
          // result: whichever cells are drawn, they meet the same conditions.
          fill_section(f, block("voxelmoor:snow", {{"layers", "1"}}));
          for (int x = 0; x < 16; ++x)
            for (int y = 16; y < 32; ++y)
              for (int z = 0; z < 16; ++z) f.set_block_light({x, y, z}, c.light);
        },
        testing::small_world(1), snow_loot());
    // The mark lies at y 0, outside the snow's section, and still holds the melting back.
    if (c.marks == 1) mark_for_relight(w.game.phases, {0, 0, 0});
    if (c.marks == 2) set_relight_mark(w.game.phases, {0, 0, 0}, RelightMark{1, 0});
    random_ticks::run(w.game);
    int air = 0;
    for (int x = 0; x < 16; ++x)
      for (int y = 16; y < 32; ++y)
        for (int z = 0; z < 16; ++z) air += name_at(w.game, {x, y, z}) == "voxelmoor:air";
    // One run draws three cells in the section, so three turn to air when melting is allowed and
    // none otherwise.
    EXPECT_EQ(air, c.melts ? 3 : 0);
  }
}

TEST(RandomTicks, LeavesDecayByTheirPropertiesAndLeaveWaterWhenWaterlogged) {
  struct Case {
    const char* persistent;
    const char* waterlogged;
    const char* distance;
    const char* after;
  };
  // Decay needs persistent false and distance 7 together; the last two rows each break one of
  // these.
  const Case cases[] = {
      {"false", "false", "7", "voxelmoor:air"},
      {"false", "true", "7", "voxelmoor:water"},
      {"true", "false", "7", "voxelmoor:oak_leaves"},
      {"false", "false", "6", "voxelmoor:oak_leaves"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.persistent) + c.waterlogged + c.distance);
    const BlockState leaves =
        block("voxelmoor:oak_leaves",
              {{"distance", c.distance}, {"persistent", c.persistent}, {"waterlogged", c.waterlogged}});
    PhaseWorld w([&](auto& f) { fill_section(f, leaves); }, testing::small_world(1));
    w.game.randoms.random_tick_state = 7;
    // Section 0 is idle and jumps its three draws; the leaves section draws next.
    const IVec3 first = random_ticks::drawn_cell(random_ticks::step(random_ticks::jump(7, 3)));
    random_ticks::run(w.game);
    // drawn_cell counts from the section's corner, so y is shifted by 16 to reach section 1: a
    // drawn y of 5 is world y 21.
    const IVec3 at{first.x, 16 + first.y, first.z};
    EXPECT_EQ(name_at(w.game, at), c.after);
    if (std::string(c.after) == "voxelmoor:water") {
      EXPECT_EQ(testing::state_at(w.game, at), block("voxelmoor:water", {{"level", "0"}}));
    }
  }
}

TEST(RandomTicks, TheSectionIndexIsRebuiltWhenItsStorageChanges) {
  PhaseWorld w(
      [](auto& f) {
        f.set({3, 20, 3}, block("voxelmoor:farmland", {{"moisture", "1"}}));
      },
      testing::small_world(1));
  random_ticks::run(w.game);
  const auto& work = w.game.phases.random_ticks.work;
  ASSERT_EQ(work.size(), 4u);
  // World y 20 lies in section 1, which starts at y 16, so the local cell is (3, 4, 3) and the
  // entry sits in work[1].
  EXPECT_EQ(work[1].index.farmland,
            std::vector<std::uint16_t>{static_cast<std::uint16_t>(Section::block_index(3, 4, 3))});
  // A replaced storage is rescanned on the next rebuild.
  w.game.world_mut().chunks.at({0, 0}).make_mut().sections.at(1).make_mut().states =
      SharedArray<BlockStateId, kSectionBlocks>::uniform(w.game.blocks.stone);
  // Raising the revision prompts the rebuild in which the swapped storage is noticed.
  ++w.game.ticks.light_revision;
  random_ticks::run(w.game);
  EXPECT_TRUE(w.game.phases.random_ticks.work[1].index.farmland.empty());
}

// Three random ticks a run land in the section of wheat; in full light, with no farmland and wheat on
// every side, a crop grows one age in about one roll of 51, drawn from the world generator.
TEST(RandomTicks, CropsGrowInTheLightWithTheWorldGenerator) {
  WorldTables tables;
  BlockTagSet soil;
  soil.tags[ResourceId{"voxelmoor", "supports_crops"}] = {"voxelmoor:farmland"};
  tables.crop_soil_tag = Shared<BlockTagSet>::make(soil);
  tables.blockstate_asset_ids =
      Shared<IdTextSet>::make(IdTextSet{"voxelmoor:air", "voxelmoor:stone", "voxelmoor:wheat", "voxelmoor:farmland"});
  PhaseWorld w(
      [](auto& f) {
        fill_section(f, block("voxelmoor:wheat", {{"age", "2"}}));
      },
      testing::small_world(1), std::move(tables));
  // A fixed seed: the game seeds its generator from the system, and about one seed in a few hundred
  // grows nothing in 300 rolls.
  w.game.randoms.world_random = Lcg48Random(51);
  // Cell draws use random_tick_state, so a change here shows that the growth rolls come from the
  // world generator.
  const std::uint64_t before = w.game.randoms.world_random.state();
  for (int run = 0; run < 100; ++run) random_ticks::run(w.game);
  EXPECT_NE(w.game.randoms.world_random.state(), before);
  int grown = 0;
  for (int x = 0; x < 16; ++x)
    for (int y = 16; y < 32; ++y)
      for (int z = 0; z < 16; ++z) {
        const int age = std::stoi(testing::state_at(w.game, {x, y, z}).properties.at("age"));
        EXPECT_GE(age, 2);
        EXPECT_LE(age, 7);
        // A hundred runs of three draws make 300 rolls, and at one in 51 about six crops grow. The
        // bounds leave wide room around that; a cell that grew twice counts once.
        grown += age > 2;
      }
  EXPECT_GT(grown, 0);
  EXPECT_LT(grown, 30);
}

FallingBlock falling_at(double x, double y, double z, FallingBlock::Kind kind = FallingBlock::Kind::Gravel) {
  FallingBlock b;
  b.kind = kind;
  b.position = {x, y, z};
  b.previous_position = b.position;
  return b;
}

TEST(FallingBlocks, ABlockBesideALoadingChunkNeitherMovesNorAges) {
  PhaseWorld w([](auto& f) { f.set_status({1, 0}, "voxelmoor:features"); });
  // The centre is in chunk {0, 0}, 0.3 short of the border at x 16, with the unfinished chunk on
  // the other side.
  w.game.falling.blocks.push_back(falling_at(15.7, 20.0, 4.5));
  w.game.falling.blocks[0].fall_time = 50;
  falling_blocks::run(w.game);
  ASSERT_EQ(w.game.falling.blocks.size(), 1u);
  EXPECT_EQ(w.game.falling.blocks[0].fall_time, 50);
  EXPECT_EQ(w.game.falling.blocks[0].position[1], 20.0);
  EXPECT_EQ(w.game.falling.blocks[0].motion, (DVec3{0.0, 0.0, 0.0}));  // no gravity step either
}

TEST(FallingBlocks, LandingReplacesOrDropsByTheBlockItLandsIn) {
  struct Case {
    const char* name;
    BlockState in;
    std::uint8_t cancel;
    std::uint8_t entity_drops;
    const char* after;
    std::size_t drops;
  };
  // One snow layer gives way to the gravel, two do not: then the block ends as an item, provided
  // entity_drops is on. With cancel_drop set it vanishes, placing nothing and dropping nothing.
  const Case cases[] = {
      {"single snow layer", block("voxelmoor:snow", {{"layers", "1"}}), 0, 1, "voxelmoor:gravel", 0},
      {"two snow layers", block("voxelmoor:snow", {{"layers", "2"}}), 0, 1, "voxelmoor:snow", 1},
      {"two snow layers without drops", block("voxelmoor:snow", {{"layers", "2"}}), 0, 0, "voxelmoor:snow", 0},
      {"cancel-drop", block("voxelmoor:air"), 1, 1, "voxelmoor:air", 0},
      {"air", block("voxelmoor:air"), 0, 1, "voxelmoor:gravel", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhaseWorld w([&](auto& f) { f.set({4, 9, 4}, "voxelmoor:stone").set({4, 10, 4}, c.in); });
    w.game.restores.entity_drops = c.entity_drops;
    // At y 10.0 the block already rests on the stone's top face, so a single run is enough to land
    // it.
    w.game.falling.blocks.push_back(falling_at(4.5, 10.0, 4.5));
    w.game.falling.blocks[0].cancel_drop = c.cancel;
    falling_blocks::run(w.game);
    EXPECT_TRUE(w.game.falling.blocks.empty());
    EXPECT_EQ(name_at(w.game, {4, 10, 4}), c.after);
    EXPECT_EQ(w.game.items.items.size(), c.drops);
  }
}

TEST(FallingBlocks, LongFallsEndAsDropsAndSoonerOutsideTheWorld) {
  struct Case {
    const char* name;
    double y;
    std::int32_t fall_time;  // before the tick
    bool removed;
  };
  // fall_time goes up before it is compared: 599 becomes 600, which is not over 600, while 600
  // becomes 601 and ends the block. At the lowest y or above the world the limit is 100, so 99
  // stays and 100 ends.
  const Case cases[] = {
      {"600 ticks in the air stays", 30.0, 599, false},    {"601 ticks in the air ends", 30.0, 600, true},
      {"100 ticks at the lowest y stays", 0.5, 99, false}, {"101 ticks at the lowest y ends", 0.5, 100, true},
      {"101 ticks above the world ends", 70.0, 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhaseWorld w;  // the default travel leaves the block where it is, in the air
    w.game.falling.blocks.push_back(falling_at(4.5, c.y, 4.5));
    w.game.falling.blocks[0].fall_time = c.fall_time;
    falling_blocks::run(w.game);
    EXPECT_EQ(w.game.falling.blocks.empty(), c.removed);
  }
}

// The block-contact flag stays set while the moved box touches blocks; then the fall distance grows
// by each downward step, and a box that touches nothing clears the flag for good.
TEST(FallingBlocks, FallDistanceGrowsOnlyWhileTheBoxTouchesBlocks) {
  PhaseWorld w([](auto& f) {
    for (int y = 5; y < 30; ++y) f.set({3, y, 4}, "voxelmoor:stone");
  });
  const double beside_wall = 4.0 + falling_blocks::kHalfWidth;
  // Adding and subtracting the half width could round; unless the box edge lands on 4.0 exactly,
  // the box might miss the wall and the test would prove nothing.
  ASSERT_EQ(beside_wall - falling_blocks::kHalfWidth, 4.0) << "the box meets the wall's face exactly";
  for (const double x : {beside_wall, 8.5}) {
    w.game.falling.blocks.push_back(falling_at(x, 20.0, 4.5));
    // Both blocks begin with the flag set; the one at x 8.5 has open air around it and loses it in
    // the first tick.
    w.game.falling.blocks.back().block_contact = 1;
  }
  double expected = 0.0;
  for (int tick = 0; tick < 2; ++tick) {
    falling_blocks::run(w.game);
    ASSERT_EQ(w.game.falling.blocks.size(), 2u);
    const FallingBlock& sliding = w.game.falling.blocks[0];
    ASSERT_LT(sliding.motion[1], 0.0);
    // The step goes through float before it is added as a double. Repeating that here gives the
    // same rounding, so the sums can be compared for equality.
    expected += static_cast<double>(static_cast<float>(-sliding.motion[1]));
    EXPECT_EQ(sliding.block_contact, 1);
    EXPECT_EQ(sliding.fall_distance, expected);
    EXPECT_EQ(w.game.falling.blocks[1].block_contact, 0);
    EXPECT_EQ(w.game.falling.blocks[1].fall_distance, 0.0);
  }
}

TEST(WorldPhasesEndToEnd, SavedGravelTickFallsAndLandsTwoTicksLater) {
  testing::WorldFixture fixture(testing::small_world(1));
  fixture.set({5, 0, 5}, "voxelmoor:stone").set({5, 3, 5}, "voxelmoor:gravel");
  // The saved tick names the gravel at (5, 3, 5); loading must put it in the falling-block queue,
  // or nothing would start the fall.
  fixture.world().block_ticks[{0, 0}] = {TickRecord{"voxelmoor:gravel", 5, 3, 5, 0, 0}};
  LoadedGame game = testing::game_over(fixture);
  ASSERT_EQ(game.scheduled.queues.falling_block.queue.size(), 1u);

  const auto tick = [&game] {
    game.driver.in_tick = 1;
    game.tick();
    game.driver.in_tick = 0;
  };
  tick();
  ASSERT_EQ(game.falling.blocks.size(), 1u);
  EXPECT_EQ(name_at(game, {5, 3, 5}), "voxelmoor:air");
  EXPECT_LT(game.falling.blocks[0].position[1], 3.0);  // it moved in the tick it started
  // Gravity takes it the two blocks down to the stone in a handful of ticks.
  int ticks = 1;
  // Stops after 40 ticks, so a block that never lands fails the checks below instead of looping
  // for ever. The count starts at 1 for the tick already made.
  while (!game.falling.blocks.empty() && ticks < 40) {
    tick();
    ++ticks;
  }
  EXPECT_TRUE(game.falling.blocks.empty());
  EXPECT_EQ(name_at(game, {5, 1, 5}), "voxelmoor:gravel");
  EXPECT_GT(ticks, 3);
  EXPECT_LT(ticks, 20);
}

}  // namespace
}  // namespace loam
