/*
 * Checks how a planned fluid write becomes a block change and how fluid ticks are queued and run.
 * A write goes through apply_fluid_write with a change context of its own; the tests then read the
 * world, the fluid queue, the dropped items and the lava event queue to see what it left.
 * Scheduling is tested directly, both between ticks and with the in-tick flag set, because the due
 * tick differs by one. The end-to-end tests advance whole frames and follow water from tick to
 * tick, and the cascade tests change a neighbouring block and look at which ticks that asks for.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "session/game/state/loaded_game.h"
#include "session/game/state/restore.h"
#include "session/game/state/tests/game_test_support.h"
#include "session/game/world/block_tick_scheduling.h"
#include "session/game/world/fluid_tick_phase.h"
#include "session/game/world/tick_scheduling.h"
#include "testing/block_game_fixture.h"

namespace loam {
namespace {

using testing::block;
using testing::BlockGameFixture;
using Kind = FluidState::Fluid;
using WriteKind = FluidWrite::Kind;

// The fields are fluid, source flag, falling flag and amount. A source has the full amount of 8,
// which the block state writes as level 0.
constexpr FluidState kFluidTicksWaterSource{Kind::Water, true, false, 8};
constexpr FluidState kLavaSource{Kind::Lava, true, false, 8};
constexpr FluidEnv kEnv{};

BlockState level(std::string_view name, std::string_view value) { return block(name, {{"level", std::string(value)}}); }

// One simulation write through a change context of its own, as a run's first write builds it.
bool apply_fluid_write_to(LoadedGame& game, const FluidWrite& write, Kind ticked, const FluidEnv& env) {
  // The context is a named local because the records are built from its writes() and used for the
  // whole call.
  BlockChangeContext change(game);
  return fluid_ticks::apply_fluid_write(FluidWriteRecords(change.writes(), game), write, ticked, env);
}

// A fixture whose fluid rules are the game's own, so ticks land in the one fluid queue; short grass
// washes away and drops seeds.
struct RealFluids {
  // Both arguments pass through with_grass_loot before the game is built, so a test's own data
  // still gets the grass rule.
  explicit RealFluids(const std::function<void(testing::WorldFixture&)>& build = {},
                      testing::BlockGameData data = testing::BlockGameData::standard())
      : fx(build, with_grass_loot(std::move(data))) {}
  // The data's own changes to the tables come after the washed-away blocks.
  static testing::BlockGameData with_grass_loot(testing::BlockGameData data) {
    data.drops.insert_or_assign("voxelmoor:short_grass", "voxelmoor:wheat_seeds");
    // The caller's table function is moved into the lambda before data.tables is overwritten, so
    // it isn't lost. It runs last and can therefore undo what is set up here, as the failing-roll
    // case does by resetting the loot tables.
    data.tables = [test = std::move(data.tables)](WorldTables& t) {
      t.washed_away_blocks = Shared<IdTextSet>::make(IdTextSet{"voxelmoor:short_grass"});
      // An empty std::function throws when called, and the data need not bring a table function of
      // its own.
      if (test) test(t);
    };
    return data;
  }
  LoadedGame& game() { return fx.game(); }
  // Copies the queue in its own order, so a snapshot stays valid while later calls or ticks change
  // the queue.
  std::vector<std::pair<TickKey, FluidTickPayload>> queued() {
    const auto& q = fx.game().scheduled.queues.fluid.queue;
    return {q.begin(), q.end()};
  }
  BlockGameFixture fx;
};

// A flowing fluid has level 8 - amount, so amount 7 gives "1" and amount 1 gives "7". A falling
// one adds 8 to that: amount 8 gives "8" and amount 3 gives 8 + 5 = "13". Sources are "0" whatever
// the fluid.
TEST(FluidBlockState, LevelsOfSourcesFlowingAndFallingFluids) {
  BlockGameFixture fx;
  LoadedGame& game = fx.game();
  const std::vector<std::pair<FluidState, BlockState>> cases = {
      {kFluidTicksWaterSource, level("voxelmoor:water", "0")},
      {{Kind::Water, false, false, 7}, level("voxelmoor:water", "1")},
      {{Kind::Water, false, false, 1}, level("voxelmoor:water", "7")},
      {{Kind::Water, false, true, 8}, level("voxelmoor:water", "8")},
      {{Kind::Water, false, true, 3}, level("voxelmoor:water", "13")},
      {kLavaSource, level("voxelmoor:lava", "0")},
  };
  for (const auto& [fluid, state] : cases) {
    const BlockStateId id = fluid_ticks::fluid_block_state(StateTables(game), game.rule_caches.fluid_state_ids, fluid);
    // Compares full states rather than ids, so a wrong block name shows up as well as a wrong
    // level.
    EXPECT_EQ(*game.world.world->state(id), state) << state.properties.at("level");
  }
}

// Position, fluid and source flag decide whether a tick is a duplicate; the delay doesn't. A
// second request for the same key is dropped even when it asks for an earlier tick.
TEST(ScheduleFluidTick, OneTickPerKeyTwoSequenceNumbersAndDueFromTheTickCounter) {
  RealFluids t;
  LoadedGame& game = t.game();
  const std::int64_t before = game.scheduled.queues.next_sub_tick;
  fluid_ticks::schedule_fluid_tick(TickSchedule(game), {1, 40, 1}, kFluidTicksWaterSource, 5);
  fluid_ticks::schedule_fluid_tick(TickSchedule(game), {1, 40, 1}, kFluidTicksWaterSource, 2);
  fluid_ticks::schedule_fluid_tick(TickSchedule(game), {1, 40, 1}, FluidState{Kind::Water, false, false, 7}, 5);
  // Three calls move the counter by 3 although only two entries are queued, so the dropped
  // duplicate uses up a number too.
  EXPECT_EQ(game.scheduled.queues.next_sub_tick, before + 3);
  const auto queued = t.queued();
  ASSERT_EQ(queued.size(), 2u);  // the source once, at its first delay; the flowing form beside it
  // Still 5 and not 2: the repeated request with the shorter delay doesn't pull the pending tick
  // forward.
  EXPECT_EQ(queued[0].first.due, frame_driver::tick_clock(game.driver) + 5);
  EXPECT_TRUE(queued[0].second.source);
  EXPECT_EQ(queued[1].first.due, frame_driver::tick_clock(game.driver) + 5);
  EXPECT_FALSE(queued[1].second.source);

  // Setting the flag by hand gives the in-tick reading without running the queue, which would
  // consume the entries queued above. The flag is cleared again before anything else reads the
  // clock.
  game.driver.in_tick = 1;  // inside a tick the delay counts from the tick being run
  fluid_ticks::schedule_fluid_tick(TickSchedule(game), {2, 40, 1}, kFluidTicksWaterSource, 5);
  game.driver.in_tick = 0;
  const auto inside = t.queued();
  ASSERT_EQ(inside.size(), 3u);
  // One for the tick being run plus the delay of 5, hence 6 past the completed count.
  EXPECT_EQ(inside[2].first.due, static_cast<TickClock>(game.driver.ticks_completed) + 6);
}

// The same grass meets three writes: water washes it away with its loot, lava destroys it without
// loot but queues an extinguish event, and water whose loot roll fails changes nothing.
TEST(ApplyFluidWrite, WashedGrassDropsItsLootUnderWaterAndGoesOutUnderLava) {
  const IVec3 at{2, 32, 2};
  {
    RealFluids t([&](testing::WorldFixture& w) { w.set(at, block("voxelmoor:short_grass")); });
    // Amount 7 is flowing water one step from its source, so the block written has level 8 - 7 =
    // 1.
    FluidWrite write{WriteKind::SetFluid, at, FluidState{Kind::Water, false, false, 7}};
    EXPECT_TRUE(apply_fluid_write_to(t.game(), write, Kind::Water, kEnv));
    EXPECT_EQ(t.fx.state_at(at), level("voxelmoor:water", "1"));
    EXPECT_EQ(t.fx.dropped(), (std::vector<std::pair<IVec3, std::string>>{{at, "voxelmoor:wheat_seeds"}}));
    EXPECT_EQ(t.game().queues.lava_mix.size(), 0u);
  }
  {
    RealFluids t([&](testing::WorldFixture& w) { w.set(at, block("voxelmoor:short_grass")); });
    FluidWrite write{WriteKind::SetFluid, at, FluidState{Kind::Lava, false, false, 6}};
    EXPECT_TRUE(apply_fluid_write_to(t.game(), write, Kind::Lava, kEnv));
    EXPECT_EQ(t.fx.state_at(at), level("voxelmoor:lava", "2"));
    EXPECT_TRUE(t.fx.dropped().empty());
    // Must be an ASSERT, since front() on an empty queue is undefined.
    ASSERT_EQ(t.game().queues.lava_mix.size(), 1u);
    EXPECT_EQ(t.game().queues.lava_mix.front(), (LavaExtinguishEvent{1, at}));
  }
  {  // a roll that fails leaves the grass standing
    // This table function runs after the grass has been listed as washed away. The grass is thus
    // still a block that water would wash away, and only its loot roll fails.
    RealFluids t([&](testing::WorldFixture& w) { w.set(at, block("voxelmoor:short_grass")); },
                 testing::BlockGameData::with_tables([](WorldTables& tables) { tables.block_loot_tables.reset(); }));
    FluidWrite write{WriteKind::SetFluid, at, kFluidTicksWaterSource};
    // False tells the caller the write wasn't made. The roll has to come before the block change,
    // or the grass would be gone with nothing dropped.
    EXPECT_FALSE(apply_fluid_write_to(t.game(), write, Kind::Water, kEnv));
    EXPECT_EQ(t.fx.state_at(at), block("voxelmoor:short_grass"));
  }
}

// Each case applies two writes to one target. The stale one doesn't fit the target and must count
// as done without touching it; the fitting one must set waterlogged and queue a water tick.
TEST(ApplyFluidWrite, EachWaterlogWriteChecksItsTargetThenSchedulesTheWater) {
  const auto dry = [](std::string_view name, std::initializer_list<std::pair<std::string_view, std::string_view>> p) {
    return block(name, p);
  };
  struct Case {
    std::string name;
    BlockState target;
    FluidWrite write;  // planned for the target as it stands
    FluidWrite stale;  // planned for a target that has changed since
  };
  // The position is fixed here and has to match `at` in the loop below, where the target is
  // placed.
  const auto write = [](WriteKind kind, bool top = false, std::uint8_t octants = 0, IVec3 wall = {}) {
    FluidWrite w{kind, {2, 32, 2}};
    w.top = top;
    w.octants = octants;
    w.wall = wall;
    return w;
  };
  const std::vector<Case> cases = {
      {"bottom slab", dry("voxelmoor:oak_slab", {{"type", "bottom"}, {"waterlogged", "false"}}),
       write(WriteKind::WaterlogSlab, false), write(WriteKind::WaterlogSlab, true)},
      {"stairs",
       dry("voxelmoor:oak_stairs",
           {{"facing", "north"}, {"half", "bottom"}, {"shape", "straight"}, {"waterlogged", "false"}}),
       write(WriteKind::WaterlogStairs, false, 0x3F), write(WriteKind::WaterlogStairs, false, 0x0F)},
      {"chest", dry("voxelmoor:chest", {{"facing", "north"}, {"type", "single"}, {"waterlogged", "false"}}),
       write(WriteKind::WaterlogChest), write(WriteKind::WaterlogFence)},
      {"fence",
       dry("voxelmoor:oak_fence",
           {{"north", "false"}, {"east", "true"}, {"south", "false"}, {"west", "false"}, {"waterlogged", "false"}}),
       write(WriteKind::WaterlogFence), write(WriteKind::WaterlogChest)},
      {"ladder", dry("voxelmoor:ladder", {{"facing", "north"}, {"waterlogged", "false"}}),
       write(WriteKind::WaterlogLadder, false, 0, {0, 0, 1}), write(WriteKind::WaterlogLadder, false, 0, {0, 0, -1})},
  };
  for (const Case& c : cases) {
    const IVec3 at{2, 32, 2};
    RealFluids t([&](testing::WorldFixture& w) {
      w.set(at, c.target);
      w.set({2, 32, 3}, "voxelmoor:stone");  // carries the ladder
    });
    LoadedGame& game = t.game();
    // A stale write answers true, unlike a refused one, which answers false. It goes first, while
    // the target is still dry, so that any change it made would show.
    EXPECT_TRUE(apply_fluid_write_to(game, c.stale, Kind::Water, kEnv)) << c.name;  // nothing to do any more
    EXPECT_EQ(t.fx.state_at(at), c.target) << c.name;
    EXPECT_TRUE(t.queued().empty()) << c.name;

    EXPECT_TRUE(apply_fluid_write_to(game, c.write, Kind::Water, kEnv)) << c.name;
    // Starts from the target and changes one property, so the check also proves that facing, shape
    // and the other properties survive.
    BlockState wet = c.target;
    wet.properties["waterlogged"] = "true";
    EXPECT_EQ(t.fx.state_at(at), wet) << c.name;
    const auto queued = t.queued();
    ASSERT_EQ(queued.size(), 1u) << c.name;
    // Waterlogging queues a tick for a water source at the block's own position, due after water's
    // delay of 5.
    EXPECT_EQ(queued[0].second, (FluidTickPayload{at, false, true})) << c.name;
    EXPECT_EQ(queued[0].first.due, frame_driver::tick_clock(game.driver) + 5) << c.name;
  }
}

// Lava queues its extinguish event before the block change is planned, so a refusal has to undo
// the push as well. With a full queue that also means putting back the oldest event, which the
// push had driven out.
TEST(ApplyFluidWrite, RefusedWritesAnswerFalseAndLavaTakesItsEventBack) {
  // The ladder east of the grass hangs on it and cannot drop, so the planner keeps the grass.
  const IVec3 at{2, 32, 2};
  testing::BlockGameData data = testing::BlockGameData::standard();
  // Without this the ladder could drop as loot when its support goes, and the write would no
  // longer be refused.
  data.looted_blocks.erase("voxelmoor:ladder");
  RealFluids t(
      [&](testing::WorldFixture& w) {
        w.set(at, block("voxelmoor:short_grass"));
        w.set({3, 32, 2}, block("voxelmoor:ladder", {{"facing", "east"}, {"waterlogged", "false"}}));
      },
      data);
  LoadedGame& game = t.game();
  // Fills the queue to the point where one more push drives out the front entry. The x coordinate
  // numbers the events, so the order can be checked at both ends.
  for (std::int32_t i = 0; i < 4096; ++i)
    fluid_ticks::push_lava_extinguish(game.driver.ticks_completed, game.queues, {i, 0, 0});
  FluidWrite lava{WriteKind::SetFluid, at, FluidState{Kind::Lava, false, false, 6}};
  EXPECT_FALSE(apply_fluid_write_to(game, lava, Kind::Lava, kEnv));
  EXPECT_EQ(t.fx.state_at(at), block("voxelmoor:short_grass"));
  ASSERT_EQ(game.queues.lava_mix.size(), 4096u);  // the event pushed out is back in front
  EXPECT_EQ(game.queues.lava_mix.front().position, (IVec3{0, 0, 0}));
  // The back is the last event of the loop and not the lava's own at {2, 32, 2}, so the new event
  // was taken off again.
  EXPECT_EQ(game.queues.lava_mix.back().position, (IVec3{4095, 0, 0}));

  FluidWrite water{WriteKind::SetFluid, at, kFluidTicksWaterSource};
  EXPECT_FALSE(apply_fluid_write_to(game, water, Kind::Water, kEnv));
  // Water would have dropped seeds here; the refusal must come before any item is spawned.
  EXPECT_TRUE(t.fx.dropped().empty());

  // Below the build height and onto the state already there, nothing can be planned.
  EXPECT_FALSE(apply_fluid_write_to(game, FluidWrite{WriteKind::SetFluid, {2, -1, 2}, kFluidTicksWaterSource},
                                    Kind::Water, kEnv));
  // The block at y 40 is air already, so removing a fluid there would change nothing, and that
  // counts as refused.
  EXPECT_FALSE(apply_fluid_write_to(game, FluidWrite{WriteKind::RemoveFluid, {2, 40, 2}}, Kind::Water, kEnv));
}

TEST(ApplyFluidWrite, RemovingAFluidLeavesAir) {
  const IVec3 at{2, 32, 2};
  RealFluids t([&](testing::WorldFixture& w) { w.set(at, level("voxelmoor:water", "3")); });
  EXPECT_TRUE(apply_fluid_write_to(t.game(), FluidWrite{WriteKind::RemoveFluid, at}, Kind::Water, kEnv));
  EXPECT_EQ(t.fx.state_at(at), block("voxelmoor:air"));
  EXPECT_TRUE(t.game().queues.lava_mix.empty());
}

// Pending fluid ticks are kept twice, in the queue and in an ordering that mirrors them by chunk.
// Both must give the same answer on whether a tick is new; once they differ, the mirror is given
// up and the queue goes on alone.
TEST(ScheduleFluidTick, TheChunkMirrorIsDroppedWhenItDisagreesWithTheQueue) {
  testing::WorldFixture fixture(testing::chunks_around_origin(0));
  fixture.fill({0, 5, 0}, {15, 5, 15}, level("voxelmoor:water", "0"));
  // One tick at (3, 5, 3) is pending from the start, so the first request below repeats a key that
  // both sides already hold.
  fixture.world().fluid_ticks[{0, 0}] = {{"voxelmoor:water", 3, 5, 3, 1, 0}};
  LoadedGame game = testing::game_over(fixture);
  ASSERT_TRUE(restore::set_game_time(game.driver, game.setup, game.scheduled, 500));
  const std::vector<ChunkPos> chunks = {{0, 0}};
  const auto installed =
      tick_scheduling::install_tick_ordering(game.driver, game.setup, game.world, game.scheduled, chunks);
  ASSERT_TRUE(installed && installed->second);

  fluid_ticks::schedule_fluid_tick(TickSchedule(game), {3, 5, 3}, kFluidTicksWaterSource,
                                   5);  // both know it is pending
  fluid_ticks::schedule_fluid_tick(TickSchedule(game), {4, 5, 4}, kFluidTicksWaterSource, 5);  // both take it
  EXPECT_TRUE(game.scheduled.fluid_ordering);
  // Only the set used to spot duplicates loses the key; the entry in the queue stays. The queue
  // will therefore accept the same tick again while the mirror still refuses it.
  game.scheduled.queues.fluid.payloads.erase(FluidTickPayload{{4, 5, 4}, false, true});
  fluid_ticks::schedule_fluid_tick(TickSchedule(game), {4, 5, 4}, kFluidTicksWaterSource,
                                   5);  // the queue takes it again, the mirror holds it
  EXPECT_FALSE(game.scheduled.fluid_ordering);
  // The tick from the world, the one at (4, 5, 4), and its second copy.
  EXPECT_EQ(game.scheduled.queues.fluid.queue.size(), 3u);
}

// An event needs both a Stone result and lava as the ticked fluid. The resulting block alone
// doesn't decide it: water that turns to stone queues nothing, nor does an unlisted result that
// ends up as stone.
TEST(ApplyFluidWrite, OnlyStoneFromFallingLavaIsAnExtinguishEvent) {
  struct Case {
    MixingResult result;
    Kind ticked;
    BlockState state;
    std::size_t events;
  };
  const std::vector<Case> cases = {
      {MixingResult::Stone, Kind::Lava, block("voxelmoor:stone"), 1},
      {MixingResult::Stone, Kind::Water, block("voxelmoor:stone"), 0},
      {MixingResult::Obsidian, Kind::Lava, block("voxelmoor:obsidian"), 0},
      {MixingResult::Basalt, Kind::Lava, block("voxelmoor:basalt", {{"axis", "y"}}), 0},
      // stone by default, but not the stone of falling lava
      {static_cast<MixingResult>(9), Kind::Lava, block("voxelmoor:stone"), 0},
  };
  for (const Case& c : cases) {
    const IVec3 at{2, 32, 2};
    RealFluids t([&](testing::WorldFixture& w) { w.set(at, level("voxelmoor:water", "0")); });
    FluidWrite write{WriteKind::Solidify, at};
    write.mixing_result = c.result;
    EXPECT_TRUE(apply_fluid_write_to(t.game(), write, c.ticked, kEnv));
    EXPECT_EQ(t.fx.state_at(at), c.state) << static_cast<int>(c.result);
    EXPECT_EQ(t.game().queues.lava_mix.size(), c.events) << static_cast<int>(c.result);
  }
}

// The source flows only toward the nearest drop, so the watched cells to its sides must stay dry.
// Each step takes 5 ticks: (1, 32, 0) at 5, (2, 32, 0) at 10, (3, 32, 0) at 15, and the hole below
// it at 20.
TEST(FluidTicksEndToEnd, ASourceFlowsAlongTheFloorTowardADropAndFallsIntoIt) {
  // Stone up to y 31; the drop is one block deep, three blocks east of the source.
  const IVec3 source{0, 32, 0};
  RealFluids t([](testing::WorldFixture& w) { w.set({3, 31, 0}, block("voxelmoor:air")); });
  LoadedGame& game = t.game();
  ASSERT_TRUE(t.fx.set(source, level("voxelmoor:water", "0")));
  const auto first = t.queued();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].first.due, 5);  // set between ticks: counter 0 + 5

  const std::vector<IVec3> watched = {{1, 32, 0},  {2, 32, 0},  {3, 32, 0}, {3, 31, 0},  {0, 32, -1}, {0, 32, 1},
                                      {-1, 32, 0}, {1, 32, -1}, {1, 32, 1}, {2, 32, -1}, {2, 32, 1}};
  std::map<IVec3, std::uint64_t> wet_at;
  for (int tick = 1; tick <= 40; ++tick) {
    // A frame of exactly one tick's length runs one tick, which the next line confirms, so the
    // loop counter can serve as the tick number.
    game.advance_frame({0, kTickNanos});
    ASSERT_EQ(game.driver.ticks_completed, static_cast<std::uint64_t>(tick));
    for (const IVec3& p : watched)
      if (t.fx.state_at(p).name == "voxelmoor:water" && !wet_at.contains(p)) wet_at[p] = tick;
  }
  // A block written inside a tick runs its own tick 5 later: counter + 1 + 5 as read while writing.
  const std::map<IVec3, std::uint64_t> expected = {
      {{1, 32, 0}, 5}, {{2, 32, 0}, 10}, {{3, 32, 0}, 15}, {{3, 31, 0}, 20}};
  // Comparing the whole map also proves that no other watched cell ever got wet.
  EXPECT_EQ(wet_at, expected);
  EXPECT_EQ(t.fx.state_at({1, 32, 0}), level("voxelmoor:water", "1"));
  EXPECT_EQ(t.fx.state_at({3, 32, 0}), level("voxelmoor:water", "3"));
  // Falling water starts again at the full amount, so it is level 8 and not the 4 that one more
  // step sideways would give.
  EXPECT_EQ(t.fx.state_at({3, 31, 0}), level("voxelmoor:water", "8"));
  // The hole's own tick is due at 25, so 40 ticks are enough for the water to settle and stop
  // asking for more.
  EXPECT_TRUE(t.queued().empty());
}

// Water on the lowest level of the build height keeps planning to fall into the air below it; the
// planner refuses, the tick loop runs it again every 5 ticks, and it never spreads sideways.
TEST(FluidTicksEndToEnd, WaterAtTheBottomOfTheBuildHeightIsRescheduledEvery5Ticks) {
  const IVec3 source{5, 0, 5};
  RealFluids t([&](testing::WorldFixture& w) {
    w.fill({4, 0, 4}, {6, 0, 6}, "voxelmoor:air");
    w.set(source, level("voxelmoor:water", "0"));
  });
  LoadedGame& game = t.game();
  // A delay of 1 between ticks makes it run in tick 1. While that tick runs the completed count is
  // 0, so the next run is due at 0 + 1 + 5 = 6.
  fluid_ticks::schedule_fluid_tick(TickSchedule(game), source, kFluidTicksWaterSource, 1);
  game.advance_frame({0, kTickNanos});
  // One tick has run when the loop starts, so five frames reach tick 6, the next five 11, then 16.
  // A single entry each time shows that the reruns replace each other and don't pile up.
  for (const TickClock due : {6, 11, 16}) {
    const auto queued = t.queued();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].first.due, due);
    EXPECT_EQ(queued[0].second.position, source);
    for (int i = 0; i < 5; ++i) game.advance_frame({0, kTickNanos});
  }
  EXPECT_EQ(t.fx.state_at({4, 0, 5}), block("voxelmoor:air"));
  EXPECT_EQ(t.fx.state_at({5, 0, 6}), block("voxelmoor:air"));
}

// The cascade breaks an unsupported ladder: a waterlogged one leaves its water behind.
TEST(FluidCascade, ALadderLosingItsSupportLeavesItsWaterAndAKeptOneIsWoken) {
  struct Case {
    std::string waterlogged;
    std::string replacement;  // of the ladder's support
    BlockState left;
    bool fluid_tick;
  };
  const BlockState ladder_wet = block("voxelmoor:ladder", {{"facing", "north"}, {"waterlogged", "true"}});
  const std::vector<Case> cases = {
      {"true", "voxelmoor:air", level("voxelmoor:water", "0"), true},
      {"false", "voxelmoor:air", block("voxelmoor:air"), false},
      {"true", "voxelmoor:dirt", ladder_wet, true},
      {"false", "voxelmoor:dirt", block("voxelmoor:ladder", {{"facing", "north"}, {"waterlogged", "false"}}), false},
  };
  for (const Case& c : cases) {
    const IVec3 ladder{0, 32, 0};
    // Uses the plain fixture, whose fluids() records each requested tick with its delay, so no
    // queue has to run.
    BlockGameFixture fx([&](testing::WorldFixture& w) {
      w.set(ladder, block("voxelmoor:ladder", {{"facing", "north"}, {"waterlogged", c.waterlogged}}));
      w.set({0, 32, 1}, "voxelmoor:stone");
    });
    ASSERT_TRUE(fx.set({0, 32, 1}, c.replacement));
    EXPECT_EQ(fx.state_at(ladder), c.left) << c.waterlogged << " " << c.replacement;
    bool ticked = false;
    // Looks for one matching tick rather than comparing the list, since the same change may ask
    // for others.
    for (const auto& tick : fx.fluids().fluid_ticks)
      if (tick.position == ladder && tick.fluid == FluidState::Fluid::Water && tick.source && tick.delay == 5)
        ticked = true;
    EXPECT_EQ(ticked, c.fluid_tick) << c.waterlogged << " " << c.replacement;
    // A broken ladder drops one item whether or not it held water; a kept one drops nothing.
    EXPECT_EQ(fx.dropped().size(), c.replacement == "voxelmoor:air" ? 1u : 0u);
  }
}

// The leaves stay as they are; the change beside them is enough to wake their water. Dry leaves
// must ask for nothing, so the whole list is compared.
TEST(FluidCascade, WaterloggedLeavesBesideAChangeGetAFluidTick) {
  for (const std::string waterlogged : {"true", "false"}) {
    const IVec3 leaves{0, 32, 0};
    BlockGameFixture fx([&](testing::WorldFixture& w) {
      w.set(leaves,
            block("voxelmoor:oak_leaves", {{"distance", "1"}, {"persistent", "true"}, {"waterlogged", waterlogged}}));
    });
    ASSERT_TRUE(fx.set({1, 32, 0}, "voxelmoor:dirt"));
    std::vector<IVec3> ticked;
    for (const auto& tick : fx.fluids().fluid_ticks) ticked.push_back(tick.position);
    EXPECT_EQ(ticked, waterlogged == "true" ? std::vector<IVec3>{leaves} : std::vector<IVec3>{}) << waterlogged;
  }
}

}  // namespace
}  // namespace loam
