/*
 * Runs scheduled fluid ticks against small worlds and checks which ones run, in what order, and
 * what becomes of the rest. A test builds a world, turns it into a game, queues ticks and then
 * calls fluid_phase, which steps the clock the way a frame would. Results are read from the
 * blocks, from the fluid queue with its payload set, and from the ticks parked for chunks that are
 * not full. Later tests add saved ticks and a second ordering that has to mirror the queue, and
 * check when that ordering is kept and when it is dropped in favour of the queue.
 */
#include "session/game/world/fluid_tick_phase.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "session/blocks/changes/block_reads.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/restore.h"
#include "session/game/state/tests/game_test_support.h"
#include "session/game/world/block_tick_scheduling.h"
#include "session/game/world/tick_scheduling.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using testing::block;
using testing::chunks_around_origin;
using testing::game_over;
using testing::WorldFixture;

constexpr FluidState kGameFluidWaterSource{FluidState::Fluid::Water, true, false, 8};
constexpr FluidState kGameFluidLavaSource{FluidState::Fluid::Lava, true, false, 8};

// Level 0 is a source. A higher level is flowing water with amount 8 minus the level, so level 3
// goes with a tick of amount 5.
BlockState game_fluid_water(std::string_view level) { return block("voxelmoor:water", {{"level", level}}); }

// The looked-up state is dereferenced directly, so the position must hold a readable block. The
// reference points into the game's world and must not outlive the game.
const BlockState& state_at(const LoadedGame& game, const IVec3& at) {
  return *game.world.world->state(BlockReads(game).block_at(at));
}

// Runs the fluid phase of the next tick as the frame driver would, inside the tick.
void fluid_phase(LoadedGame& game) {
  // Inside the tick the clock reads one more than ticks_completed. A tick queued before the first
  // phase with delay 1 is due at 1 and runs in that phase; one queued during it with delay 5 is
  // due at 6.
  game.driver.in_tick = 1;
  fluid_ticks::run_fluid_ticks(game);
  game.driver.in_tick = 0;
  ++game.driver.ticks_completed;
}

// The sources over air whose ticks ran, in the order they ran: each left falling water one below,
// queued for its own tick in that order.
std::vector<IVec3> fallen_from(const LoadedGame& game, std::int32_t y) {
  // Falling water is queued with water's delay of 5, so the falls of earlier phases are still in
  // the queue and the list grows from phase to phase. A test that ran the phase for longer would
  // lose the oldest entries, as their own ticks come due. The height and source checks leave out
  // ticks queued for the still water at y itself.
  std::vector<IVec3> out;
  for (const auto& [key, tick] : game.scheduled.queues.fluid.queue)
    if (tick.position.y == y - 1 && !tick.source) out.push_back({tick.position.x, y, tick.position.z});
  return out;
}

// The queued ticks still due at `due`, in queue order.
std::vector<IVec3> queued_at(const LoadedGame& game, TickClock due) {
  // Matches the due time exactly, so ticks that the phase itself queued for later are not counted
  // among the leftovers.
  std::vector<IVec3> out;
  for (const auto& [key, tick] : game.scheduled.queues.fluid.queue)
    if (key.due == due) out.push_back(tick.position);
  return out;
}

TEST(FluidTicks, AtMost65536RunInOneTickAndTheRestNext) {
  std::vector<IVec3> scheduled;
  // One layer is 48 by 48, or 2304 positions, so 30 layers give 69120 and the last 880 come from y
  // 31. The size check stands in all three loops because it has to end the outer ones too.
  for (std::int32_t y = 1; y <= 31 && scheduled.size() < 70000; ++y)
    for (std::int32_t x = -16; x <= 31 && scheduled.size() < 70000; ++x)
      for (std::int32_t z = -16; z <= 31 && scheduled.size() < 70000; ++z) scheduled.push_back({x, y, z});
  // Still water ticks without a trace; the last tick of the budget and the first one past it are
  // flowing water, which its tick turns into the still water round it.
  const IVec3 last_in = scheduled[kFluidTicksPerTick - 1], first_out = scheduled[kFluidTicksPerTick];
  WorldFixture fixture(chunks_around_origin(1));
  fixture.fill({-16, 0, -16}, {31, 0, 31}, "voxelmoor:stone");
  fixture.fill({-16, 1, -16}, {31, 31, 31}, game_fluid_water("0"));
  fixture.set(last_in, game_fluid_water("3"));
  fixture.set(first_out, game_fluid_water("3"));
  LoadedGame game = game_over(fixture);
  const FluidState flowing{FluidState::Fluid::Water, false, false, 5};
  // The fluid given here must match the block that stands there, or the tick would be dropped and
  // the two marked positions would never change.
  for (const IVec3& p : scheduled)
    fluid_ticks::schedule_fluid_tick(TickSchedule(game), p,
                                     p == last_in || p == first_out ? flowing : kGameFluidWaterSource, 1);
  // Read before the phase runs, since the phase removes entries from the front. The whole list was
  // queued with delay 1 and shares this due time.
  const TickClock due = game.scheduled.queues.fluid.queue.begin()->first.due;

  fluid_phase(game);
  EXPECT_NE(state_at(game, last_in), game_fluid_water("3"));
  EXPECT_EQ(state_at(game, first_out), game_fluid_water("3"));
  // 70000 less 65536 leaves 4464 ticks, which keep their due time and their order.
  const std::vector<IVec3> rest = queued_at(game, due);  // in sub-tick order
  EXPECT_EQ(rest, std::vector<IVec3>(scheduled.begin() + kFluidTicksPerTick, scheduled.end()));
  fluid_phase(game);
  EXPECT_NE(state_at(game, first_out), game_fluid_water("3"));
  EXPECT_TRUE(queued_at(game, due).empty());
}

TEST(FluidTicks, ATickWhoseFluidNoLongerMatchesIsDropped) {
  WorldFixture fixture(chunks_around_origin(0));
  fixture.set({1, 5, 1}, game_fluid_water("0"));
  fixture.set({2, 5, 1}, "voxelmoor:stone");
  LoadedGame game = game_over(fixture);
  // The block is a source, so neither flowing water nor lava matches it, and the stone at the
  // second position holds no fluid at all. The two ticks at {1, 5, 1} are separate entries because
  // their fluids differ.
  fluid_ticks::schedule_fluid_tick(TickSchedule(game), {1, 5, 1}, FluidState{FluidState::Fluid::Water, false, false, 5},
                                   1);  // flowing
  fluid_ticks::schedule_fluid_tick(TickSchedule(game), {1, 5, 1}, kGameFluidLavaSource, 1);
  fluid_ticks::schedule_fluid_tick(TickSchedule(game), {2, 5, 1}, kGameFluidWaterSource, 1);
  fluid_phase(game);
  EXPECT_EQ(state_at(game, {1, 4, 1}), block("voxelmoor:air"));  // the source never ran to fall
  EXPECT_TRUE(game.scheduled.queues.fluid.queue.empty());
  // The payload set lists what is waiting, so a dropped tick has to leave it together with the
  // queue.
  EXPECT_TRUE(game.scheduled.queues.fluid.payloads.empty());
}

TEST(FluidTicks, ATickInAChunkThatIsNotFullWaitsAndRunsFirstOnceItIs) {
  WorldFixture fixture(chunks_around_origin(1));
  fixture.fill({-16, 5, -16}, {31, 5, 31}, game_fluid_water("0"));
  // Chunk {1, 0} covers x 16 to 31, so it holds the waiting tick at x 20, while the other two lie
  // in chunk {0, 0}.
  fixture.set_status({1, 0}, "voxelmoor:features");
  LoadedGame game = game_over(fixture);
  const IVec3 waiting{20, 5, 1}, second{1, 5, 1}, third{2, 5, 1};
  fluid_ticks::schedule_fluid_tick(TickSchedule(game), waiting, kGameFluidWaterSource, 1);
  fluid_ticks::schedule_fluid_tick(TickSchedule(game), second, kGameFluidWaterSource, 2);
  fluid_ticks::schedule_fluid_tick(TickSchedule(game), third, kGameFluidWaterSource, 3);
  fluid_phase(game);
  fluid_phase(game);
  EXPECT_EQ(fallen_from(game, 5), std::vector<IVec3>{second});
  // While its chunk is not full the tick has not run, yet it still counts as scheduled.
  ASSERT_TRUE(game.scheduled.queues.fluid.payloads.contains(FluidTickPayload{waiting, false, true}));
  game.world_mut().chunks.at({1, 0}).make_mut().status = "voxelmoor:full";
  fluid_phase(game);
  // The waiting tick kept its due time of 1, so in the third phase it runs before the third tick,
  // which is due at 3. The second one is listed first because it fell a phase earlier.
  EXPECT_EQ(fallen_from(game, 5), (std::vector<IVec3>{second, waiting, third}));
}

std::size_t parked_ticks(const LoadedGame& game) {
  std::size_t n = 0;
  for (const auto& [chunk, ticks] : game.scheduled.parked_fluid_ticks) n += ticks.size();
  return n;
}

TEST(FluidTicks, WaitingTicksOfSeveralChunksKeepTheirOrderAgainstTheRest) {
  WorldFixture fixture(chunks_around_origin(1));
  fixture.fill({-16, 5, -16}, {31, 5, 31}, game_fluid_water("0"));
  fixture.set_status({1, 0}, "voxelmoor:features");
  fixture.set_status({-1, 0}, "voxelmoor:features");
  LoadedGame game = game_over(fixture);
  // The letters stand for chunks: a lies in {1, 0}, b in {0, 0} and c in {-1, 0}. They are queued
  // interleaved and with one delay, so their order rests on the sequence of scheduling and not on
  // the chunk.
  const IVec3 a1{17, 5, 1}, b1{1, 5, 1}, c1{-15, 5, 1}, a2{18, 5, 2}, b2{2, 5, 2}, c2{-14, 5, 2}, d{3, 5, 3};
  for (const IVec3& p : {a1, b1, c1, a2, b2, c2})
    fluid_ticks::schedule_fluid_tick(TickSchedule(game), p, kGameFluidWaterSource, 1);
  fluid_phase(game);
  fluid_phase(game);
  EXPECT_EQ(fallen_from(game, 5), (std::vector<IVec3>{b1, b2}));
  // a1, a2, c1 and c2 are parked. The second phase must not park them again or lose them.
  EXPECT_EQ(parked_ticks(game), 4u);
  game.world_mut().chunks.at({1, 0}).make_mut().status = "voxelmoor:full";
  fluid_phase(game);
  EXPECT_EQ(fallen_from(game, 5), (std::vector<IVec3>{b1, b2, a1, a2}));
  game.world_mut().chunks.at({-1, 0}).make_mut().status = "voxelmoor:full";
  // Three phases have run by now, so even with delay 0 this tick is keyed later than c1 and c2,
  // which still carry due time 1.
  fluid_ticks::schedule_fluid_tick(TickSchedule(game), d, kGameFluidWaterSource,
                                   0);  // due now, but keyed after the waiting ones
  fluid_phase(game);
  EXPECT_EQ(fallen_from(game, 5), (std::vector<IVec3>{b1, b2, a1, a2, c1, c2, d}));
  EXPECT_EQ(parked_ticks(game), 0u);
}

// A source at the bottom of the build height plans to fall out of the world; the refused write
// brings the tick back after its fluid's delay.
TEST(FluidTicks, ARefusedWriteGetsTheFluidsNextTick) {
  struct Case {
    std::string name;
    BlockState state;
    FluidState fluid;
    std::uint8_t fast_lava;
    // Ticks from the refused write until the fluid's next try; lava's value depends on fast_lava.
    std::int32_t delay;
  };
  const std::vector<Case> cases = {
      {"water", game_fluid_water("0"), kGameFluidWaterSource, 0, 5},
      {"lava", block("voxelmoor:lava", {{"level", "0"}}), kGameFluidLavaSource, 0, 30},
      {"fast lava", block("voxelmoor:lava", {{"level", "0"}}), kGameFluidLavaSource, 1, 10},
  };
  for (const Case& c : cases) {
    WorldFixture fixture(chunks_around_origin(0));
    // The lowest layer of the world, so the block below it lies outside and cannot be written.
    const IVec3 at{1, fixture.spec().min_y, 1};
    fixture.set(at, c.state);
    LoadedGame game = game_over(fixture);
    game.setup.fast_lava = c.fast_lava;
    fluid_ticks::schedule_fluid_tick(TickSchedule(game), at, c.fluid, 1);
    fluid_phase(game);
    EXPECT_EQ(state_at(game, at), c.state) << c.name;
    // A refused fall must not turn into a sideways spread.
    EXPECT_EQ(state_at(game, {2, at.y, 1}), block("voxelmoor:air")) << c.name;
    ASSERT_EQ(game.scheduled.queues.fluid.queue.size(), 1u) << c.name;
    EXPECT_EQ(game.scheduled.queues.fluid.queue.begin()->second.position, at) << c.name;
    // The phase runs at clock 1, so water comes back at 6, lava at 31 and fast lava at 11.
    EXPECT_EQ(game.scheduled.queues.fluid.queue.begin()->first.due, 1 + c.delay) << c.name;
  }
}

// Flowing fluid between two sources on stone: the world's source conversion rules and fast lava
// decide what its tick makes of it.
TEST(FluidTicks, TheTickRunsUnderTheWorldsFluidRules) {
  struct Case {
    std::string name;
    std::string fluid;
    std::string level;  // of the flowing fluid
    std::uint8_t water_conversion;
    std::uint8_t lava_conversion;
    std::uint8_t fast_lava;
    std::string after;
  };
  // Each row turns on the conversion rule of one fluid and leaves the other off, so mixing up the
  // two flags would fail. Without conversion the block takes a source's amount less the drop:
  // water 8 - 1 = 7, level 1; lava 8 - 2 = 6, level 2; fast lava 8 - 1 = 7, level 1.
  const std::vector<Case> cases = {
      {"water converts", "voxelmoor:water", "1", 1, 0, 0, "0"},
      {"water stays", "voxelmoor:water", "1", 0, 1, 0, "1"},
      {"lava converts", "voxelmoor:lava", "2", 0, 1, 0, "0"},
      {"lava stays", "voxelmoor:lava", "2", 1, 0, 0, "2"},
      {"fast lava drops less", "voxelmoor:lava", "2", 1, 0, 1, "1"},
  };
  for (const Case& c : cases) {
    WorldFixture fixture(chunks_around_origin(0));
    // The floor lies under all three fluid blocks, so they cannot fall and the tick is decided by
    // the neighbours alone.
    fixture.fill({0, 4, 0}, {4, 4, 4}, "voxelmoor:stone");
    fixture.set({0, 5, 1}, block(c.fluid, {{"level", "0"}}));
    fixture.set({1, 5, 1}, block(c.fluid, {{"level", c.level}}));
    fixture.set({2, 5, 1}, block(c.fluid, {{"level", "0"}}));
    LoadedGame game = game_over(fixture);
    game.scheduled.water_source_conversion = c.water_conversion;
    game.scheduled.lava_source_conversion = c.lava_conversion;
    game.setup.fast_lava = c.fast_lava;
    const bool lava = c.fluid == "voxelmoor:lava";
    // The tick has to describe the flowing block as placed; level 2 gives amount 6.
    const auto amount = static_cast<std::uint8_t>(8 - std::stoi(c.level));
    fluid_ticks::schedule_fluid_tick(
        TickSchedule(game), {1, 5, 1},
        FluidState{lava ? FluidState::Fluid::Lava : FluidState::Fluid::Water, false, false, amount}, 1);
    fluid_phase(game);
    EXPECT_EQ(state_at(game, {1, 5, 1}), block(c.fluid, {{"level", c.after}})) << c.name;
  }
}

// A bubble column whose drag cannot be read waits, and its tick goes back under its own key.
TEST(FluidTicks, UnreadableBubbleColumnsGoBack) {
  WorldFixture fixture(chunks_around_origin(0));
  fixture.set({2, 5, 1}, block("voxelmoor:bubble_column", {{"drag", "sideways"}}));
  LoadedGame game = game_over(fixture);
  fluid_ticks::schedule_fluid_tick(TickSchedule(game), {2, 5, 1}, kGameFluidWaterSource, 1);
  // A copy of the whole queue, keys included. Comparing against it after two phases shows that the
  // tick was neither given a new due time nor queued twice.
  const auto keys = game.scheduled.queues.fluid.queue;
  fluid_phase(game);
  fluid_phase(game);
  EXPECT_EQ(game.scheduled.queues.fluid.queue, keys);
  EXPECT_EQ(game.scheduled.queues.fluid.payloads.size(), 1u);
  EXPECT_EQ(state_at(game, {2, 4, 1}), block("voxelmoor:air"));
}

const BlockState kWaterloggedTrapdoor =
    block("voxelmoor:oak_trapdoor",
          {{"facing", "north"}, {"half", "bottom"}, {"open", "false"}, {"powered", "false"}, {"waterlogged", "true"}});

// A game over one chunk of water with saved fluid ticks and both orderings installed at game time;
// `at_second` stands at the second tick's position.
LoadedGame game_with_saved_fluid_ticks(WorldFixture& fixture, std::int64_t game_time,
                                       const BlockState& at_second = game_fluid_water("0")) {
  fixture.fill({0, 5, 0}, {15, 5, 15}, game_fluid_water("0"));
  // Must follow the fill, which would otherwise put still water over the given state.
  fixture.set({1, 5, 1}, at_second);
  // The two entries share a delay of 1, so their place in the list decides: x 3 runs before x 1,
  // against the order of positions. One name has the namespace and the other has not, and both
  // must load as water.
  fixture.world().fluid_ticks[{0, 0}] = {{"voxelmoor:water", 3, 5, 3, 1, 0}, {"water", 1, 5, 1, 1, 0}};
  LoadedGame game = game_over(fixture);
  // The game time has to be in place before the ordering is installed from it; an overflow test
  // below passes a time close to the 64-bit limit.
  EXPECT_TRUE(restore::set_game_time(game.driver, game.setup, game.scheduled, game_time));
  const std::vector<ChunkPos> chunks = {{0, 0}};
  const auto installed =
      tick_scheduling::install_tick_ordering(game.driver, game.setup, game.world, game.scheduled, chunks);
  // A failed installation is reported here, since the tests that follow start from an ordering
  // that mirrors the queue.
  EXPECT_TRUE(installed && installed->second);
  return game;
}

TEST(FluidTicks, TheOrderingDecidesWhileItAgrees) {
  WorldFixture fixture(chunks_around_origin(0));
  LoadedGame game = game_with_saved_fluid_ticks(fixture, 500);
  const TickClock due = game.scheduled.queues.fluid.queue.begin()->first.due;
  fluid_phase(game);
  EXPECT_EQ(fallen_from(game, 5), (std::vector<IVec3>{{3, 5, 3}, {1, 5, 1}}));
  EXPECT_TRUE(queued_at(game, due).empty());
  ASSERT_TRUE(game.scheduled.fluid_ordering);
  // It still mirrors the queue: the falling water's ticks went into both.
  EXPECT_EQ(game.scheduled.fluid_ordering->store.containers.at({0, 0}).size(),
            game.scheduled.queues.fluid.queue.size());
}

TEST(FluidTicks, ADisagreeingOrderingIsDroppedAndTheQueueDecides) {
  WorldFixture fixture(chunks_around_origin(0));
  LoadedGame game = game_with_saved_fluid_ticks(fixture, 500);
  // A tick the queue lost: the ordering no longer mirrors it.
  game.scheduled.queues.fluid.queue.erase(game.scheduled.queues.fluid.queue.begin());
  fluid_phase(game);
  EXPECT_FALSE(game.scheduled.fluid_ordering);
  EXPECT_EQ(fallen_from(game, 5), (std::vector<IVec3>{{1, 5, 1}}));
}

TEST(FluidTicks, AnOverflowingOrderingLimitDropsTheOrderingInsteadOfStoppingFluids) {
  WorldFixture fixture(chunks_around_origin(0));
  LoadedGame game = game_with_saved_fluid_ticks(fixture, std::numeric_limits<std::int64_t>::max() - 1);
  // The saved time leaves room for one more step before the 64-bit maximum, and three completed
  // ticks go beyond it. The queue counts on the driver's small clock, so both saved ticks are
  // simply overdue there and still run in their order.
  game.driver.ticks_completed = 3;  // the limit is past the 64-bit range from now on
  fluid_phase(game);
  EXPECT_FALSE(game.scheduled.fluid_ordering);
  EXPECT_EQ(fallen_from(game, 5), (std::vector<IVec3>{{3, 5, 3}, {1, 5, 1}}));
}

TEST(FluidTicks, AKeptTickDropsTheOrdering) {
  WorldFixture fixture(chunks_around_origin(0));
  // The bubble column's water-source tick waits for a readable drag.
  LoadedGame game = game_with_saved_fluid_ticks(fixture, 500, block("voxelmoor:bubble_column", {{"drag", "x"}}));
  fluid_phase(game);
  // The tick that goes back stays in the queue under its old key, and the phase gives up the
  // ordering when that happens.
  EXPECT_FALSE(game.scheduled.fluid_ordering);
  EXPECT_EQ(fallen_from(game, 5), (std::vector<IVec3>{{3, 5, 3}}));
  EXPECT_TRUE(game.scheduled.queues.fluid.payloads.contains(FluidTickPayload{{1, 5, 1}, false, true}));
}

// A saved water tick at a waterlogged trapdoor: the fluid rules have no form for a trapdoor, so its
// water never moves and the tick is dropped once, instead of coming back every tick.
TEST(FluidTicks, ASavedTickOfWaterTheRulesDoNotMoveIsDroppedOnce) {
  WorldFixture fixture(chunks_around_origin(0));
  LoadedGame game = game_with_saved_fluid_ticks(fixture, 500, kWaterloggedTrapdoor);
  ASSERT_TRUE(game.scheduled.queues.fluid.payloads.contains(FluidTickPayload{{1, 5, 1}, false, true}));
  fluid_phase(game);
  EXPECT_EQ(fallen_from(game, 5), (std::vector<IVec3>{{3, 5, 3}}));
  EXPECT_FALSE(game.scheduled.queues.fluid.payloads.contains(FluidTickPayload{{1, 5, 1}, false, true}));
  // Looks at the whole queue whatever the due time, so a tick queued again for later would be
  // found as well.
  for (const auto& [key, tick] : game.scheduled.queues.fluid.queue) EXPECT_NE(tick.position, (IVec3{1, 5, 1}));
  // Dropping is not keeping back: the ordering still mirrors the queue.
  ASSERT_TRUE(game.scheduled.fluid_ordering);
  EXPECT_EQ(game.scheduled.fluid_ordering->store.containers.at({0, 0}).size(),
            game.scheduled.queues.fluid.queue.size());
  EXPECT_EQ(state_at(game, {1, 5, 1}), kWaterloggedTrapdoor);
  EXPECT_EQ(state_at(game, {1, 4, 1}), block("voxelmoor:air"));
}

TEST(FluidTicks, NothingDueLeavesTheOrderingAlone) {
  WorldFixture fixture(chunks_around_origin(0));
  // The delay of 4 puts the tick past clock 1, where the single phase runs.
  fixture.world().fluid_ticks[{0, 0}] = {{"voxelmoor:water", 3, 5, 3, 4, 0}};
  LoadedGame game = game_over(fixture);
  ASSERT_TRUE(restore::set_game_time(game.driver, game.setup, game.scheduled, 0));
  const std::vector<ChunkPos> chunks = {{0, 0}};
  ASSERT_TRUE(tick_scheduling::install_tick_ordering(game.driver, game.setup, game.world, game.scheduled, chunks));
  fluid_phase(game);
  EXPECT_TRUE(game.scheduled.fluid_ordering);
  EXPECT_EQ(game.scheduled.queues.fluid.queue.size(), 1u);
}

TEST(RecheckFluidSource, OnlyWaterBlocksHoldingWater) {
  WorldFixture fixture(chunks_around_origin(0));
  // The ids are taken from the fixture before the game is built from it. Level 2 is flowing water,
  // so the recheck is not limited to sources.
  const BlockStateId water = fixture.id(block("voxelmoor:water", {{"level", "2"}}));
  const BlockStateId lava = fixture.id(block("voxelmoor:lava", {{"level", "0"}}));
  LoadedGame game = game_over(fixture);
  recheck_fluid_source(BlockReads(game), TickSchedule(game), {1, 1, 1}, lava);
  // This id belongs to no state in the world and must be passed over without queueing anything.
  recheck_fluid_source(BlockReads(game), TickSchedule(game), {1, 1, 1}, 99999);
  EXPECT_TRUE(game.scheduled.queues.fluid.queue.empty());
  recheck_fluid_source(BlockReads(game), TickSchedule(game), {1, 1, 1}, water);
  ASSERT_EQ(game.scheduled.queues.fluid.queue.size(), 1u);
  // No tick has completed and none is running, so the clock reads 0 and water's delay of 5 gives
  // the due time.
  EXPECT_EQ(game.scheduled.queues.fluid.queue.begin()->first.due, 5);
}

}  // namespace
}  // namespace loam
