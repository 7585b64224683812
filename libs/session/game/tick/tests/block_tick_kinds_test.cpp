/*
 * Runs single block ticks of several kinds in small built worlds and checks the outcome together
 * with the blocks, queues and chunk marks left behind. Each test places its blocks through a
 * KindWorld, which builds the game and sends a tick to the runner directly, without queueing it
 * first. Many cases differ in one condition, such as a tag that is absent or a neighbour outside
 * the held chunks, to separate ticks that finish from ticks that must wait.
 */
#include "session/game/tick/block_tick_kinds.h"

#include <gtest/gtest.h>

#include "session/game/tick/block_tick_runner.h"
#include "session/game/tick/tests/world_tick_support.h"
#include "session/game/world/block_rule_calls.h"
#include "testing/block_game_fixture.h"

namespace loam {
namespace {

using testing::block;
using testing::name_at;
using testing::queue_block_tick;

// A built world and the game made from it. `fixture` must stay declared before `game`, because
// members are initialised in that order and `make` fills the fixture while `game` is being
// initialised.
struct KindWorld {
  testing::WorldFixture fixture;
  LoadedGame game;

  explicit KindWorld(const std::function<void(testing::WorldFixture&)>& build, std::int32_t chunks = 2,
                     WorldTables tables = {})
      : fixture(testing::small_world(chunks)), game(make(build, std::move(tables))) {
    // Set by hand, as these tests call the runner outside a full game tick.
    game.driver.in_tick = 1;
  }
  // Lets a test pass tables without naming the chunk count, which stays at 2.
  KindWorld(const std::function<void(testing::WorldFixture&)>& build, WorldTables tables)
      : KindWorld(build, 2, std::move(tables)) {}
  // Runs while `game` is not yet constructed, so it may touch the fixture but not the game.
  LoadedGame make(const std::function<void(testing::WorldFixture&)>& build, WorldTables tables) {
    build(fixture);
    return testing::game_over(fixture, std::move(tables));
  }
  // Each call gets a new context and a default key; whatever carries over between two calls lives
  // in `game`.
  TickOutcome run(BlockTickKind kind, const BlockTickPayload& payload) {
    DueTickContext context(game);
    return block_tick_runner::run_due_tick(context, DueTick{TickKey{}, kind, payload});
  }
};

// Puts all the ids under one tag with a test id, so callers differ only in the members.
Shared<BlockTagSet> tag_of(std::initializer_list<const char*> ids) {
  BlockTagSet set;
  IdTextSet& members = set.tags[*ResourceId::parse("voxelmoor:test")];
  for (const char* id : ids) members.insert(id);
  return Shared<BlockTagSet>::make(std::move(set));
}

// Oak logs support leaves.
WorldTables log_support() {
  WorldTables tables;
  tables.leaf_support_tag = tag_of({"voxelmoor:oak_log"});
  return tables;
}

// The tests compare whole states with this one, so a tick that altered `persistent` or
// `waterlogged` along with the distance would fail them.
BlockState block_tick_kinds_leaves(int distance, bool persistent = false) {
  return block("voxelmoor:oak_leaves", {{"distance", std::to_string(distance)},
                                        {"persistent", persistent ? "true" : "false"},
                                        {"waterlogged", "false"}});
}

TEST(FallingBlockTicks, OutcomesByBlockAndSurroundings) {
  struct Case {
    const char* name;
    std::function<void(testing::WorldFixture&)> build;
    IVec3 at;
    std::uint8_t variant;
    TickOutcome outcome;
    bool spawns;
  };
  const Case cases[] = {
      {"sand became stone",
       [](auto& f) {
         // A tick whose block has been replaced is used up and spawns nothing.
         f.set({3, 5, 3}, "voxelmoor:stone");
       },
       {3, 5, 3},
       0,
       TickOutcome::Consumed,
       false},
      {"gravel over air at the lowest y",
       [](auto& f) {
         // Nothing lies below y 0, yet the gravel is expected to fall.
         f.set({3, 0, 3}, "voxelmoor:gravel");
       },
       {3, 0, 3},
       2,
       TickOutcome::Consumed,
       true},
      {"gravel on stone",
       [](auto& f) {
         f.set({3, 5, 3}, "voxelmoor:gravel").set({3, 4, 3}, "voxelmoor:stone");
       },
       {3, 5, 3},
       2,
       TickOutcome::Consumed,
       false},
      {"gravel at x 15 beside a missing chunk",
       [](auto& f) {
         // World x 31 is x 15 within chunk 1 (31 = 16 + 15). The two chunks end there, so the tick
         // must wait for the eastern neighbour.
         f.set({31, 5, 3}, "voxelmoor:gravel");
       },
       {31, 5, 3},
       2,
       TickOutcome::Deferred,
       false},
      {"gravel at x 15 beside a full chunk",
       [](auto& f) {
         // Also x 15 within its chunk, but x 16 belongs to chunk 1, which is held, so the gravel
         // falls.
         f.set({15, 5, 3}, "voxelmoor:gravel");
       },
       {15, 5, 3},
       2,
       TickOutcome::Consumed,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KindWorld w(c.build);
    EXPECT_EQ(w.run(BlockTickKind::FallingBlock, {c.at, c.variant, {}}), c.outcome);
    // An assertion that ends the test, since the checks below read element 0.
    ASSERT_EQ(w.game.falling.blocks.size(), c.spawns ? 1u : 0u);
    if (c.spawns) {
      EXPECT_EQ(name_at(w.game, c.at), "voxelmoor:air");
      // The falling block is centred in x and z but keeps the block's y: from {3, 0, 3} it starts
      // at (3.5, 0, 3.5).
      EXPECT_EQ(w.game.falling.blocks[0].position, (std::array<double, 3>{c.at.x + 0.5, double(c.at.y), c.at.z + 0.5}));
      EXPECT_EQ(static_cast<int>(w.game.falling.blocks[0].kind), c.variant);
    }
  }
}

BlockState pressed_button(const char* name) {
  return block(name, {{"face", "floor"}, {"facing", "north"}, {"powered", "true"}});
}

// The vibration tags under which a sculk sensor hears a deactivation.
WorldTables deactivation_tags() {
  // Names the event that counts as a vibration and the blocks the button test works with.
  VibrationGameEventTags events;
  events.vibrations = {"voxelmoor:block_deactivate"};
  VibrationTags blocks;
  blocks.all_blocks = {"voxelmoor:air", "voxelmoor:stone", "voxelmoor:stone_button", "voxelmoor:sculk_sensor"};
  WorldTables tables;
  tables.vibration_tags = Shared<std::pair<VibrationGameEventTags, VibrationTags>>::make(std::move(events), blocks);
  return tables;
}

// A sculk sensor nearby hears the deactivation.
void listen_for_deactivation(LoadedGame& game, const IVec3& sensor) { testing::add_vibration_sensor(game, sensor); }

TEST(ButtonTicks, AReleaseQueuesItsSoundAndDeactivationOnlyWhenThePowerChanged) {
  constexpr IVec3 kSensor{6, 5, 3};
  KindWorld w(
      [&](auto& f) {
        f.set(kSensor, block("voxelmoor:sculk_sensor",
                             {{"power", "0"}, {"sculk_sensor_phase", "inactive"}, {"waterlogged", "false"}}));
      },
      deactivation_tags());
  listen_for_deactivation(w.game, kSensor);
  // The same payload is used twice: first with no button at the position, where the tick is
  // consumed silently, then with a pressed one.
  const BlockTickPayload payload{{2, 5, 3}, 0, "voxelmoor:stone_button"};
  EXPECT_EQ(w.run(BlockTickKind::Button, payload), TickOutcome::Consumed);
  EXPECT_TRUE(w.game.queues.button_sounds.empty());
  EXPECT_FALSE(testing::heard_vibration(w.game, kSensor));

  // A pressed button there is released.
  w.game.world_mut().set_block_state(2, 5, 3,
                                     intern_block_state(StateTables(w.game), pressed_button("voxelmoor:stone_button")));
  // Distinct values that the sound must pick up: it takes sequence 7 and leaves the serial at 8,
  // and its tick is 12.
  w.game.queues.event_serial = 7;
  w.game.driver.ticks_completed = 12;
  w.run(BlockTickKind::Button, payload);
  ASSERT_EQ(w.game.queues.button_sounds.size(), 1u);
  const ButtonSound& sound = w.game.queues.button_sounds.front();
  EXPECT_EQ(sound.block_id, "voxelmoor:stone_button");
  EXPECT_EQ(sound.tick, 12u);
  EXPECT_EQ(sound.sequence, 7u);
  EXPECT_EQ(sound.position, (IVec3{2, 5, 3}));
  // 0 marks a release.
  EXPECT_EQ(sound.pressed, 0);
  EXPECT_EQ(w.game.queues.event_serial, 8u);
  const std::optional<Vibration>& heard = testing::heard_vibration(w.game, kSensor);
  ASSERT_TRUE(heard);
  EXPECT_EQ(heard->game_event, "voxelmoor:block_deactivate");
  // The vibration starts at the centre of the button's block, so {2, 5, 3} gives (2.5, 5.5, 3.5).
  EXPECT_EQ(heard->pos, (std::array<double, 3>{2.5, 5.5, 3.5}));
  EXPECT_TRUE(w.game.ticks.scheduled_tick_chunks.contains({0, 0}));
}

TEST(FarmlandTicks, TheBlockAboveDecides) {
  struct Case {
    const char* name;
    const char* above;
    bool tag;
    const char* after;
    TickOutcome outcome;
  };
  const Case cases[] = {
      {"maintained crop above", "voxelmoor:wheat", true, "voxelmoor:farmland", TickOutcome::Consumed},
      {"stone above with the tag", "voxelmoor:stone", true, "voxelmoor:dirt", TickOutcome::Consumed},
      {"air above", "voxelmoor:air", true, "voxelmoor:farmland", TickOutcome::Consumed},
      {"stone above without the tag", "voxelmoor:stone", false, "voxelmoor:farmland", TickOutcome::Deferred},
      {"unknown block above", "voxelmoor:mystery", true, "voxelmoor:farmland", TickOutcome::Deferred},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorldTables tables;
    // Without this the tag is absent, which is not the same as a tag with no members.
    if (c.tag) tables.farmland_maintenance_tag = tag_of({"voxelmoor:wheat"});
    KindWorld w(
        [&](auto& f) {
          f.set({4, 5, 4}, block("voxelmoor:farmland", {{"moisture", "0"}})).set({4, 6, 4}, c.above);
        },
        std::move(tables));
    EXPECT_EQ(w.run(BlockTickKind::FarmlandOrPath, {{4, 5, 4}, 1, {}}), c.outcome);
    EXPECT_EQ(name_at(w.game, {4, 5, 4}), c.after);
  }
  // Variant 0 with a dirt path: it turns to dirt although no tag is given and nothing was placed
  // above it.
  KindWorld path([](auto& f) { f.set({4, 5, 4}, "voxelmoor:dirt_path"); });
  EXPECT_EQ(path.run(BlockTickKind::FarmlandOrPath, {{4, 5, 4}, 0, {}}), TickOutcome::Consumed);
  EXPECT_EQ(name_at(path.game, {4, 5, 4}), "voxelmoor:dirt");
}

TEST(RedstoneLampTicks, AnUnanswerablePowerTestKeepsTheLampLitForLater) {
  // 0: nothing powers the lamp; 1: a pressed button beside it does; 2: its eastern neighbour lies in a
  // chunk the world does not hold.
  for (const std::uint8_t power : {0, 1, 2}) {
    SCOPED_TRACE(static_cast<int>(power));
    // x 31 is the last column of the two held chunks, so the neighbour at x 32 cannot be read.
    const IVec3 lamp = power == 2 ? IVec3{31, 5, 4} : IVec3{4, 5, 4};
    KindWorld w([&](auto& f) {
      f.set(lamp, block("voxelmoor:redstone_lamp", {{"lit", "true"}}));
      if (power == 1) f.set({4, 5, 5}, pressed_button("voxelmoor:stone_button"));
    });
    const TickOutcome outcome = w.run(BlockTickKind::RedstoneLamp, {lamp, 0, {}});
    EXPECT_EQ(outcome, power == 2 ? TickOutcome::Deferred : TickOutcome::Consumed);
    // The lamp goes out only when it is known to be unpowered; an unanswered test leaves it lit.
    EXPECT_EQ(testing::state_at(w.game, lamp).properties.at("lit"), power == 0 ? "false" : "true");
    // A powered lamp keeps its state but its tick is finished, so the chunk is marked; a deferred
    // tick leaves no mark. Lamp x 31 falls in chunk 31 / 16 = 1.
    EXPECT_EQ(w.game.ticks.scheduled_tick_chunks.contains({lamp.x / 16, 0}), power != 2);
  }
}

TEST(LeavesTicks, DistanceComesFromTheNeighbours) {
  // Support below ends the visit at 1, before the missing chunk to the east is looked at.
  KindWorld supported(
      [](auto& f) {
        // Starting from 7 shows that the distance is really worked out again; the log at y 4 is
        // directly below.
        f.set({31, 5, 4}, block_tick_kinds_leaves(7)).set({31, 4, 4}, "voxelmoor:oak_log");
      },
      log_support());
  EXPECT_EQ(supported.run(BlockTickKind::Leaves, {{31, 5, 4}, 0, "voxelmoor:oak_leaves"}), TickOutcome::Consumed);
  EXPECT_EQ(testing::state_at(supported.game, {31, 5, 4}), block_tick_kinds_leaves(1));

  // Without support below, the missing eastern chunk makes the tick wait.
  KindWorld waiting([](auto& f) { f.set({31, 5, 4}, block_tick_kinds_leaves(7)); }, log_support());
  EXPECT_EQ(waiting.run(BlockTickKind::Leaves, {{31, 5, 4}, 0, "voxelmoor:oak_leaves"}), TickOutcome::Deferred);

  KindWorld chain(
      [](auto& f) {
        // The neighbouring leaves hold 3, so the result is 3 + 1 = 4 and the stored 2 is replaced:
        // a distance can grow as well as shrink.
        f.set({4, 5, 4}, block_tick_kinds_leaves(2)).set({5, 5, 4}, block_tick_kinds_leaves(3));
      },
      log_support());
  EXPECT_EQ(chain.run(BlockTickKind::Leaves, {{4, 5, 4}, 0, "voxelmoor:oak_leaves"}), TickOutcome::Consumed);
  EXPECT_EQ(testing::state_at(chain.game, {4, 5, 4}), block_tick_kinds_leaves(4));

  // Without the support tag no distance can be told.
  KindWorld untagged([](auto& f) { f.set({4, 5, 4}, block_tick_kinds_leaves(2)); });
  EXPECT_EQ(untagged.run(BlockTickKind::Leaves, {{4, 5, 4}, 0, "voxelmoor:oak_leaves"}), TickOutcome::Deferred);
}

}  // namespace
}  // namespace loam
