/*
 * Runs single due block ticks for frosted ice, water columns and sculk sensors against small
 * in-memory worlds, then checks the blocks, queues, phase flags and random state they leave.
 * CascadeWorld builds a fixture, turns it into a loaded game and hands one tick to the block tick
 * runner. StagingWorld stops a step earlier: it applies the bubble column rules to a staging
 * object and inspects the collected changes before any commit. Random draws are checked by
 * replaying the expected sequence on a separate generator and comparing the final state, so a
 * missing, extra or reordered draw fails the test.
 */
#include "session/game/tick/staged_cascades.h"

#include <gtest/gtest.h>

#include "session/blocks/fluids/bubble_column_staging.h"
#include "session/game/setup/world_opening.h"
#include "session/game/state/restore.h"
#include "session/game/tick/block_tick_runner.h"
#include "session/game/tick/sculk_phase.h"
#include "session/game/tick/tests/world_tick_support.h"
#include "session/game/world/tick_scheduling.h"

namespace loam {
namespace {

using testing::block;
using testing::name_at;

// Soul sand and magma give a column its direction: in the tests below soul sand yields drag=false.
// Water is the sole entry in can_occupy, so lava is a liquid that the column rules refuse to
// convert.
BubbleColumnTags column_tags() {
  BubbleColumnTags tags;
  tags.push_up.insert("voxelmoor:soul_sand");
  tags.drag_down.insert("voxelmoor:magma_block");
  tags.can_occupy.insert("voxelmoor:water");
  return tags;
}

// Member order matters here: game is initialised by make(), which fills and reads fixture, so
// fixture must be declared first.
struct CascadeWorld {
  testing::WorldFixture fixture;
  LoadedGame game;

  explicit CascadeWorld(const std::function<void(testing::WorldFixture&)>& build,
                        testing::WorldSpec spec = testing::small_world(2), WorldTables tables = {})
      : fixture(spec), game(make(build, std::move(tables))) {
    // run() calls the handler directly instead of going through a whole game tick, so the in-tick
    // flag is raised by hand.
    game.driver.in_tick = 1;
  }
  CascadeWorld(const std::function<void(testing::WorldFixture&)>& build, WorldTables tables)
      : CascadeWorld(build, testing::small_world(2), std::move(tables)) {}
  // Called while game is still being initialised, so it may touch the fixture but not game. The
  // build callback must place its blocks before game_over reads the fixture.
  LoadedGame make(const std::function<void(testing::WorldFixture&)>& build, WorldTables tables) {
    build(fixture);
    return testing::game_over(fixture, std::move(tables));
  }
  // The column tags.
  static WorldTables column_tables() {
    WorldTables tables;
    tables.bubble_column_tags = Shared<BubbleColumnTags>::make(column_tags());
    return tables;
  }
  // The tick never enters a queue: it is made on the spot with a default key. Whatever a test then
  // finds in the scheduled queues was put there by the tick itself, which is why the tests can
  // check for exact queue sizes.
  TickOutcome run(BlockTickKind kind, const BlockTickPayload& payload) {
    DueTickContext context(game);
    return block_tick_runner::run_due_tick(context, DueTick{TickKey{}, kind, payload});
  }
  // What the ice rules read beside the column tags: no sky in this dimension, so block light alone
  // melts; water that stays water.
  void prepare_ice() {
    EXPECT_TRUE(restore::configure_sky_light(game.driver, game.setup, game.opening_rules, game.changes, false));
    restore::set_water_evaporation_environment(game.setup, Shared<BooleanAttribute>::make(BooleanAttribute{false, {}}));
  }
};

BlockState staged_cascades_ice(int age) { return block("voxelmoor:frosted_ice", {{"age", std::to_string(age)}}); }

// Consumed means the tick is used up even though its block has changed since it was scheduled. The
// phase flag is raised regardless of the block found, while the random, the queue and the stone
// stay as they were.
TEST(FrostedIceTicks, ABlockThatIsNoLongerIceIsConsumedWithTheIceTickFlagSet) {
  CascadeWorld w([](auto& f) { f.set({2, 5, 2}, "voxelmoor:stone"); });
  const std::uint64_t before = w.game.randoms.world_random.state();
  EXPECT_EQ(w.run(BlockTickKind::FrostedIce, {{2, 5, 2}, 0, {}}), TickOutcome::Consumed);
  EXPECT_EQ(w.game.phases.ice_tick, 1);
  EXPECT_EQ(w.game.randoms.world_random.state(), before);
  EXPECT_TRUE(w.game.scheduled.queues.frosted_ice.queue.empty());
  EXPECT_EQ(name_at(w.game, {2, 5, 2}), "voxelmoor:stone");
}

TEST(FrostedIceTicks, MeltingIntoWaterSchedulesItsFluidTick) {
  CascadeWorld w(
      [](auto& f) {
        // Age 3 under block light 15 is the case that melts. The same light on age 1, in the next
        // test, only moves the ice on to age 2.
        f.set({2, 5, 2}, staged_cascades_ice(3)).set_block_light({2, 5, 2}, 15);
      },
      CascadeWorld::column_tables());
  w.prepare_ice();
  // This is a copy, so drawing from it predicts the game's sequence without advancing it.
  Lcg48Random expected = w.game.randoms.world_random;
  expected.next_int(3);  // the one draw of a tick that melts
  EXPECT_EQ(w.run(BlockTickKind::FrostedIce, {{2, 5, 2}, 0, {}}), TickOutcome::Consumed);
  EXPECT_EQ(testing::state_at(w.game, {2, 5, 2}), block("voxelmoor:water", {{"level", "0"}}));
  EXPECT_EQ(w.game.randoms.world_random.state(), expected.state());
  // The cascade flag is back at 0 once the tick returns, and no further ice tick is queued because
  // the ice is gone.
  EXPECT_EQ(w.game.phases.ice_cascade, 0);
  EXPECT_TRUE(w.game.scheduled.queues.frosted_ice.queue.empty());
  ASSERT_EQ(w.game.scheduled.queues.fluid.queue.size(), 1u);
  const auto& [key, payload] = *w.game.scheduled.queues.fluid.queue.begin();
  EXPECT_EQ(key.due, frame_driver::tick_clock(w.game.driver) + 5);
  EXPECT_EQ(payload, (FluidTickPayload{{2, 5, 2}, false, true}));
}

// Ice that ages keeps the tick its cascade drew (60 to 120 ticks ahead); the commit of the older ice
// draws no tick of its own. A tick the ice rules cannot stage yet leaves the game's random as it was,
// so its retry draws the same numbers.
TEST(FrostedIceTicks, ACascadeThatCannotBeStagedChangesNothingAndRetriesWithTheSameDraws) {
  constexpr IVec3 kIce{2, 5, 2};
  CascadeWorld w(
      [&](auto& f) {
        // The second block is a younger ice neighbour. It has to remain at age 0 in the end, which
        // shows that ageing one block to 2 does not age the one beside it.
        f.set(kIce, staged_cascades_ice(1)).set({3, 5, 2}, staged_cascades_ice(0)).set_block_light(kIce, 15);
      },
      CascadeWorld::column_tables());
  w.prepare_ice();
  const std::uint64_t before = w.game.randoms.world_random.state();
  // An entry for this position is enough to hold the tick back, even though its value is empty.
  // Clearing the map below is the only change made before the retry.
  w.game.changes.pending_block_light[kIce] = {};  // the light could still change
  EXPECT_EQ(w.run(BlockTickKind::FrostedIce, {kIce, 0, {}}), TickOutcome::Deferred);
  EXPECT_EQ(w.game.randoms.world_random.state(), before);
  EXPECT_EQ(testing::state_at(w.game, kIce), staged_cascades_ice(1));
  EXPECT_TRUE(w.game.scheduled.queues.frosted_ice.queue.empty());

  w.game.changes.pending_block_light.clear();
  EXPECT_EQ(w.run(BlockTickKind::FrostedIce, {kIce, 0, {}}), TickOutcome::Consumed);
  // The replay starts from the state saved before the deferred run, so it matches only if that run
  // drew nothing or put the random back.
  Lcg48Random expected = Lcg48Random::from_state(before);
  expected.next_int(3);
  // next_int(61) yields 0 to 60, so the delay spans 60 to 120. The draws must be replayed in this
  // order, since each one depends on the state left by the one before.
  const std::int32_t delay = 60 + expected.next_int(61);
  expected.next_int(21);  // the ticked ice's own reschedule, already pending
  EXPECT_EQ(w.game.randoms.world_random.state(), expected.state());
  EXPECT_EQ(testing::state_at(w.game, kIce), staged_cascades_ice(2));
  EXPECT_EQ(testing::state_at(w.game, {3, 5, 2}), staged_cascades_ice(0));
  const auto& queue = w.game.scheduled.queues.frosted_ice.queue;
  // The last draw moves the random but adds no second entry: the single tick in the queue carries
  // the delay of the second draw.
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue.begin()->first.due, frame_driver::tick_clock(w.game.driver) + delay);
  EXPECT_EQ(queue.begin()->second, kIce);
}

BlockState staged_cascades_water(int level = 0) { return block("voxelmoor:water", {{"level", std::to_string(level)}}); }
BlockState column(bool drag) { return block("voxelmoor:bubble_column", {{"drag", drag ? "true" : "false"}}); }

// With neither water nor a bubble column at the position, the handler leaves before it raises
// fluid_changed. The next test shows the flag raised for a column block.
TEST(WaterColumnTicks, AStoneBlockConsumesTheTickAndLeavesTheFluidFlag) {
  CascadeWorld w([](auto& f) { f.set({2, 5, 2}, "voxelmoor:stone"); });
  EXPECT_EQ(w.run(BlockTickKind::WaterOrBubbleColumn, {{2, 5, 2}, 0, {}}), TickOutcome::Consumed);
  EXPECT_EQ(w.game.phases.fluid_changed, 0);
}

TEST(WaterColumnTicks, WithoutColumnTagsTheTickWaits) {
  // The column drags down although it stands on soul sand, which calls for drag=false, so there is
  // work to do. No column tables are passed to the world, and the tick therefore cannot be
  // resolved.
  CascadeWorld w([](auto& f) { f.set({2, 4, 2}, "voxelmoor:soul_sand").set({2, 5, 2}, column(true)); });
  testing::queue_block_tick(w.game, BlockTickKind::WaterOrBubbleColumn, {{2, 5, 2}, 1, {}}, 1);
  block_tick_runner::run_block_ticks(w.game);
  // The second run meets the waiting tick again. One entry must remain: the tick is neither lost
  // nor duplicated by being put back. The fluid flag is raised even though the tick did not
  // complete.
  block_tick_runner::run_block_ticks(w.game);
  EXPECT_EQ(w.game.scheduled.queues.water_column.put_back.size(), 1u);
  EXPECT_EQ(w.game.phases.fluid_changed, 1);
}

// A column's cascade only ever asks for water ticks, five ticks ahead, fast lava or not: a lava
// neighbour is outside its rules and leaves the water as it was, with no fluid tick asked for.
TEST(WaterColumnTicks, CascadeWaterWaitsFiveTicksAndALavaNeighbourStopsTheCascade) {
  for (const bool fast : {false, true}) {
    SCOPED_TRACE(fast);
    CascadeWorld w(
        [](auto& f) {
          f.set({2, 4, 2}, "voxelmoor:soul_sand").set({2, 5, 2}, staged_cascades_water());
          f.set({3, 5, 2}, staged_cascades_water(2));
        },
        CascadeWorld::column_tables());
    // The setting is switched on the built game just before the tick. The due time must be clock +
    // 5 for both values, so a water tick never picks up a delay that depends on lava speed.
    w.game.setup.fast_lava = fast ? 1 : 0;
    EXPECT_EQ(w.run(BlockTickKind::WaterOrBubbleColumn, {{2, 5, 2}, 0, {}}), TickOutcome::Consumed);
    ASSERT_EQ(w.game.scheduled.queues.fluid.queue.size(), 1u);
    EXPECT_EQ(w.game.scheduled.queues.fluid.queue.begin()->first.due, frame_driver::tick_clock(w.game.driver) + 5);
    EXPECT_FALSE(w.game.scheduled.queues.fluid.queue.begin()->second.lava);
  }
  CascadeWorld w(
      [](auto& f) {
        f.set({2, 4, 2}, "voxelmoor:soul_sand").set({2, 5, 2}, staged_cascades_water());
        f.set({3, 5, 2}, block("voxelmoor:lava", {{"level", "0"}}));
      },
      CascadeWorld::column_tables());
  // The water on soul sand would otherwise become a column. Because the lava neighbour cannot be
  // handled, that change is not written either: the cascade is committed as a whole or not at all.
  EXPECT_EQ(w.run(BlockTickKind::WaterOrBubbleColumn, {{2, 5, 2}, 0, {}}), TickOutcome::Deferred);
  EXPECT_TRUE(w.game.scheduled.queues.fluid.queue.empty());
  EXPECT_EQ(testing::state_at(w.game, {2, 5, 2}), staged_cascades_water());
}

// Exposes the staged result of the column rules without committing it. The initialiser of staging
// uses both world.game and tags, so those two members must stay declared above it. The tags are
// passed in directly, and the world needs no column tables.
struct StagingWorld {
  CascadeWorld world;
  BubbleColumnTags tags = column_tags();
  BubbleStaging staging{BlockReads(world.game), tags, {}, {}};
  explicit StagingWorld(const std::function<void(testing::WorldFixture&)>& build) : world(build) {}
  // Keeps block writes and drops other kinds of change. The order of staging is preserved, and the
  // tests compare it, so a walk that visits blocks in another order fails.
  std::vector<std::pair<IVec3, BlockState>> blocks() const {
    std::vector<std::pair<IVec3, BlockState>> out;
    for (const BubbleChange& c : staging.changes) {
      if (c.kind == BubbleChange::Kind::Block) out.emplace_back(c.position, c.state);
    }
    return out;
  }
};

TEST(BubbleColumns, ANewSupportTravelsUpTheWholeColumn) {
  StagingWorld w([](auto& f) {
    f.set({2, 4, 2}, "voxelmoor:soul_sand");
    // Level 0 marks source water, the only water that the walk converts. The blocks from y=5 to
    // y=8 therefore give four changes, listed from the bottom up.
    for (int y = 5; y <= 8; ++y) f.set({2, y, 2}, staged_cascades_water());
    f.set({2, 9, 2}, staged_cascades_water(3));  // flowing: the walk ends below it
  });
  ASSERT_TRUE(bubble_column_staging::water_tick(w.staging, {2, 5, 2}, staged_cascades_water(), w.tags));
  EXPECT_EQ(w.blocks(), (std::vector<std::pair<IVec3, BlockState>>{{{2, 5, 2}, column(false)},
                                                                   {{2, 6, 2}, column(false)},
                                                                   {{2, 7, 2}, column(false)},
                                                                   {{2, 8, 2}, column(false)}}));
}

TEST(BubbleColumns, AColumnWithoutSupportTurnsBackIntoWaterAndStopsAtAnUnchangedBlock) {
  StagingWorld w([](auto& f) {
    f.set({2, 4, 2}, "voxelmoor:stone").set({2, 5, 2}, column(false)).set({2, 6, 2}, column(false));
    // Plain water at y=7 is already what an unsupported cell should be, so the walk stops there.
    // The column at y=8 stays untouched for this tick, and only y=5 and y=6 are staged.
    f.set({2, 7, 2}, staged_cascades_water()).set({2, 8, 2}, column(false));
  });
  ASSERT_TRUE(bubble_column_staging::column_tick(w.staging, {2, 5, 2}, w.tags));
  EXPECT_EQ(w.blocks(), (std::vector<std::pair<IVec3, BlockState>>{{{2, 5, 2}, staged_cascades_water()},
                                                                   {{2, 6, 2}, staged_cascades_water()}}));
}

TEST(BubbleColumns, LiquidSourcesAndTheirErrors) {
  const BubbleColumnTags tags = column_tags();
  // The function returns a result that wraps a bool, hence the dereference: a plain "no" and a
  // failure are different outcomes.
  EXPECT_EQ(*is_liquid_source_block(staged_cascades_water(), tags), true);
  EXPECT_EQ(*is_liquid_source_block(staged_cascades_water(2), tags), false);
  EXPECT_EQ(*is_liquid_source_block(block("voxelmoor:lava", {{"level", "0"}}), tags), false);  // not in can-occupy
  // A bubble column counts as a source although its state has no level property.
  EXPECT_EQ(*is_liquid_source_block(column(true), tags), true);
  EXPECT_EQ(*is_liquid_source_block(block("voxelmoor:stone"), tags), false);
  // Without a dereference this checks the result itself: a level that is not a number is an error,
  // not a "false" answer.
  EXPECT_FALSE(is_liquid_source_block(block("voxelmoor:water", {{"level", "x"}}), tags));

  StagingWorld w([](auto& f) { f.set({2, 5, 2}, "voxelmoor:stone"); });
  const Result<void> stone = bubble_column_staging::water_tick(w.staging, {2, 5, 2}, block("voxelmoor:stone"), w.tags);
  ASSERT_FALSE(stone);
  EXPECT_EQ(stone.error().to_string(), "liquid block tick requires a liquid block state");
  // Lava passes the liquid check that stone failed, but can_occupy does not list it, so the call
  // succeeds and stages nothing.
  const Result<void> lava =
      bubble_column_staging::water_tick(w.staging, {2, 5, 2}, block("voxelmoor:lava", {{"level", "0"}}), w.tags);
  EXPECT_TRUE(lava);
  EXPECT_TRUE(w.staging.changes.empty());
  // A position whose surroundings cannot be read is reported as an error instead of being treated
  // as an empty cell.
  const Result<void> far = bubble_column_staging::column_tick(w.staging, {900, 5, 2}, w.tags);
  ASSERT_FALSE(far);
  EXPECT_EQ(far.error().to_string(), "bubble neighbor is unavailable");
}

// A non-null facing does two jobs: it selects the calibrated block and supplies its extra
// property. Leave it null for the plain sensor, which gets no facing at all.
BlockState staged_cascades_sensor(const char* phase, int power, bool waterlogged = false,
                                  const char* facing = nullptr) {
  BlockState s = block(facing ? "voxelmoor:calibrated_sculk_sensor" : "voxelmoor:sculk_sensor",
                       {{"sculk_sensor_phase", phase},
                        {"power", std::to_string(power)},
                        {"waterlogged", waterlogged ? "true" : "false"}});
  if (facing) s.properties["facing"] = facing;
  return s;
}

// Lamps act as probes in the sensor tests. An unpowered lit lamp that receives a neighbour update
// is queued to go out, so the lamp queue reveals which cells were updated.
const BlockState kLitLamp = block("voxelmoor:redstone_lamp", {{"lit", "true"}});

// The lamps that a lamp update found unpowered and queued to go out, in queue order.
std::vector<IVec3> lamps_going_out(const LoadedGame& game) {
  std::vector<IVec3> out;
  for (const auto& [key, position] : game.scheduled.queues.redstone_lamp.queue) out.push_back(position);
  return out;
}

// The sensor's own neighbours and those of the block below it are updated; a lit lamp that nothing
// powers is queued to go out. The lamp two cells east is no neighbour of either.
TEST(SculkSensorTicks, AnActiveCalibratedSensorCoolsDownAndUpdatesLampsRoundTwoCentres) {
  CascadeWorld w([](auto& f) {
    f.set({4, 5, 4}, staged_cascades_sensor("active", 9, false, "west"));
    // The block below the sensor is {4, 4, 4}. The first lamp lies under it and the second lies
    // east of it, so both are reached only through that second centre.
    f.set({4, 3, 4}, kLitLamp).set({5, 4, 4}, kLitLamp).set({6, 5, 4}, kLitLamp);
  });
  // The 1 in the payload names the calibrated variant. It must agree with the block in the world,
  // and the follow-up tick carries the same value.
  EXPECT_EQ(w.run(BlockTickKind::SculkSensor, {{4, 5, 4}, 1, {}}), TickOutcome::Consumed);
  // Cooling down sets the power to 0 at once but keeps the facing. The step to inactive comes from
  // the tick queued 10 ticks ahead.
  EXPECT_EQ(testing::state_at(w.game, {4, 5, 4}), staged_cascades_sensor("cooldown", 0, false, "west"));
  const auto& q = w.game.scheduled.queues.sculk_sensor.queue;
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q.begin()->first.due, frame_driver::tick_clock(w.game.driver) + 10);
  EXPECT_EQ(q.begin()->second, (VariantTickPayload{{4, 5, 4}, 1}));
  EXPECT_EQ(lamps_going_out(w.game), (std::vector<IVec3>{{4, 3, 4}, {5, 4, 4}}));
  EXPECT_TRUE(w.game.queues.sound_events.empty());
}

TEST(SculkSensorTicks, CooldownEndsWithAClickUnlessWaterlogged) {
  for (const bool waterlogged : {false, true}) {
    SCOPED_TRACE(waterlogged);
    CascadeWorld w([&](auto& f) {
      f.set({4, 5, 4}, staged_cascades_sensor("cooldown", 3, waterlogged)).set({5, 5, 4}, kLitLamp);
    });
    const std::uint64_t before = w.game.randoms.world_random.state();
    EXPECT_EQ(w.run(BlockTickKind::SculkSensor, {{4, 5, 4}, 0, {}}), TickOutcome::Consumed);
    // Only the phase changes in this step: the power of 3 is carried over as it was, and no
    // further sensor tick is queued.
    EXPECT_EQ(testing::state_at(w.game, {4, 5, 4}), staged_cascades_sensor("inactive", 3, waterlogged));
    EXPECT_TRUE(lamps_going_out(w.game).empty());
    EXPECT_TRUE(w.game.scheduled.queues.sculk_sensor.queue.empty());
    // Under water there is no sound and also no pitch draw, so the random state must not move.
    if (waterlogged) {
      EXPECT_TRUE(w.game.queues.sound_events.empty());
      EXPECT_EQ(w.game.randoms.world_random.state(), before);
      continue;
    }
    ASSERT_EQ(w.game.queues.sound_events.size(), 1u);
    const SoundRecord& click = w.game.queues.sound_events.front();
    EXPECT_EQ(click.sound.view(), "voxelmoor:block.sculk_sensor.clicking_stop");
    EXPECT_GE(click.pitch, 0.8f);
    EXPECT_LT(click.pitch, 1.0f);
    EXPECT_EQ(click.category, PositionedSoundCategory::Block);
    EXPECT_EQ(click.volume, 1.0f);
    // The sound comes from the middle of the block, which is the block position plus 0.5 on each
    // axis.
    EXPECT_EQ((std::array<double, 3>{click.x, click.y, click.z}), (std::array<double, 3>{4.5, 5.5, 4.5}));
    // The pitch is the first float drawn after the saved state, scaled from [0, 1) to start at
    // 0.8. A draw of 0.5, for example, gives 0.9.
    Lcg48Random expected = Lcg48Random::from_state(before);
    EXPECT_EQ(click.pitch, 0.8f + 0.2f * expected.next_float());
  }
}

TEST(SculkSensorTicks, InactiveOrOtherSensorsChangeNothing) {
  CascadeWorld w([](auto& f) {
    f.set({4, 5, 4}, staged_cascades_sensor("inactive", 0)).set({6, 5, 4}, staged_cascades_sensor("active", 5));
  });
  // Comparing states alone would miss a write that stores the same block again. The change epoch
  // catches that too.
  const std::uint64_t epoch = w.game.world.change_epoch;
  EXPECT_EQ(w.run(BlockTickKind::SculkSensor, {{4, 5, 4}, 0, {}}), TickOutcome::Consumed);
  EXPECT_EQ(w.run(BlockTickKind::SculkSensor, {{6, 5, 4}, 1, {}}), TickOutcome::Consumed);  // scheduled as calibrated
  EXPECT_EQ(testing::state_at(w.game, {4, 5, 4}), staged_cascades_sensor("inactive", 0));
  EXPECT_EQ(testing::state_at(w.game, {6, 5, 4}), staged_cascades_sensor("active", 5));
  EXPECT_EQ(w.game.world.change_epoch, epoch);  // nothing was written
}

TEST(SculkSensorTicks, AtTheLowestRepresentableYOnlyTheSensorsOwnLampsUpdate) {
  testing::WorldSpec spec = testing::small_world(2);
  // The world floor is lowered so that the sensor at y=-1 and its neighbours lie inside the world.
  spec.min_y = -16;
  CascadeWorld w(
      [](auto& f) {
        f.set({4, -1, 4}, staged_cascades_sensor("active", 5));
        for (const IVec3& p : {IVec3{3, -1, 4}, IVec3{5, -1, 4}, IVec3{4, -1, 3}, IVec3{4, -1, 5}, IVec3{4, 0, 4}})
          f.set(p, kLitLamp);
      },
      spec);
  // Relative to this origin the sensor sits at the lowest representable y.
  w.game.world.origin = {0, std::numeric_limits<std::int32_t>::max(), 0};
  // Relative to the origin the sensor is at -1 - 2147483647 = -2147483648, the smallest 32-bit
  // value. The four lamps beside it share that height and so have no representable cell below
  // them. The lamp above is at -2147483647, and its lower neighbour still fits.
  const IVec3 at{4, -1, 4};
  EXPECT_EQ(w.run(BlockTickKind::SculkSensor, {at, 0, {}}), TickOutcome::Consumed);
  // The neighbour below would overflow and is skipped; of the lamps beside the sensor only the one
  // above can read all of its own neighbours' power, so only it is queued to go out.
  EXPECT_EQ(lamps_going_out(w.game), (std::vector<IVec3>{{4, 0, 4}}));  // the queue holds world positions
}

}  // namespace
}  // namespace loam
