/*
 * Checks the lamp rules from reading a lamp's state, through finding its power, to the update that
 * lights it or schedules it to go out. Answers are three-valued: None means the rules cannot
 * decide, and update then leaves the lamp alone. Lighting happens at once, while going out waits
 * for a queued tick, so tests look at both the block and the redstone_lamp queue. Power is also
 * asked for a planned block, where one cell is read as it will be and not as it is.
 */
#include "session/blocks/redstone/redstone_lamp.h"

#include <gtest/gtest.h>

#include <memory>

#include "session/game/state/loaded_game.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/tick_scheduling.h"
#include "testing/block_game_fixture.h"

namespace loam {
namespace {

using testing::block;
using testing::BlockGameFixture;
using testing::WorldFixture;

// Takes the value as text, not a bool, so that tests can also build a lamp with a malformed one
// such as "maybe".
BlockState lamp(std::string_view lit) { return block("voxelmoor:redstone_lamp", {{"lit", lit}}); }

constexpr IVec3 kLamp{0, 40, 0};

TEST(RedstoneLamp, LitState) {
  EXPECT_EQ(redstone_lamp::redstone_lamp_lit_state(lamp("true")), OptionalBool::True);
  EXPECT_EQ(redstone_lamp::redstone_lamp_lit_state(lamp("false")), OptionalBool::False);
  EXPECT_EQ(redstone_lamp::redstone_lamp_lit_state(lamp("maybe")), OptionalBool::None);
  // Even a valid lit value is refused when a second property is present: the state must match the
  // expected shape exactly, or the answer is None.
  EXPECT_EQ(redstone_lamp::redstone_lamp_lit_state(block("voxelmoor:redstone_lamp", {{"lit", "true"}, {"x", "1"}})),
            OptionalBool::None);
  EXPECT_EQ(redstone_lamp::redstone_lamp_lit_state(block("voxelmoor:stone")), OptionalBool::None);
}

TEST(RedstoneLamp, PowerDirectlyAndThroughConductors) {
  struct Case {
    const char* name;
    std::vector<std::pair<IVec3, BlockState>> blocks;
    OptionalBool power;
  };
  // This lever faces east on a wall, so when it stands at x 2 it is attached to the stone at x 1,
  // on the side away from the lamp.
  const BlockState lever_on = block("voxelmoor:lever", {{"face", "wall"}, {"facing", "east"}, {"powered", "true"}});
  // The rows show two strengths of power. A lever drives the stone it hangs on, and the stone
  // passes that on, but a redstone block behind stone does not reach the lamp. An unknown block
  // gives None unless a certain source is found elsewhere, in which case True wins, whichever
  // neighbour holds the unknown.
  const Case cases[] = {
      {"nothing", {}, OptionalBool::False},
      {"redstone block beside", {{{1, 40, 0}, block("voxelmoor:redstone_block")}}, OptionalBool::True},
      // A lever on the far side of the stone beside the lamp drives the stone strongly.
      {"lever through stone", {{{1, 40, 0}, block("voxelmoor:stone")}, {{2, 40, 0}, lever_on}}, OptionalBool::True},
      {"redstone block through stone",
       {{{1, 40, 0}, block("voxelmoor:stone")}, {{2, 40, 0}, block("voxelmoor:redstone_block")}},
       OptionalBool::False},
      {"unknown beside", {{{1, 40, 0}, block("voxelmoor:white_stained_glass")}}, OptionalBool::None},
      {"unknown behind a conductor",
       {{{1, 40, 0}, block("voxelmoor:stone")}, {{2, 40, 0}, block("voxelmoor:white_stained_glass")}},
       OptionalBool::None},
      {"power beats unknown",
       {{{0, 39, 0}, block("voxelmoor:white_stained_glass")}, {{1, 40, 0}, block("voxelmoor:redstone_block")}},
       OptionalBool::True},
  };
  for (const Case& c : cases) {
    BlockGameFixture fx([&](WorldFixture& w) {
      w.set(kLamp, lamp("false"));
      for (const auto& [p, s] : c.blocks) w.set(p, s);
    });
    EXPECT_EQ(redstone_lamp::has_power(SignalReads(fx.game()), kLamp), c.power) << c.name;
  }
}

TEST(RedstoneLamp, APlannedLampReadsItsOwnCellAsPlanned) {
  // Facing west, this lever stands in the lamp's own cell and is attached to the stone at x 1, so
  // it can power that stone and, through it, the cell it occupies.
  const BlockState lever_west = block("voxelmoor:lever", {{"face", "wall"}, {"facing", "west"}, {"powered", "true"}});
  const BlockState lever_east = block("voxelmoor:lever", {{"face", "wall"}, {"facing", "east"}, {"powered", "true"}});
  const BlockState air = block("voxelmoor:air");
  {
    // A lever standing where the lamp goes drives the stone beside it, but it is about to be replaced.
    BlockGameFixture fx([&](WorldFixture& w) {
      w.set(kLamp, lever_west);
      w.set({1, 40, 0}, "voxelmoor:stone");
    });
    EXPECT_EQ(redstone_lamp::has_power(SignalReads(fx.game()), kLamp), OptionalBool::True);
    // The same world gives True when read as it stands and False once the lamp's cell is read as
    // the planned air. Without that substitution a new lamp would be lit by the lever it replaces.
    EXPECT_EQ(planned_neighbour_signal(kLamp, kLamp, air, block_traits::classify(air), SignalReads(fx.game())), OptionalBool::False);
  }
  {
    // Strong power delivered into a conducting neighbour lights a planned lamp as it lights a lamp.
    BlockGameFixture fx([&](WorldFixture& w) {
      w.set({1, 40, 0}, "voxelmoor:stone");
      w.set({2, 40, 0}, lever_east);
    });
    EXPECT_EQ(planned_neighbour_signal(kLamp, kLamp, air, block_traits::classify(air), SignalReads(fx.game())), OptionalBool::True);
    // A planned redstone block beside the position powers it directly.
    const BlockState redstone_block = block("voxelmoor:redstone_block");
    // Here the planned cell is the neighbour at x -1, not the lamp's own. Nothing is stored there
    // yet, but the planned redstone block already counts as a source.
    EXPECT_EQ(
        planned_neighbour_signal(kLamp, {-1, 40, 0}, redstone_block, block_traits::classify(redstone_block), SignalReads(fx.game())),
        OptionalBool::True);
  }
}

TEST(RedstoneLamp, LightsAtOnceWithoutConsequences) {
  // Grass marked snowy under the lamp would lose the mark if the lamp's change ran its consequences.
  const BlockState snowy_grass = block("voxelmoor:grass_block", {{"snowy", "true"}});
  BlockGameFixture fx([&](WorldFixture& w) {
    w.set(kLamp, lamp("false"));
    w.set({1, 40, 0}, "voxelmoor:redstone_block");
    w.set({0, 39, 0}, snowy_grass);
  });
  LoadedGame& game = fx.game();
  redstone_lamp::update(BlockChangeContext(game).writes(), SignalReads(game), kLamp);
  EXPECT_EQ(fx.state_at(kLamp), lamp("true"));
  EXPECT_EQ(fx.state_at({0, 39, 0}), snowy_grass) << "no cascade ran";
  EXPECT_TRUE(game.changes.pending_block_changes.empty());
  // An unlit lamp with power changes directly, so no tick is left behind that could act on it
  // later.
  EXPECT_TRUE(game.scheduled.queues.redstone_lamp.queue.empty());
}

TEST(RedstoneLamp, GoesOutOnItsTickAndTwoUpdatesQueueOneTick) {
  BlockGameFixture fx([](WorldFixture& w) { w.set(kLamp, lamp("true")); });
  LoadedGame& game = fx.game();
  // Nothing around the lit lamp gives power, so the first update queues the tick. The second finds
  // it pending and adds no other.
  redstone_lamp::update(BlockChangeContext(game).writes(), SignalReads(game), kLamp);
  redstone_lamp::update(BlockChangeContext(game).writes(), SignalReads(game), kLamp);
  EXPECT_EQ(fx.state_at(kLamp), lamp("true")) << "stays lit until its tick";
  const auto& queue = game.scheduled.queues.redstone_lamp.queue;
  ASSERT_EQ(queue.size(), 1u);
  // Due four ticks after the current clock; the clock has not moved since the updates, so it can
  // be read here. The payload is simply the lamp's position.
  EXPECT_EQ(queue.begin()->first.due, frame_driver::tick_clock(game.driver) + 4);
  EXPECT_EQ(queue.begin()->second, kLamp);
}

TEST(RedstoneLamp, IgnoredWhenNotALampOrWhenPowerIsUndecided) {
  struct Case {
    const char* name;
    BlockState at_lamp;
  };
  for (const Case& c : {Case{"lit, undecided", lamp("true")}, Case{"unlit, undecided", lamp("false")},
                        Case{"second property", block("voxelmoor:redstone_lamp", {{"lit", "true"}, {"x", "1"}})}}) {
    BlockGameFixture fx([&](WorldFixture& w) {
      w.set(kLamp, c.at_lamp);
      // The row with two properties gets air beside it, so its power is plainly False and a proper
      // lit lamp would be queued to go out. That it is left alone therefore comes from its state.
      // The other two rows get glass, which leaves the power undecided.
      w.set({1, 40, 0},
            c.at_lamp.properties.size() == 1 ? block("voxelmoor:white_stained_glass") : block("voxelmoor:air"));
    });
    redstone_lamp::update(BlockChangeContext(fx.game()).writes(), SignalReads(fx.game()), kLamp);
    EXPECT_EQ(fx.state_at(kLamp), c.at_lamp) << c.name;
    EXPECT_TRUE(fx.game().scheduled.queues.redstone_lamp.queue.empty()) << c.name;
  }
}

// Unlike the tests that call update themselves, this one changes only the neighbour. It shows that
// the consequences of an ordinary set reach the lamp both when power arrives and when it is taken
// away.
TEST(RedstoneLamp, TheCascadeReachesTheRealLampRules) {
  BlockGameFixture fx([](WorldFixture& w) { w.set(kLamp, lamp("false")); });
  LoadedGame& game = fx.game();
  ASSERT_TRUE(fx.set({1, 40, 0}, "voxelmoor:redstone_block"));
  EXPECT_EQ(fx.state_at(kLamp), lamp("true"));
  ASSERT_TRUE(fx.set({1, 40, 0}, "voxelmoor:air"));
  EXPECT_EQ(fx.state_at(kLamp), lamp("true")) << "goes out only on its tick";
  // Removing the redstone block leaves the lamp lit with one tick pending. Lighting it earlier
  // queued none, so the count is 1 and not 2.
  EXPECT_EQ(game.scheduled.queues.redstone_lamp.queue.size(), 1u);
}

}  // namespace
}  // namespace loam
