/*
 * Runs the fluid phase of a loaded game against fake fluid rules that record each position ticked
 * and the environment it was given. The cases cover the limit per tick, ticks that no longer match
 * their block, ticks waiting for a chunk, and the follow-up tick of a changed fluid. Scheduled
 * ticks live in a queue sorted by key and in a set of payloads, and the checks keep the two in
 * step. The later cases add the saved-tick ordering, which picks the order while it mirrors the
 * queue and is dropped, leaving the choice to the queue, once it does not.
 */
#include "session/game/fluid_ticks.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "session/game/loaded_game.h"
#include "session/game/tests/game_test_support.h"
#include "testing/session_fakes.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using testing::block;
using testing::chunks_around_origin;
using testing::game_over;
using testing::install_fake;
using testing::WorldFixture;

constexpr FluidState kGameFluidWaterSource{FluidState::Fluid::Water, true, false, 8};
constexpr FluidState kGameFluidLavaSource{FluidState::Fluid::Lava, true, false, 8};

BlockState game_fluid_water(std::string_view level) { return block("voxelmoor:water", {{"level", level}}); }

// Runs the fluid phase of the next tick as the frame driver would, inside the tick.
void fluid_phase(LoadedGame& game) {
  // The completed count moves on only after the phase, so the first call works on tick 1. A fluid
  // tick scheduled beforehand with delay 1 is therefore due in the first call, and one with delay
  // 2 in the second.
  game.driver.in_tick = 1;
  game.run_fluid_ticks();
  game.driver.in_tick = 0;
  ++game.driver.ticks_completed;
}

// The fake's record is never cleared between phases, so an expected list in these tests holds the
// runs of all earlier phases too.
std::vector<IVec3> ticked_positions(const testing::FakeFluidRules& fluids) {
  std::vector<IVec3> out;
  for (const auto& [position, environment] : fluids.ticked) out.push_back(position);
  return out;
}

TEST(FluidTicks, AtMost65536RunInOneTickAndTheRestNext) {
  WorldFixture fixture(chunks_around_origin(1));
  // The box holds 48 * 31 * 48 = 71424 water blocks, enough for 70000 distinct positions that all
  // still match their fluid when their tick comes.
  fixture.fill({-16, 0, -16}, {31, 30, 31}, game_fluid_water("0"));
  LoadedGame game = game_over(fixture);
  auto& fluids = install_fake<testing::FakeFluidRules>(game.services.fluids);
  std::vector<IVec3> scheduled;
  for (std::int32_t y = 0; y <= 30 && scheduled.size() < 70000; ++y)
    for (std::int32_t x = -16; x <= 31 && scheduled.size() < 70000; ++x)
      for (std::int32_t z = -16; z <= 31 && scheduled.size() < 70000; ++z) scheduled.push_back({x, y, z});
  // All ticks share one due time, so the order of these calls is the only thing that ranks them.
  for (const IVec3& p : scheduled) game.schedule_fluid_tick(p, kGameFluidWaterSource, 1);

  fluid_phase(game);
  ASSERT_EQ(fluids.ticked.size(), kFluidTicksPerTick);
  EXPECT_EQ(fluids.ticked.front().first, scheduled.front());  // in sub-tick order
  EXPECT_EQ(fluids.ticked.back().first, scheduled[kFluidTicksPerTick - 1]);
  // 70000 - 65536 = 4464 ticks must stay over, in the queue and in the payloads alike; the second
  // phase then runs them all.
  EXPECT_EQ(game.scheduled.queues.fluid.queue.size(), 70000 - kFluidTicksPerTick);
  EXPECT_EQ(game.scheduled.queues.fluid.payloads.size(), 70000 - kFluidTicksPerTick);
  fluid_phase(game);
  EXPECT_EQ(fluids.ticked.size(), 70000u);
  EXPECT_EQ(fluids.ticked.back().first, scheduled.back());
  EXPECT_TRUE(game.scheduled.queues.fluid.queue.empty());
}

TEST(FluidTicks, ATickWhoseFluidNoLongerMatchesIsDropped) {
  WorldFixture fixture(chunks_around_origin(0));
  fixture.set({1, 5, 1}, game_fluid_water("0"));
  fixture.set({2, 5, 1}, "voxelmoor:stone");
  LoadedGame game = game_over(fixture);
  auto& fluids = install_fake<testing::FakeFluidRules>(game.services.fluids);
  // Three mismatches: flowing water on a source block, lava on a water block, and water on stone.
  // Each is removed from the queue and the payloads without reaching the rules, so none can come
  // back later.
  game.schedule_fluid_tick({1, 5, 1}, FluidState{FluidState::Fluid::Water, false, false, 5}, 1);  // flowing
  game.schedule_fluid_tick({1, 5, 1}, kGameFluidLavaSource, 1);
  game.schedule_fluid_tick({2, 5, 1}, kGameFluidWaterSource, 1);
  fluid_phase(game);
  EXPECT_TRUE(fluids.ticked.empty());
  EXPECT_TRUE(game.scheduled.queues.fluid.queue.empty());
  EXPECT_TRUE(game.scheduled.queues.fluid.payloads.empty());
}

TEST(FluidTicks, ATickInAChunkThatIsNotFullWaitsAndRunsFirstOnceItIs) {
  WorldFixture fixture(chunks_around_origin(1));
  fixture.fill({-16, 5, -16}, {31, 5, 31}, game_fluid_water("0"));
  // Chunk (1, 0) spans x 16 to 31, so the position at x = 20 lies in it while x = 1 and x = 2 lie
  // in the full chunk (0, 0).
  fixture.set_status({1, 0}, "voxelmoor:features");
  LoadedGame game = game_over(fixture);
  auto& fluids = install_fake<testing::FakeFluidRules>(game.services.fluids);
  const IVec3 waiting{20, 5, 1}, second{1, 5, 1}, third{2, 5, 1};
  game.schedule_fluid_tick(waiting, kGameFluidWaterSource, 1);
  game.schedule_fluid_tick(second, kGameFluidWaterSource, 2);
  game.schedule_fluid_tick(third, kGameFluidWaterSource, 3);
  fluid_phase(game);
  fluid_phase(game);
  // Two phases have passed: the tick due at 1 was held back by its chunk, and the one due at 2 ran
  // without waiting for it.
  EXPECT_EQ(ticked_positions(fluids), std::vector<IVec3>{second});
  ASSERT_TRUE(game.scheduled.queues.fluid.payloads.contains(FluidTickPayload{waiting, false, true}));
  game.world_mut().chunks.at({1, 0}).make_mut().status = "voxelmoor:full";
  // In the third phase the held tick, due at 1, goes ahead of the one due at 3, because it kept
  // its place in the order.
  fluid_phase(game);
  EXPECT_EQ(ticked_positions(fluids), (std::vector<IVec3>{second, waiting, third}));
}

TEST(FluidTicks, WaitingTicksOfSeveralChunksKeepTheirOrderAgainstTheRest) {
  WorldFixture fixture(chunks_around_origin(1));
  fixture.fill({-16, 5, -16}, {31, 5, 31}, game_fluid_water("0"));
  fixture.set_status({1, 0}, "voxelmoor:features");
  fixture.set_status({-1, 0}, "voxelmoor:features");
  LoadedGame game = game_over(fixture);
  auto& fluids = install_fake<testing::FakeFluidRules>(game.services.fluids);
  // The a positions lie in chunk (1, 0), the c positions in (-1, 0), and the b positions and d in
  // (0, 0). Scheduling alternates between the chunks, so a wrong merge would show in the order.
  const IVec3 a1{17, 5, 1}, b1{1, 5, 1}, c1{-15, 5, 1}, a2{18, 5, 2}, b2{2, 5, 2}, c2{-14, 5, 2}, d{3, 5, 3};
  for (const IVec3& p : {a1, b1, c1, a2, b2, c2}) game.schedule_fluid_tick(p, kGameFluidWaterSource, 1);
  fluid_phase(game);
  fluid_phase(game);
  // The first phase runs both b ticks; the second has nothing it may run, and the four ticks in
  // unfinished chunks stay in the payloads.
  EXPECT_EQ(ticked_positions(fluids), (std::vector<IVec3>{b1, b2}));
  EXPECT_EQ(game.scheduled.queues.fluid.payloads.size(), 4u);
  game.world_mut().chunks.at({1, 0}).make_mut().status = "voxelmoor:full";
  fluid_phase(game);
  // Finishing one chunk releases its own ticks in their scheduled order, while c1 and c2 go on
  // waiting.
  EXPECT_EQ(ticked_positions(fluids), (std::vector<IVec3>{b1, b2, a1, a2}));
  game.world_mut().chunks.at({-1, 0}).make_mut().status = "voxelmoor:full";
  game.schedule_fluid_tick(d, kGameFluidWaterSource, 0);  // due now, but keyed after the waiting ones
  fluid_phase(game);
  EXPECT_EQ(ticked_positions(fluids), (std::vector<IVec3>{b1, b2, a1, a2, c1, c2, d}));
  EXPECT_TRUE(game.scheduled.queues.fluid.payloads.empty());
}

TEST(FluidTicks, ChangedFluidsGetTheirNextTick) {
  struct Case {
    std::string name;
    BlockState state;
    FluidState fluid;
    std::uint8_t fast_lava;
    std::int32_t delay;
  };
  // The tick runs in tick 1, so the follow-up is due at 1 + delay: 6 for water, 31 for lava and 11
  // for fast lava.
  const std::vector<Case> cases = {
      {"water", game_fluid_water("0"), kGameFluidWaterSource, 0, 5},
      {"lava", block("voxelmoor:lava", {{"level", "0"}}), kGameFluidLavaSource, 0, 30},
      {"fast lava", block("voxelmoor:lava", {{"level", "0"}}), kGameFluidLavaSource, 1, 10},
  };
  for (const Case& c : cases) {
    WorldFixture fixture(chunks_around_origin(0));
    fixture.set({1, 5, 1}, c.state);
    LoadedGame game = game_over(fixture);
    game.setup.fast_lava = c.fast_lava;
    // Switched on so that the environment check below can tell a value passed through from a
    // default.
    game.scheduled.lava_source_conversion = 1;
    auto& fluids = install_fake<testing::FakeFluidRules>(game.services.fluids);
    // The second value reports a change, which is what makes the phase schedule the next tick for
    // this position.
    fluids.on_tick = [](LoadedGame&, const IVec3&) { return FluidTickOutcome{true, true}; };
    game.schedule_fluid_tick({1, 5, 1}, c.fluid, 1);
    fluid_phase(game);
    ASSERT_EQ(fluids.ticked.size(), 1u) << c.name;
    const FluidEnvironment& env = fluids.ticked[0].second;
    EXPECT_EQ(env.water_source_conversion, 1) << c.name;
    EXPECT_EQ(env.lava_source_conversion, 1) << c.name;
    EXPECT_EQ(env.fast_lava, c.fast_lava) << c.name;
    EXPECT_EQ(env.fluid, c.fluid) << c.name;
    // Just one entry remains: the finished tick is gone and its follow-up has taken its place.
    ASSERT_EQ(game.scheduled.queues.fluid.queue.size(), 1u) << c.name;
    EXPECT_EQ(game.scheduled.queues.fluid.queue.begin()->first.due, 1 + c.delay) << c.name;
  }
}

TEST(FluidTicks, UnfinishedTicksAndUnreadableBubbleColumnsGoBack) {
  WorldFixture fixture(chunks_around_origin(0));
  fixture.set({1, 5, 1}, game_fluid_water("0"));
  // "sideways" is no readable drag value, so the fluid of this block cannot be told. Its tick is
  // neither run nor dropped.
  fixture.set({2, 5, 1}, block("voxelmoor:bubble_column", {{"drag", "sideways"}}));
  LoadedGame game = game_over(fixture);
  auto& fluids = install_fake<testing::FakeFluidRules>(game.services.fluids);
  fluids.on_tick = [](LoadedGame&, const IVec3&) { return FluidTickOutcome{false, false}; };
  game.schedule_fluid_tick({1, 5, 1}, kGameFluidWaterSource, 1);
  game.schedule_fluid_tick({2, 5, 1}, kGameFluidWaterSource, 1);
  // A copy taken before the phases, so the later comparison covers the due times and sub-tick
  // order as well as the number of entries.
  const auto keys = game.scheduled.queues.fluid.queue;
  fluid_phase(game);
  fluid_phase(game);
  // The water tick is tried once in each phase, since an unfinished tick stays due; the bubble
  // column never reaches the rules.
  EXPECT_EQ(ticked_positions(fluids), (std::vector<IVec3>{{1, 5, 1}, {1, 5, 1}}));
  EXPECT_EQ(game.scheduled.queues.fluid.queue, keys);  // back under their own keys
  EXPECT_EQ(game.scheduled.queues.fluid.payloads.size(), 2u);
}

// A game over one chunk of water with saved fluid ticks and both orderings installed at game time.
LoadedGame game_with_saved_fluid_ticks(WorldFixture& fixture, std::int64_t game_time) {
  fixture.fill({0, 5, 0}, {15, 5, 15}, game_fluid_water("0"));
  // Both saved ticks have delay 1. The second names its fluid without a namespace and must still
  // load as water. The saved order, (3, 5, 3) before (1, 5, 1), is the one the tests below expect.
  fixture.world().fluid_ticks[{0, 0}] = {{"voxelmoor:water", 3, 5, 3, 1, 0}, {"water", 1, 5, 1, 1, 0}};
  LoadedGame game = game_over(fixture);
  EXPECT_TRUE(game.set_game_time(game_time));
  const std::vector<ChunkPos> chunks = {{0, 0}};
  const auto installed = game.install_tick_ordering(chunks);
  EXPECT_TRUE(installed && installed->second);
  return game;
}

TEST(FluidTicks, TheOrderingDecidesWhileItAgrees) {
  WorldFixture fixture(chunks_around_origin(0));
  LoadedGame game = game_with_saved_fluid_ticks(fixture, 500);
  auto& fluids = install_fake<testing::FakeFluidRules>(game.services.fluids);
  fluid_phase(game);
  EXPECT_EQ(ticked_positions(fluids), (std::vector<IVec3>{{3, 5, 3}, {1, 5, 1}}));
  EXPECT_TRUE(game.scheduled.fluid_ordering);
  EXPECT_TRUE(game.scheduled.queues.fluid.queue.empty());
  // The ordering is drained along with the queue. The chunk's container itself remains, just
  // empty, so the two still agree afterwards.
  EXPECT_TRUE(game.scheduled.fluid_ordering->store.containers.at({0, 0}).empty());
}

TEST(FluidTicks, ADisagreeingOrderingIsDroppedAndTheQueueDecides) {
  WorldFixture fixture(chunks_around_origin(0));
  LoadedGame game = game_with_saved_fluid_ticks(fixture, 500);
  auto& fluids = install_fake<testing::FakeFluidRules>(game.services.fluids);
  // A tick the queue lost: the ordering no longer mirrors it.
  game.scheduled.queues.fluid.queue.erase(game.scheduled.queues.fluid.queue.begin());
  // The entry erased was (3, 5, 3), the first in the queue, so the ordering still offers a tick
  // the queue does not have. The queue wins: (1, 5, 1) alone runs.
  fluid_phase(game);
  EXPECT_FALSE(game.scheduled.fluid_ordering);
  EXPECT_EQ(ticked_positions(fluids), (std::vector<IVec3>{{1, 5, 1}}));
}

TEST(FluidTicks, AnOverflowingOrderingLimitDropsTheOrderingInsteadOfStoppingFluids) {
  WorldFixture fixture(chunks_around_origin(0));
  LoadedGame game = game_with_saved_fluid_ticks(fixture, std::numeric_limits<std::int64_t>::max() - 1);
  auto& fluids = install_fake<testing::FakeFluidRules>(game.services.fluids);
  game.driver.ticks_completed = 3;  // the limit is past the 64-bit range from now on
  fluid_phase(game);
  EXPECT_FALSE(game.scheduled.fluid_ordering);
  // Losing the ordering costs no ticks: both are overdue by now and run in the queue's order.
  EXPECT_EQ(ticked_positions(fluids), (std::vector<IVec3>{{3, 5, 3}, {1, 5, 1}}));
}

TEST(FluidTicks, AKeptTickDropsTheOrdering) {
  WorldFixture fixture(chunks_around_origin(0));
  LoadedGame game = game_with_saved_fluid_ticks(fixture, 500);
  auto& fluids = install_fake<testing::FakeFluidRules>(game.services.fluids);
  // The tick at (1, 5, 1) reports itself unfinished and the other one finishes, so a single entry
  // goes back.
  fluids.on_tick = [](LoadedGame&, const IVec3& at) { return FluidTickOutcome{at != IVec3{1, 5, 1}, false}; };
  fluid_phase(game);
  EXPECT_FALSE(game.scheduled.fluid_ordering);
  EXPECT_EQ(game.scheduled.queues.fluid.queue.size(), 1u);
  EXPECT_TRUE(game.scheduled.queues.fluid.payloads.contains(FluidTickPayload{{1, 5, 1}, false, true}));
}

TEST(FluidTicks, NothingDueLeavesTheOrderingAlone) {
  WorldFixture fixture(chunks_around_origin(0));
  // Delay 4 is not due in the first phase, which is tick 1. With nothing to run there is nothing
  // to compare, so the ordering must survive and the entry must stay queued.
  fixture.world().fluid_ticks[{0, 0}] = {{"voxelmoor:water", 3, 5, 3, 4, 0}};
  LoadedGame game = game_over(fixture);
  ASSERT_TRUE(game.set_game_time(0));
  const std::vector<ChunkPos> chunks = {{0, 0}};
  ASSERT_TRUE(game.install_tick_ordering(chunks));
  fluid_phase(game);
  EXPECT_TRUE(game.scheduled.fluid_ordering);
  EXPECT_EQ(game.scheduled.queues.fluid.queue.size(), 1u);
}

}  // namespace
}  // namespace loam
