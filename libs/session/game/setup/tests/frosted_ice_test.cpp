/*
 * Checks how frosted ice ages, melts and reschedules itself, and when it refuses to decide. Most
 * tests run on a staging object, which reads the game and collects changes in a list without
 * applying them; the list is turned into text and compared in order. Expected delays come from a
 * copy of the tick's random, which has to make the same draws in the same order. The last test
 * goes through a real game tick, where the changes do reach the world.
 */
#include "session/blocks/growth/frosted_ice.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "session/game/setup/world_opening.h"
#include "session/game/state/game_reads.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/restore.h"
#include "session/game/state/tests/game_test_support.h"
#include "session/game/world/block_tick_scheduling.h"
#include "session/game/world/tick_scheduling.h"
#include "testing/block_game_fixture.h"
#include "testing/breaking_state.h"

namespace loam {
namespace {

using testing::block;
using testing::BlockGameFixture;
using Type = FrostedIceEntry::Type;

BlockState ice(int age) { return block("voxelmoor:frosted_ice", {{"age", std::to_string(age)}}); }

BubbleColumnTags frosted_ice_standard_tags() {
  BubbleColumnTags tags;
  tags.push_up = {"voxelmoor:soul_sand"};
  tags.drag_down = {"voxelmoor:magma_block"};
  tags.can_occupy = {"voxelmoor:water"};
  return tags;
}

std::string frosted_ice_text(const IVec3& p) { return fmt::format("{},{},{}", p.x, p.y, p.z); }

// One line of text for each change, so a failed comparison can be read. The meaning of value
// depends on the type: the new age for SetAge, air instead of water for Melt, and a water reaction
// instead of a plain one for NeighbourReaction.
std::string frosted_ice_describe(const IceChange& c) {
  switch (static_cast<Type>(c.type)) {
    case Type::SetAge: return fmt::format("age {} {}", frosted_ice_text(c.position), int{c.value});
    case Type::Melt: return fmt::format("melt {} {}", frosted_ice_text(c.position), c.value != 0 ? "air" : "water");
    case Type::FrostedIceTick: return fmt::format("ice tick {} in {}", frosted_ice_text(c.position), c.delay);
    case Type::WaterTick: return fmt::format("water tick {}", frosted_ice_text(c.position));
    case Type::NeighbourReaction:
      return fmt::format("neighbours {} {}", frosted_ice_text(c.position), c.value != 0 ? "water" : "plain");
    case Type::WaterColumnTick: return fmt::format("column tick {} in {}", frosted_ice_text(c.position), c.delay);
  }
  return "?";
}

// The first seed from 1 on whose first draw of three is zero (or not).
Lcg48Random random_whose_first_draw_is_zero(bool zero) {
  for (std::uint64_t seed = 1;; ++seed) {
    Lcg48Random r(seed);
    // The draw is tried on a copy, so the returned random has not moved and the tick makes that
    // first draw itself.
    Lcg48Random probe = r;
    if ((probe.next_int(3) == 0) == zero) return r;
  }
}

// Stone to y 31 and air above, no sky light in this dimension, water that stays water, the column tags
// unless told otherwise.
struct IceWorld {
  explicit IceWorld(const std::function<void(testing::WorldFixture&)>& build, bool column_tags = true)
      : fx(build, testing::BlockGameData::with_tables([column_tags](WorldTables& t) {
             if (column_tags) t.bubble_column_tags = Shared<BubbleColumnTags>::make(frosted_ice_standard_tags());
           })) {
    // With no sky light in the dimension, the light check answers with the block light alone.
    EXPECT_TRUE(restore::configure_sky_light(game().driver, game().setup, game().opening_rules, game().changes, false));
    restore::set_water_evaporation_environment(game().setup,
                                               Shared<BooleanAttribute>::make(BooleanAttribute{false, {}}));
  }
  LoadedGame& game() { return fx.game(); }

  // The staged list of one tick, or the tick's error as its only line.
  std::vector<std::string> tick(const IVec3& p, std::uint8_t age, Lcg48Random random) {
    IceStaging staging(ice_reads(game()), age);
    const Result<void> r = frosted_ice::frosted_ice_tick(staging, p, age, random);
    if (!r) return {r.error().to_string()};
    std::vector<std::string> out;
    for (const IceChange& c : staging.changes) out.push_back(frosted_ice_describe(c));
    return out;
  }
  BlockGameFixture fx;
};

// The first block above the stone, so the ice rests on stone unless a test puts something else
// there.
const IVec3 kP{0, 32, 0};

TEST(FrostedIceTick, AgesUnderJustEnoughBlockLightAndOnlyReschedulesBelowIt) {
  // Ice of age 2 needs a light of 11 - 2 = 9: the first value is just enough and the second one
  // short.
  for (const std::uint8_t light : {9, 8}) {
    IceWorld w([&](testing::WorldFixture& f) {
      f.set(kP, ice(2));
      f.set_block_light(kP, light);
    });
    const Lcg48Random random = random_whose_first_draw_is_zero(false);
    // A second copy repeats the tick's draws to work out the delays. The draw of three comes
    // first, then the longer delay if the ice ages, then the shorter one; another order would give
    // other numbers.
    Lcg48Random m = random;
    m.next_int(3);
    std::vector<std::string> expected;
    if (light == 9) {  // 11 - 2
      // Ageing stages its own tick after 60 to 120, and the one after 20 to 40 follows in both
      // cases.
      expected = {"age 0,32,0 3", fmt::format("ice tick 0,32,0 in {}", 60 + m.next_int(61)), "neighbours 0,32,0 plain"};
    }
    expected.push_back(fmt::format("ice tick 0,32,0 in {}", 20 + m.next_int(21)));
    EXPECT_EQ(w.tick(kP, 2, random), expected) << int{light};
  }
}

// West of x -16 lies no chunk, so a read there fails the tick: it shows which neighbours are read.
TEST(FrostedIceTick, NeighbourCountStopsAtFourAndIsSkippedOnAZeroDraw) {
  const IVec3 p{-16, 32, 0};
  struct Case {
    bool crowded;
    bool zero_draw;
    bool fails;
  };
  // The first case has ice below, above, north and south, so the count reaches four before it gets
  // to the west. In the second a zero draw skips the count. Only the third has to read x -17, in
  // the chunk that is not there.
  for (const Case c : {Case{true, false, false}, Case{false, true, false}, Case{false, false, true}}) {
    IceWorld w([&](testing::WorldFixture& f) {
      f.set(p, ice(0));
      if (c.crowded) {
        for (const IVec3 n : {IVec3{-16, 31, 0}, IVec3{-16, 33, 0}, IVec3{-16, 32, -1}, IVec3{-16, 32, 1}})
          f.set(n, ice(0));
      }
    });
    const Lcg48Random random = random_whose_first_draw_is_zero(c.zero_draw);
    Lcg48Random m = random;
    m.next_int(3);
    const std::vector<std::string> expected =
        c.fails ? std::vector<std::string>{"ice neighbor is unavailable"}
                : std::vector<std::string>{fmt::format("ice tick -16,32,0 in {}", 20 + m.next_int(21))};
    EXPECT_EQ(w.tick(p, 0, random), expected) << c.crowded << c.zero_draw;
  }
}

TEST(FrostedIceTick, OldIceMeltsIntoWaterOrEvaporatesIntoAir) {
  for (const bool evaporates : {true, false}) {
    // Evaporating ice never looks at what it stands on, so it needs no column tags.
    IceWorld w(
        [&](testing::WorldFixture& f) {
          // Soul sand is tagged as pushing up, so water left above it gets a column tick after 20.
          f.set({0, 31, 0}, "voxelmoor:soul_sand");
          f.set(kP, ice(3));
          // Age 3 needs 11 - 3 = 8, so this is just enough to melt.
          f.set_block_light(kP, 8);
        },
        !evaporates);
    restore::set_water_evaporation_environment(w.game().setup,
                                               Shared<BooleanAttribute>::make(BooleanAttribute{evaporates, {}}));
    const std::vector<std::string> expected =
        evaporates
            ? std::vector<std::string>{"melt 0,32,0 air", "neighbours 0,32,0 plain"}
            : std::vector<std::string>{"melt 0,32,0 water", "column tick 0,32,0 in 20", "neighbours 0,32,0 water"};
    EXPECT_EQ(w.tick(kP, 3, random_whose_first_draw_is_zero(false)), expected) << evaporates;
  }
}

TEST(FrostedIceTick, MeltingTakesWeaklyHeldIceWithItDepthFirst) {
  // P, then Q and R in a row east of it: each holds on to one other block of ice only.
  IceWorld w([&](testing::WorldFixture& f) {
    f.set(kP, ice(3));
    f.set({1, 32, 0}, ice(1));
    f.set({2, 32, 0}, ice(1));
    f.set_block_light(kP, 8);
  });
  // P melts and Q, left with only R beside it, melts inside P's step; R then melts inside Q's.
  // Each finds the block before it already turned to water and stages a water tick for it. The
  // neighbour reactions come after the nested melts, so they appear from R back to P.
  const std::vector<std::string> expected = {
      "melt 0,32,0 water", "melt 1,32,0 water",       "water tick 0,32,0",       "melt 2,32,0 water",
      "water tick 1,32,0", "neighbours 2,32,0 water", "neighbours 1,32,0 water", "neighbours 0,32,0 water",
  };
  EXPECT_EQ(w.tick(kP, 3, random_whose_first_draw_is_zero(true)), expected);
}

TEST(FrostedIceTick, IceHeldByTwoOthersStaysAndAgesInstead) {
  IceWorld w([&](testing::WorldFixture& f) {
    // With P melted, the block at x 1 still touches ice at x 2 and at z 1. Two are enough to hold
    // it, so it goes from age 1 to 2 and the melting stops there.
    f.set(kP, ice(3));
    f.set({1, 32, 0}, ice(1));
    f.set({2, 32, 0}, ice(0));
    f.set({1, 32, 1}, ice(0));
    f.set_block_light(kP, 8);
  });
  const Lcg48Random random = random_whose_first_draw_is_zero(true);
  Lcg48Random m = random;
  m.next_int(3);
  // P melts without drawing a delay, so after its draw of three the next two draws belong to the
  // neighbour.
  const int longer = 60 + m.next_int(61);
  const int shorter = 20 + m.next_int(21);
  const std::vector<std::string> expected = {
      "melt 0,32,0 water",
      "neighbours 0,32,0 water",
      "age 1,32,0 2",
      fmt::format("ice tick 1,32,0 in {}", longer),
      "neighbours 1,32,0 plain",
      fmt::format("ice tick 1,32,0 in {}", shorter),
  };
  EXPECT_EQ(w.tick(kP, 3, random), expected);
}

TEST(IceLightCheck, GivesTheBlockLightUnlessTheSkyWouldDecide) {
  struct Case {
    std::string name;
    std::optional<bool> sky_flag;
    bool end;
    std::uint8_t block_light;
    std::uint8_t sky_light;
    std::uint8_t age;
    std::string answer;
  };
  // The ice acts from a light of 11 - age, so sky light up to 10 - age can never decide and block
  // light is the answer. Above that the check refuses, since the sky's share changes with time and
  // weather, unless block light is enough alone. At age 2 the limit is 8, so a sky light of 9 is
  // already too much.
  const std::vector<Case> cases = {
      {"sky above 10 - age", true, false, 5, 15, 0, "ice brightness depends on time and weather"},
      {"sky at 10 - age", true, false, 5, 10, 0, "5"},
      {"sky above 10 - age at age 2", true, false, 5, 9, 2, "ice brightness depends on time and weather"},
      {"block light above 10 - age", true, false, 11, 15, 0, "11"},
      {"unknown sky flag", std::nullopt, false, 5, 15, 0, "ice brightness depends on time and weather"},
      {"no sky in the dimension", false, false, 5, 15, 0, "5"},
      {"the end", true, true, 5, 15, 0, "5"},
  };
  for (const Case& c : cases) {
    IceWorld w([&](testing::WorldFixture& f) {
      if (c.end) f.world().dimension = "voxelmoor:the_end";
      f.set_block_light(kP, c.block_light);
      f.set_sky_light(kP, c.sky_light);
    });
    // Replaces the setting without sky that the fixture made; a missing flag stands for a
    // dimension whose sky light was not configured.
    w.game().opening_rules.sky_light_configured = c.sky_flag.has_value();
    w.game().opening_rules.has_skylight = c.sky_flag.value_or(false);
    const IceStaging staging(ice_reads(w.game()), c.age);
    const Result<std::uint8_t> light = frosted_ice::ice_light_check(staging, kP);
    EXPECT_EQ(light ? std::to_string(*light) : light.error().to_string(), c.answer) << c.name;
  }
}

TEST(IceLightCheck, RefusesWhileLightWorkIsPendingOrTheLightIsMissing) {
  IceWorld w({});
  LoadedGame& game = w.game();
  const IceStaging staging(ice_reads(game), 0);
  // A place without stored light is an error and not darkness. The largest possible x must give
  // the same answer.
  EXPECT_EQ(frosted_ice::ice_light_check(staging, {0, 100, 0}).error().to_string(), "ice block light is unavailable");
  EXPECT_EQ(
      frosted_ice::ice_light_check(staging, {std::numeric_limits<std::int32_t>::max(), 32, 0}).error().to_string(),
      "ice block light is unavailable");

  // The staging was made before this entry, so the check reads the live game and not a copy taken
  // earlier. An empty entry is enough to make it refuse.
  game.changes.pending_block_light[kP] = {};
  EXPECT_EQ(frosted_ice::ice_light_check(staging, kP).error().to_string(), "ice lighting updates are incomplete");
  // Cleared so that the next refusal can come from the sky light work alone.
  game.changes.pending_block_light.clear();
  testing::leave_sky_light_work(game);
  EXPECT_EQ(frosted_ice::ice_light_check(staging, kP).error().to_string(), "ice lighting updates are incomplete");
}

TEST(IceStaging, NeighboursMustBeBlocksWhoseReactionsItKnows) {
  struct Case {
    BlockState neighbour;
    std::string answer;
  };
  // The name alone is not enough: dirt with a property it should not have is refused, and so is
  // water with an extra one. For ice, an age of 4 and a missing age are different errors.
  const std::vector<Case> cases = {
      {block("voxelmoor:dirt"), "ok"},
      {block("voxelmoor:oak_log", {{"axis", "y"}}), "unsupported ice neighbor notification"},
      {block("voxelmoor:dirt", {{"snowy", "false"}}), "unsupported ice neighbor notification"},
      {block("voxelmoor:water", {{"level", "3"}}), "ok"},
      {block("voxelmoor:water", {{"level", "0"}, {"x", "1"}}), "unsupported water state beside ice"},
      {ice(2), "ok"},
      {block("voxelmoor:frosted_ice", {{"age", "4"}}), "invalid frosted ice age"},
      {block("voxelmoor:frosted_ice"), "unsupported frosted ice state"},
  };
  for (const Case& c : cases) {
    IceWorld w([&](testing::WorldFixture& f) {
      f.set(kP, ice(1));
      f.set({0, 32, 1}, c.neighbour);
    });
    const IceStaging staging(ice_reads(w.game()), 1);
    const Result<void> r = staging.check_neighbours(kP);
    EXPECT_EQ(r ? std::string("ok") : r.error().to_string(), c.answer) << c.neighbour.name;
  }
  // A neighbour this tick has staged is taken as staged.
  IceWorld w([](testing::WorldFixture& f) { f.set({0, 32, 1}, block("voxelmoor:oak_log", {{"axis", "y"}})); });
  IceStaging staging(ice_reads(w.game()), 1);
  // The same log was refused above. It passes now because a position in the overlay is taken from
  // there and not from the world.
  staging.overlay[{0, 32, 1}] = {};
  EXPECT_TRUE(staging.check_neighbours(kP));
}

TEST(IceStaging, HoldsAtMost4096ChangesAndNeedsTheEvaporationRule) {
  IceWorld w([](testing::WorldFixture& f) { f.set(kP, ice(3)); });
  IceStaging staging(ice_reads(w.game()), 3);
  // The limit itself is allowed: 4096 pushes succeed and the next one fails.
  for (int i = 0; i < 4096; ++i) ASSERT_TRUE(staging.push(IceChange{}));
  EXPECT_EQ(staging.push(IceChange{}).error().to_string(), "ice cascade exceeds staging limit");

  // Without the rule the staging cannot choose between water and air, so melting has to fail
  // instead of picking one.
  w.game().setup.water_evaporation.reset();
  IceStaging fresh(ice_reads(w.game()), 3);
  EXPECT_EQ(frosted_ice::melt_ice_or_evaporate(fresh, kP).error().to_string(),
            "water evaporation or its clock is unavailable");
  IceWorld untagged([](testing::WorldFixture& f) { f.set(kP, ice(3)); }, false);
  IceStaging without_tags(ice_reads(untagged.game()), 3);
  EXPECT_EQ(without_tags.support_is_column_source(kP).error().to_string(), "bubble-column tags are unavailable");
}

TEST(FrostedIceEndToEnd, BrightOldIceMeltsThroughTheTickAndItsWaterFlows) {
  IceWorld w([](testing::WorldFixture& f) {
    f.set(kP, ice(3));
    f.set_block_light(kP, 15);
  });
  LoadedGame& game = w.game();
  // Due after one tick, which is all the frame below holds. The game's own random is used here,
  // but the draw does not matter: the ice has no ice beside it and a light of 15 is well over the
  // 8 it needs, so it melts either way.
  schedule_frosted_ice_tick(TickSchedule(game), kP, 1);
  game.advance_frame({0, kTickNanos});
  EXPECT_EQ(w.fx.state_at(kP), block("voxelmoor:water", {{"level", "0"}}));
  const auto& fluid_queue = game.scheduled.queues.fluid.queue;
  ASSERT_FALSE(fluid_queue.empty());
  // The new water is itself queued for a fluid tick, which is what lets it flow.
  EXPECT_EQ(fluid_queue.begin()->second.position, kP);
}

}  // namespace
}  // namespace loam
