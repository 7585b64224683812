/*
 * Builds small water shafts and bubble columns, calls update_bubble_column on them and compares
 * what it stages, in order, as lines of text. The update reads blocks through a BubbleStaging,
 * where staged states come before the world's, and appends block changes, fluid ticks and column
 * ticks to one bounded list. Later tests follow the same rules through the tick queue, through the
 * block-change cascade and finally through running game ticks. The order of the list is part of
 * what is checked, so a reordered neighbour pass fails here.
 */
#include "session/blocks/fluids/bubble_columns.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "session/game/state/loaded_game.h"
#include "session/game/world/block_tick_scheduling.h"
#include "session/game/world/world_phases.h"
#include "testing/block_game_fixture.h"

namespace loam {
namespace {

using testing::block;
using testing::BlockGameFixture;

const BlockState kWater0 = block("voxelmoor:water", {{"level", "0"}});
const BlockState kWater1 = block("voxelmoor:water", {{"level", "1"}});
const BlockState kPushUp = block("voxelmoor:bubble_column", {{"drag", "false"}});
const BlockState kDragDown = block("voxelmoor:bubble_column", {{"drag", "true"}});

// Soul sand makes a push-up column, magma a drag-down one, and water is the block a column may
// take over. Tests copy this set and change one entry to see what depends on it.
BubbleColumnTags standard_tags() {
  BubbleColumnTags tags;
  tags.push_up = {"voxelmoor:soul_sand"};
  tags.drag_down = {"voxelmoor:magma_block"};
  tags.can_occupy = {"voxelmoor:water"};
  return tags;
}

// The standard fixture data with the column tags.
testing::BlockGameData column_data() {
  // Replaces the tag table and leaves the other tables as standard. A fixture built from
  // standard() alone gets no column ticks, which the cascade test uses as a case.
  return testing::BlockGameData::with_tables(
      [](WorldTables& t) { t.bubble_column_tags = Shared<BubbleColumnTags>::make(standard_tags()); });
}

std::string text(const IVec3& p) { return fmt::format("{},{},{}", p.x, p.y, p.z); }

// One line per staged change, so whole lists compare and print readably.
std::string describe(const BubbleChange& c) {
  switch (c.kind) {
    case BubbleChange::Kind::Block: {
      std::string props;
      // Properties are joined without a separator, which stays readable because the states printed
      // here carry one property each.
      for (const auto& [k, v] : c.state.properties) props += fmt::format("{}={}", k, v);
      return fmt::format("set {} {}[{}]", text(c.position), c.state.name, props);
    }
    case BubbleChange::Kind::FluidTick:
      return fmt::format("fluid {} {}{}", text(c.position), c.fluid.source ? "source" : "flowing", int{c.fluid.amount});
    case BubbleChange::Kind::ColumnTick:
      return fmt::format("tick {} {} in {}", text(c.position), c.variant == ColumnTickBlock::Water ? "water" : "column",
                         c.delay);
  }
  return "?";
}

std::vector<std::string> described(const BubbleStaging& staging) {
  std::vector<std::string> out;
  for (const BubbleChange& c : staging.changes) out.push_back(describe(c));
  return out;
}

// "continue", "stop" or the error's text.
std::string outcome(const Result<bool>& r) {
  // The error has to be handled before the value is read, since a failed result holds no bool. One
  // string for the three outcomes lets a table of cases mix refusals with accepted updates.
  if (!r) return r.error().to_string();
  return *r ? "continue" : "stop";
}

// A pit in the stone floor (y 31 and below) at x 0, z 0, so columns stand beside stone.
struct ColumnWorld {
  // Owns the game and the tags together, and each staging() call starts with nothing staged and no
  // changes. The tags are a parameter so that a case can alter them before the staging is made.
  explicit ColumnWorld(const std::function<void(testing::WorldFixture&)>& build, BubbleColumnTags t = standard_tags())
      : fx(build), tags(std::move(t)) {}
  BubbleStaging staging() { return BubbleStaging{BlockReads(fx.game()), tags, {}, {}}; }
  BlockGameFixture fx;
  BubbleColumnTags tags;
};

TEST(UpdateBubbleColumn, ReplacingAColumnByWaterStagesItsTicksThenTheNeighboursInOrder) {
  const IVec3 p{0, 30, 0};
  // Each side of the block gets a different neighbour: source water to the west, natural stone to
  // the east, air to the north, flowing water to the south, soul sand below and a column above.
  // One update thus shows which of them are woken and which stay silent.
  ColumnWorld w([&](testing::WorldFixture& f) {
    f.set({0, 29, 0}, "voxelmoor:soul_sand");
    f.set(p, kPushUp);
    f.set({-1, 30, 0}, kWater0);
    f.set({0, 30, -1}, "voxelmoor:air");
    f.set({0, 30, 1}, kWater1);
    f.set({0, 31, 0}, kPushUp);
  });
  BubbleStaging staging = w.staging();
  ASSERT_EQ(outcome(bubble_columns::update_bubble_column(staging, p, kWater0)), "continue");
  // The block itself comes first, then its own fluid tick and water tick, then west, south and
  // above. Level 0 water reads as a source of amount 8 and level 1 as flowing with amount 7. A
  // column also counts as source water, hence source8 for the one above.
  const std::vector<std::string> expected = {
      "set 0,30,0 voxelmoor:water[level=0]",
      "fluid 0,30,0 source8",
      "tick 0,30,0 water in 20",  // the support is a column source
      "fluid -1,30,0 source8",    // west; east is stone, north air
      "fluid 0,30,1 flowing7",    // south; below is the soul sand
      "fluid 0,31,0 source8",     // the column above lost its source and is the one above
      "tick 0,31,0 column in 5",
  };
  EXPECT_EQ(described(staging), expected);
  // The new state is held in the staged map while the world still has the old column, so later
  // reads in the same update see the water.
  EXPECT_EQ(staging.staged.at(p), kWater0);

  // The staged water is read back: the same update again stops at once.
  const std::size_t before = staging.changes.size();
  EXPECT_EQ(outcome(bubble_columns::update_bubble_column(staging, p, kWater0)), "stop");
  EXPECT_EQ(staging.changes.size(), before);
}

TEST(UpdateBubbleColumn, WaterAboveGetsItsWaterTickOnlyAsASourceOverAColumnSourceName) {
  struct Case {
    BlockState above;
    bool column_is_source_name;
    bool can_occupy_water;
    bool water_tick;
  };
  // Starting from the first row, which gets the tick, each other row breaks one condition: the
  // water above is flowing, the column's name is not a source, or water may not be occupied. Any
  // one of these is enough to lose the water tick.
  const std::vector<Case> cases = {
      {kWater0, true, true, true},
      {kWater1, true, true, false},
      {kWater0, false, true, false},
      {kWater0, true, false, false},
  };
  for (const Case& c : cases) {
    BubbleColumnTags tags = standard_tags();
    // A column block is not in the standard source tags. Adding its name makes the fresh column at
    // y 30 act as the support of the water at y 31.
    if (c.column_is_source_name) tags.push_up.insert("voxelmoor:bubble_column");
    if (!c.can_occupy_water) tags.can_occupy.clear();
    ColumnWorld w(
        [&](testing::WorldFixture& f) {
          // The new column rests on stone, yet the update still stages it. The update does not
          // check whether the new state could survive there.
          f.set({0, 29, 0}, "voxelmoor:stone");
          f.set({0, 30, 0}, kWater0);
          f.set({0, 31, 0}, c.above);
        },
        tags);
    BubbleStaging staging = w.staging();
    ASSERT_EQ(outcome(bubble_columns::update_bubble_column(staging, {0, 30, 0}, kPushUp)), "continue");
    // The water above is woken in all four cases, with an amount taken from its level. Just the
    // extra water tick depends on the tags.
    std::vector<std::string> expected = {"set 0,30,0 voxelmoor:bubble_column[drag=false]",
                                         c.above == kWater0 ? "fluid 0,31,0 source8" : "fluid 0,31,0 flowing7"};
    if (c.water_tick) expected.push_back("tick 0,31,0 water in 20");
    EXPECT_EQ(described(staging), expected) << c.column_is_source_name << c.can_occupy_water;
  }
}

TEST(UpdateBubbleColumn, TheColumnBelowIsTickedWhenItLostItsSourceOrNewSourceWaterOpensIt) {
  struct Case {
    BlockState fresh;
    std::string support;  // under the column below
    bool ticked;
  };
  // The column at y 29 is ticked for either of two reasons. Over stone it has no source left, and
  // under new source water it can grow upwards. Flowing water over soul sand meets neither, so
  // that row expects no tick.
  const std::vector<Case> cases = {
      {kPushUp, "voxelmoor:soul_sand", false}, {kPushUp, "voxelmoor:stone", true},
      {kWater0, "voxelmoor:soul_sand", true},  // a liquid source above opens the column
      {kWater1, "voxelmoor:soul_sand", false}, {kWater1, "voxelmoor:stone", true},
  };
  for (const Case& c : cases) {
    ColumnWorld w([&](testing::WorldFixture& f) {
      f.set({0, 28, 0}, c.support);
      f.set({0, 29, 0}, kPushUp);
      // The old block must differ from the fresh one, or the update would stop before it reached
      // the neighbour below. Fresh columns therefore replace water, and fresh water replaces a
      // drag-down column.
      f.set({0, 30, 0}, c.fresh == kPushUp ? kWater0 : kDragDown);
    });
    BubbleStaging staging = w.staging();
    ASSERT_EQ(outcome(bubble_columns::update_bubble_column(staging, {0, 30, 0}, c.fresh)), "continue") << c.support;
    const std::vector<std::string> all = described(staging);
    const bool ticked = std::find(all.begin(), all.end(), "tick 0,29,0 column in 5") != all.end();
    EXPECT_EQ(ticked, c.ticked) << c.fresh.properties.begin()->second << " over " << c.support;
    // The fluid tick for the column below is expected in each row, with or without the column
    // tick.
    EXPECT_NE(std::find(all.begin(), all.end(), "fluid 0,29,0 source8"), all.end());
  }
}

TEST(UpdateBubbleColumn, RefusesWhatItCannotStageWithTheBlockInItsMessage) {
  struct Case {
    std::string name;
    std::function<void(testing::WorldFixture&)> build;
    IVec3 position;
    BlockState fresh;
    std::string error;
  };
  // Puts a push-up column at x 0 and the block under test directly east of it. The stone floor
  // surrounds both, so the other horizontal neighbours are accepted and the result depends on that
  // one block.
  const auto pit = [](const BlockState& side) {
    return [side](testing::WorldFixture& f) {
      f.set({0, 30, 0}, kPushUp);
      f.set({1, 30, 0}, side);
    };
  };
  // Plain stone beside the column is the accepted case, and the same stone with an extra property
  // is refused, so a match takes the whole state and not just the name. In the "stone replaced"
  // row the position is x 1, which makes the stone the target instead of a neighbour.
  const std::vector<Case> cases = {
      {"dirt beside", pit(block("voxelmoor:dirt")), {0, 30, 0}, kWater0, "unsupported bubble neighbor voxelmoor:dirt"},
      {"stone beside", pit(block("voxelmoor:stone")), {0, 30, 0}, kWater0, "continue"},
      {"stone with a property",
       pit(block("voxelmoor:stone", {{"x", "1"}})),
       {0, 30, 0},
       kWater0,
       "unsupported bubble neighbor voxelmoor:stone"},
      {"broken column beside",
       pit(block("voxelmoor:bubble_column")),
       {0, 30, 0},
       kWater0,
       "unsupported bubble column state"},
      {"water of two properties beside",
       pit(block("voxelmoor:water", {{"level", "0"}, {"x", "1"}})),
       {0, 30, 0},
       kWater0,
       "unsupported water state"},
      {"stone replaced",
       pit(block("voxelmoor:stone")),
       {1, 30, 0},
       kWater0,
       "unsupported bubble replacement voxelmoor:stone"},
      {"column without drag as the new state",
       pit(block("voxelmoor:stone")),
       {0, 30, 0},
       block("voxelmoor:bubble_column"),
       "unsupported bubble column state"},
      {"a column beside an absent chunk",
       [](testing::WorldFixture& f) {
         // x 31 is the last block of chunk 1 (16 to 31), so the east neighbour at x 32 belongs to
         // chunk 2, which this world does not have.
         f.set({31, 40, 0}, kPushUp);
       },
       {31, 40, 0},
       kWater0,
       "bubble neighbor is unavailable"},
  };
  for (const Case& c : cases) {
    ColumnWorld w(c.build);
    BubbleStaging staging = w.staging();
    EXPECT_EQ(outcome(bubble_columns::update_bubble_column(staging, c.position, c.fresh)), c.error) << c.name;
  }

  ColumnWorld w({});
  BubbleStaging staging = w.staging();
  // The state is staged by hand because the world has no block at y 64. The read then succeeds and
  // the height check gives the refusal.
  staging.staged[{0, 64, 0}] = kWater0;  // the top of the build height is 64
  EXPECT_EQ(outcome(bubble_columns::update_bubble_column(staging, {0, 64, 0}, kPushUp)),
            "bubble update outside build height");
  // The lowest 32-bit y has no position below it. The height check must answer first, and the
  // expected message shows that it does.
  staging.staged[{0, std::numeric_limits<std::int32_t>::min(), 0}] = kWater0;
  EXPECT_EQ(
      outcome(bubble_columns::update_bubble_column(staging, {0, std::numeric_limits<std::int32_t>::min(), 0}, kPushUp)),
      "bubble update outside build height");
}

TEST(UpdateBubbleColumn, RefusesOverflowingPositionsAndStatesOutsideTheRegistry) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  {
    // The staged water is read, but the origin pushes the block past the coordinate range.
    ColumnWorld w({});
    // With origin x 1 the target's own block position would be 2147483647 + 1, so the update fails
    // on the block itself and not on a neighbour.
    w.fx.game().world.origin = {1, 0, 0};
    BubbleStaging staging = w.staging();
    staging.staged[{kMax, 30, 0}] = kWater0;
    EXPECT_EQ(outcome(bubble_columns::update_bubble_column(staging, {kMax, 30, 0}, kPushUp)),
              "bubble block position overflow");
  }
  {
    // West of the block is staged stone; east lies past the coordinate range.
    ColumnWorld w({});
    BubbleStaging staging = w.staging();
    staging.staged[{kMax, 30, 0}] = kWater0;
    // The origin is left alone here, so the target fits. Staged stone answers the west read, and
    // the step east to 2147483647 + 1 is the first one to fail.
    staging.staged[{kMax - 1, 30, 0}] = block("voxelmoor:stone");
    EXPECT_EQ(outcome(bubble_columns::update_bubble_column(staging, {kMax, 30, 0}, kPushUp)),
              "bubble neighbor position overflow");
  }
  {
    ColumnWorld w([](testing::WorldFixture& f) {
      f.set({0, 30, 0}, kPushUp);
      // Writes a raw state number straight into section 1, which holds y 16 to 31, past the checks
      // of a normal set. The number has no entry in the registry, so the block cannot be read
      // either as a neighbour or as the target.
      f.section({0, 0}, 1).states.make_mut()[Section::block_index(1, 30, 0)] = 1'000'000;
    });
    BubbleStaging staging = w.staging();
    EXPECT_EQ(outcome(bubble_columns::update_bubble_column(staging, {0, 30, 0}, kWater0)),
              "bubble block state is unavailable");
    EXPECT_EQ(outcome(bubble_columns::update_bubble_column(staging, {1, 30, 0}, kWater0)),
              "bubble block state is unavailable");
  }
  {
    // Room for the block but not for the ticks that follow it.
    ColumnWorld w([](testing::WorldFixture& f) {
      f.set({0, 30, 0}, kPushUp);
      f.set({0, 31, 0}, kWater0);
    });
    BubbleStaging staging = w.staging();
    // One free place remains. The block change takes it and the first tick after it finds the list
    // full, so the update ends in an error.
    staging.changes.resize(kBubbleStagingLimit - 1);
    EXPECT_EQ(outcome(bubble_columns::update_bubble_column(staging, {0, 30, 0}, kWater0)),
              "bubble update exceeds staging limit");
  }
}

TEST(BubbleStaging, TheListHoldsAtMost65536Changes) {
  ColumnWorld w([](testing::WorldFixture& f) { f.set({0, 30, 0}, kPushUp); });
  BubbleStaging staging = w.staging();
  // 65535 entries are in place, so the first push brings the list to exactly 65536 and the second
  // is refused without growing it.
  staging.changes.resize(kBubbleStagingLimit - 1);
  EXPECT_TRUE(staging.push(BubbleChange{}));
  EXPECT_EQ(staging.push(BubbleChange{}).error().to_string(), "bubble update exceeds staging limit");
  EXPECT_EQ(staging.changes.size(), 65536u);
  // A full list also stops an update at its first change, with the same message as a direct push.
  EXPECT_EQ(outcome(bubble_columns::update_bubble_column(staging, {0, 30, 0}, kWater0)),
            "bubble update exceeds staging limit");
  // The support is the block one below, and the lowest 32-bit y has none.
  EXPECT_EQ(staging.support_state({0, std::numeric_limits<std::int32_t>::min(), 0}).error().to_string(),
            "bubble support position overflow");
}

TEST(ScheduleBubbleColumnTick, OneQueuedTickPerPositionAndKindDueOneLaterInsideATick) {
  BlockGameFixture fx;
  LoadedGame& game = fx.game();
  const auto& queue = game.scheduled.queues.water_column.queue;
  const std::int64_t before = game.scheduled.queues.next_sub_tick;
  schedule_bubble_column_tick(TickSchedule(game), {1, 40, 1}, ColumnTickBlock::Water, 20);
  schedule_bubble_column_tick(TickSchedule(game), {1, 40, 1}, ColumnTickBlock::Water, 3);
  schedule_bubble_column_tick(TickSchedule(game), {1, 40, 1}, ColumnTickBlock::BubbleColumn, 5);
  // Three requests spend three numbers although two entries remain. The second water request is a
  // repeat, and the column request at the same position is kept because its kind differs.
  EXPECT_EQ(game.scheduled.queues.next_sub_tick, before + 3);
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue.begin()->first.due, 5);  // the column tick; the water tick keeps its first delay
  EXPECT_EQ(std::next(queue.begin())->first.due, 20);

  // Inside a tick the due time counts from one later: 0 + 20 + 1 = 21. That is the largest due in
  // the queue, so the entry sorts last.
  game.driver.in_tick = 1;
  schedule_bubble_column_tick(TickSchedule(game), {2, 40, 1}, ColumnTickBlock::Water, 20);
  game.driver.in_tick = 0;
  ASSERT_EQ(queue.size(), 3u);
  EXPECT_EQ(std::prev(queue.end())->first.due, 21);
}

// The cascade's own-block step and its neighbour pass, through the game's bubble column rules.
TEST(BubbleColumnCascade, ANewWaterSourceOnAColumnSourceGetsAWaterTick) {
  struct Case {
    BlockState placed;
    std::string support;
    bool tags;
    bool ticked;
  };
  // The first two rows cover both kinds of source support. Each later row takes away one
  // condition: a support that is a source, the tag table, source water, or water at all.
  const std::vector<Case> cases = {
      {kWater0, "voxelmoor:soul_sand", true, true},
      {kWater0, "voxelmoor:magma_block", true, true},
      {kWater0, "voxelmoor:stone", true, false},
      {kWater0, "voxelmoor:soul_sand", false, false},
      {kWater1, "voxelmoor:soul_sand", true, false},
      {block("voxelmoor:lava", {{"level", "0"}}), "voxelmoor:soul_sand", true, false},
  };
  for (const Case& c : cases) {
    BlockGameFixture fx(
        [&](testing::WorldFixture& f) {
          // y 31 is the top layer of the stone floor, so the support replaces a floor block and
          // the liquid is placed in the open at y 32.
          f.set({0, 31, 0}, c.support);
        },
        c.tags ? column_data() : testing::BlockGameData::standard());
    ASSERT_TRUE(fx.set({0, 32, 0}, c.placed));
    // A ticked case expects exactly one entry, at the placed block and with the water delay of 20.
    const std::vector<std::pair<IVec3, std::int32_t>> expected =
        c.ticked ? std::vector<std::pair<IVec3, std::int32_t>>{{{0, 32, 0}, 20}}
                 : std::vector<std::pair<IVec3, std::int32_t>>{};
    EXPECT_EQ(fx.fluids().bubble_column_ticks, expected) << c.support << " " << c.placed.name;
  }
}

TEST(BubbleColumnCascade, AColumnAboveAChangedSupportIsTickedAndItsWaterWoken) {
  BlockGameFixture fx(
      [](testing::WorldFixture& f) {
        f.set({0, 30, 0}, "voxelmoor:soul_sand");
        f.set({0, 31, 0}, kPushUp);
        // A second column stands directly beside the first on its own soul sand. It shows that a
        // lost support does not spread sideways.
        f.set({1, 31, 0}, kPushUp);
        f.set({1, 30, 0}, "voxelmoor:soul_sand");
      },
      column_data());
  ASSERT_TRUE(fx.set({0, 30, 0}, "voxelmoor:stone"));
  // Only the column above the change reacts; its neighbour still stands on soul sand.
  const std::vector<std::pair<IVec3, std::int32_t>> columns = {{{0, 31, 0}, 5}};
  EXPECT_EQ(fx.fluids().bubble_column_ticks, columns);
  // The column's water is woken once, and its fluid delay of 5 is separate from the column tick's
  // delay, which is also 5.
  ASSERT_EQ(fx.fluids().fluid_ticks.size(), 1u);
  EXPECT_EQ(fx.fluids().fluid_ticks[0].position, (IVec3{0, 31, 0}));
  EXPECT_EQ(fx.fluids().fluid_ticks[0].delay, 5);
}

// A water source set in a one-wide shaft over soul sand becomes a column all the way up once its
// water tick, 20 ticks later, has run.
TEST(BubbleColumnsEndToEnd, AWaterShaftOverSoulSandTurnsIntoAColumn) {
  BlockGameFixture fx(
      [](testing::WorldFixture& f) {
        // The fixture's water at y 29 and 30 leaves a stone gap at y 28. Placing water there joins
        // the shaft to the soul sand, and that one change starts everything that follows.
        f.set({0, 27, 0}, "voxelmoor:soul_sand");
        f.fill({0, 29, 0}, {0, 30, 0}, kWater0);
      },
      column_data());
  LoadedGame& game = fx.game();
  ASSERT_TRUE(fx.set({0, 28, 0}, kWater0));
  // The water tick is due at 20. After 19 single-tick frames the placed block must still be plain
  // water, and the next frame turns it.
  for (int tick = 1; tick <= 19; ++tick) game.advance_frame({0, kTickNanos});
  EXPECT_EQ(fx.state_at({0, 28, 0}), kWater0);
  game.advance_frame({0, kTickNanos});
  // One tick converts the whole shaft at once, from y 28 up to 30. The stone at y 31 ends it and
  // stays as it was.
  for (const std::int32_t y : {28, 29, 30}) EXPECT_EQ(fx.state_at({0, y, 0}), kPushUp) << y;
  EXPECT_EQ(fx.state_at({0, 31, 0}), block("voxelmoor:stone"));
}

}  // namespace
}  // namespace loam
