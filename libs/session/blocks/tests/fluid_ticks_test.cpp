/*
 * Checks how fluids become block states, how their ticks are queued, how a single fluid write
 * changes the world, and how water spreads over many ticks. Most tests build a small world, swap
 * in the real fluid rules, apply one write or schedule call, and then read back the block, the
 * loot, the tick queue and the ring of lava events. The last test drives whole frames instead, so
 * scheduling and writing feed each other as they do in play.
 */
#include "session/blocks/fluid_ticks.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "session/game/loaded_game.h"
#include "testing/block_game_fixture.h"

namespace loam {
namespace {

using testing::block;
using testing::BlockGameFixture;
using Kind = FluidState::Fluid;
using WriteKind = FluidWrite::Kind;

constexpr FluidState kWaterSource{Kind::Water, true, false, 8};
constexpr FluidState kLavaSource{Kind::Lava, true, false, 8};
constexpr FluidEnv kEnv{};

BlockState level(std::string_view name, std::string_view value) { return block(name, {{"level", std::string(value)}}); }

// A fixture whose fluid rules are the game's own, so ticks land in the one fluid queue.
struct RealFluids {
  // The build callback runs while fx is constructed, before the body swaps in the real rules.
  // Blocks that a test sets later through fx do meet those rules, which is how the end-to-end test
  // gets its first tick.
  explicit RealFluids(const std::function<void(testing::WorldFixture&)>& build = {}) : fx(build) {
    fx.game().services.fluids = std::make_unique<FluidRules>();
    // Short grass is the one block listed as washed away, and its loot entry gives one item. A
    // test that clears the loot makes the roll fail.
    fx.game().installed.washed_away_blocks = Shared<IdTextSet>::make(IdTextSet{"voxelmoor:short_grass"});
    std::optional<ItemStack> grass = ItemStack::new_unresolved("voxelmoor:short_grass", 1, NbtTag{NbtCompound{}});
    fx.blocks().loot["voxelmoor:short_grass"] = {*grass};
  }
  LoadedGame& game() { return fx.game(); }
  // Returns a copy in queue order, so a list taken earlier stays as it was when later calls change
  // the queue.
  std::vector<std::pair<TickKey, FluidTickPayload>> queued() {
    const auto& q = fx.game().scheduled.queues.fluid.queue;
    return {q.begin(), q.end()};
  }
  BlockGameFixture fx;
};

TEST(FluidBlockState, LevelsOfSourcesFlowingAndFallingFluids) {
  BlockGameFixture fx;
  LoadedGame& game = fx.game();
  // A source is level 0 and a flowing fluid is 8 minus its amount, so 7 gives "1" and 1 gives "7".
  // Falling adds 8 to that: amount 8 gives "8", and amount 3 gives 8 + 5 = "13".
  const std::vector<std::pair<FluidState, BlockState>> cases = {
      {kWaterSource, level("voxelmoor:water", "0")},
      {{Kind::Water, false, false, 7}, level("voxelmoor:water", "1")},
      {{Kind::Water, false, false, 1}, level("voxelmoor:water", "7")},
      {{Kind::Water, false, true, 8}, level("voxelmoor:water", "8")},
      {{Kind::Water, false, true, 3}, level("voxelmoor:water", "13")},
      {kLavaSource, level("voxelmoor:lava", "0")},
  };
  for (const auto& [fluid, state] : cases)
    EXPECT_EQ(*game.world.world->state(game.fluid_block_state(fluid)), state) << state.properties.at("level");
}

TEST(ScheduleFluidTick, OneTickPerKeyTwoSequenceNumbersAndDueFromTheTickCounter) {
  RealFluids t;
  LoadedGame& game = t.game();
  const std::int64_t before = game.scheduled.queues.next_sub_tick;
  game.services.fluids->schedule_fluid_tick(game, {1, 40, 1}, kWaterSource, 5);
  game.services.fluids->schedule_fluid_tick(game, {1, 40, 1}, kWaterSource, 2);
  game.services.fluids->schedule_fluid_tick(game, {1, 40, 1}, FluidState{Kind::Water, false, false, 7}, 5);
  EXPECT_EQ(game.scheduled.queues.next_sub_tick, before + 3);
  const auto queued = t.queued();
  ASSERT_EQ(queued.size(), 2u);  // the source once, at its first delay; the flowing form beside it
  EXPECT_EQ(queued[0].first.due, game.tick_clock() + 5);
  EXPECT_TRUE(queued[0].second.source);
  EXPECT_EQ(queued[1].first.due, game.tick_clock() + 5);
  EXPECT_FALSE(queued[1].second.source);

  game.driver.in_tick = 1;  // inside a tick the delay counts from the tick being run
  game.services.fluids->schedule_fluid_tick(game, {2, 40, 1}, kWaterSource, 5);
  game.driver.in_tick = 0;
  const auto inside = t.queued();
  ASSERT_EQ(inside.size(), 3u);
  // The tick being run is ticks_completed + 1, so a delay of 5 falls due at ticks_completed + 6.
  // in_tick is back at 0 by now, so the expected value is built from ticks_completed and not from
  // tick_clock().
  EXPECT_EQ(inside[2].first.due, static_cast<TickClock>(game.driver.ticks_completed) + 6);
}

// Each scope builds its own fixture, so loot drops and lava events from one case can't be counted
// in the next.
TEST(ApplyFluidWrite, WashedGrassDropsItsLootUnderWaterAndGoesOutUnderLava) {
  const IVec3 at{2, 32, 2};
  {
    RealFluids t([&](testing::WorldFixture& w) { w.set(at, block("voxelmoor:short_grass")); });
    FluidWrite write{WriteKind::SetFluid, at, FluidState{Kind::Water, false, false, 7}};
    EXPECT_TRUE(t.game().apply_fluid_write(write, Kind::Water, kEnv));
    EXPECT_EQ(t.fx.state_at(at), level("voxelmoor:water", "1"));
    ASSERT_EQ(t.fx.loot().drops.size(), 1u);
    EXPECT_EQ(t.fx.loot().drops[0].position, at);
    EXPECT_EQ(t.game().queues.lava_mix.size(), 0u);
  }
  {
    RealFluids t([&](testing::WorldFixture& w) { w.set(at, block("voxelmoor:short_grass")); });
    FluidWrite write{WriteKind::SetFluid, at, FluidState{Kind::Lava, false, false, 6}};
    EXPECT_TRUE(t.game().apply_fluid_write(write, Kind::Lava, kEnv));
    EXPECT_EQ(t.fx.state_at(at), level("voxelmoor:lava", "2"));
    EXPECT_TRUE(t.fx.loot().drops.empty());
    ASSERT_EQ(t.game().queues.lava_mix.size(), 1u);
    // The stamp is 1 because no tick has completed yet and an event carries ticks_completed + 1.
    EXPECT_EQ(t.game().queues.lava_mix.front(), (LavaExtinguishEvent{1, at}));
  }
  {  // a roll that fails leaves the grass standing
    RealFluids t([&](testing::WorldFixture& w) { w.set(at, block("voxelmoor:short_grass")); });
    t.fx.blocks().loot.clear();
    FluidWrite write{WriteKind::SetFluid, at, kWaterSource};
    // Without loot the write reports false and must not touch the block, so grass never disappears
    // without its drop having been worked out.
    EXPECT_FALSE(t.game().apply_fluid_write(write, Kind::Water, kEnv));
    EXPECT_EQ(t.fx.state_at(at), block("voxelmoor:short_grass"));
  }
}

TEST(LavaExtinguishRing, TheOldestEventMakesRoomAndATakenBackPushRestoresIt) {
  BlockGameFixture fx;
  LoadedGame& game = fx.game();
  game.driver.ticks_completed = 10;
  // Fills the ring to its capacity of 4096, with x counting up from 0 so that the oldest and
  // newest entries can be told apart.
  for (std::int32_t i = 0; i < 4096; ++i) game.push_lava_extinguish({i, 0, 0});
  const std::optional<LavaExtinguishEvent> dropped = game.push_lava_extinguish({-1, 2, 3});
  ASSERT_TRUE(dropped);
  // Push 4097 hands back the entry it displaced, the one at x 0. Its stamp is 11, from 10
  // completed ticks plus one.
  EXPECT_EQ(*dropped, (LavaExtinguishEvent{11, {0, 0, 0}}));
  EXPECT_EQ(game.queues.lava_mix.size(), 4096u);
  EXPECT_EQ(game.queues.lava_mix.front().position, (IVec3{1, 0, 0}));
  EXPECT_EQ(game.queues.lava_mix.back(), (LavaExtinguishEvent{11, {-1, 2, 3}}));

  // Undoing a push needs the displaced event: take_back removes the newest entry and puts the old
  // one back at the front, so both ends are as they were before the push. Dropping the returned
  // value would lose the oldest event for good.
  game.queues.lava_mix.take_back(dropped);
  EXPECT_EQ(game.queues.lava_mix.size(), 4096u);
  EXPECT_EQ(game.queues.lava_mix.front().position, (IVec3{0, 0, 0}));
  EXPECT_EQ(game.queues.lava_mix.back().position, (IVec3{4095, 0, 0}));

  // At the largest counter value, adding one would wrap the stamp to 0 and make the newest event
  // look like the oldest, so the stamp stays at the maximum.
  game.driver.ticks_completed = std::numeric_limits<std::uint64_t>::max();
  game.push_lava_extinguish({0, 0, 0});
  EXPECT_EQ(game.queues.lava_mix.back().stamp, std::numeric_limits<std::uint64_t>::max());
}

TEST(ApplyFluidWrite, WaterlogWritesCheckTheirTargetAndScheduleTheWater) {
  const IVec3 at{2, 32, 2};
  RealFluids t([&](testing::WorldFixture& w) {
    w.set(at, block("voxelmoor:oak_slab", {{"type", "top"}, {"waterlogged", "false"}}));
  });
  LoadedGame& game = t.game();
  FluidWrite bottom{WriteKind::WaterlogSlab, at};
  bottom.top = false;
  EXPECT_TRUE(game.apply_fluid_write(bottom, Kind::Water, kEnv));  // the half changed: nothing to do
  EXPECT_EQ(t.fx.state_at(at).properties.at("waterlogged"), "false");
  EXPECT_TRUE(t.queued().empty());

  // The same write with the half that is really there sets waterlogged and queues a water tick 5
  // ticks on. The earlier write named the bottom half of a top slab, so it counted as handled but
  // changed and queued nothing.
  FluidWrite top = bottom;
  top.top = true;
  EXPECT_TRUE(game.apply_fluid_write(top, Kind::Water, kEnv));
  EXPECT_EQ(t.fx.state_at(at), block("voxelmoor:oak_slab", {{"type", "top"}, {"waterlogged", "true"}}));
  const auto queued = t.queued();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].second.position, at);
  EXPECT_EQ(queued[0].first.due, game.tick_clock() + 5);
}

TEST(ApplyFluidWrite, OnlyStoneFromFallingLavaIsAnExtinguishEvent) {
  struct Case {
    std::uint8_t result;
    Kind ticked;
    BlockState state;
    std::size_t events;
  };
  // The result picks the block: 0 is stone, 1 obsidian, 3 basalt along y, and 9 ends as stone just
  // like 0. An event needs both stone and a lava tick, so the same stone from a water tick leaves
  // the ring empty.
  const std::vector<Case> cases = {
      {0, Kind::Lava, block("voxelmoor:stone"), 1},
      {0, Kind::Water, block("voxelmoor:stone"), 0},
      {1, Kind::Lava, block("voxelmoor:obsidian"), 0},
      {3, Kind::Lava, block("voxelmoor:basalt", {{"axis", "y"}}), 0},
      {9, Kind::Lava, block("voxelmoor:stone"), 1},
  };
  for (const Case& c : cases) {
    const IVec3 at{2, 32, 2};
    RealFluids t([&](testing::WorldFixture& w) { w.set(at, level("voxelmoor:water", "0")); });
    FluidWrite write{WriteKind::Solidify, at};
    write.mixing_result = c.result;
    EXPECT_TRUE(t.game().apply_fluid_write(write, c.ticked, kEnv));
    EXPECT_EQ(t.fx.state_at(at), c.state) << int{c.result};
    EXPECT_EQ(t.game().queues.lava_mix.size(), c.events) << int{c.result};
  }
}

TEST(FluidTicksEndToEnd, ASourceFlowsAlongTheFloorTowardADropAndFallsIntoIt) {
  // Stone up to y 31; the drop is one block deep, three blocks east of the source.
  const IVec3 source{0, 32, 0};
  RealFluids t([](testing::WorldFixture& w) { w.set({3, 31, 0}, block("voxelmoor:air")); });
  LoadedGame& game = t.game();
  ASSERT_TRUE(t.fx.set(source, level("voxelmoor:water", "0")));
  const auto first = t.queued();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].first.due, 5);  // set between ticks: counter 0 + 5

  // The cells beside and behind the path are watched too. They are missing from the expected map,
  // so one that gets wet at any time fails the comparison.
  const std::vector<IVec3> watched = {{1, 32, 0}, {2, 32, 0}, {3, 32, 0}, {3, 31, 0}, {0, 32, -1}, {0, 32, 1},
                                      {-1, 32, 0}, {1, 32, -1}, {1, 32, 1}, {2, 32, -1}, {2, 32, 1}};
  std::map<IVec3, std::uint64_t> wet_at;
  // The last cell fills at tick 20, so 40 ticks leave time for the remaining ticks to run out and
  // for any stray flow to show.
  for (int tick = 1; tick <= 40; ++tick) {
    // One frame of kTickNanos must run exactly one tick, otherwise the tick numbers stored in
    // wet_at would mean nothing.
    game.advance_frame({0, kTickNanos});
    ASSERT_EQ(game.driver.ticks_completed, static_cast<std::uint64_t>(tick));
    for (const IVec3& p : watched)
      if (t.fx.state_at(p).name == "voxelmoor:water" && !wet_at.contains(p)) wet_at[p] = tick;
  }
  // A block written inside a tick runs its own tick 5 later: counter + 1 + 5 as read while writing.
  const std::map<IVec3, std::uint64_t> expected = {{{1, 32, 0}, 5}, {{2, 32, 0}, 10}, {{3, 32, 0}, 15}, {{3, 31, 0}, 20}};
  EXPECT_EQ(wet_at, expected);
  EXPECT_EQ(t.fx.state_at({1, 32, 0}), level("voxelmoor:water", "1"));
  EXPECT_EQ(t.fx.state_at({3, 32, 0}), level("voxelmoor:water", "3"));
  EXPECT_EQ(t.fx.state_at({3, 31, 0}), level("voxelmoor:water", "8"));
  EXPECT_TRUE(t.queued().empty());
}

}  // namespace
}  // namespace loam
