/*
 * Exercises the block change pipeline: plan reads the game and describes a change, commit applies
 * that plan, and set_with_updates does both and runs the consequences. An empty plan means there
 * is nothing to do or the change is impossible, and the game is then left as it was. A plan must
 * be committed to the world it was made from, with the same position and state. The tests follow a
 * commit into the records it touches: change log, edits, light, heightmaps, tick queues, sensors
 * and game events.
 */
#include <gtest/gtest.h>

#include "session/game/state/loaded_game.h"
#include "session/game/world/block_rule_calls.h"
#include "testing/block_game_fixture.h"

namespace loam {
namespace {

using testing::block;
using testing::BlockGameFixture;

// Counts the cells of a section that hold any state but the given one. It dereferences states
// directly, so the caller has to assert that the section has them first.
std::size_t count_not(const Section& section, BlockStateId id) {
  std::size_t n = 0;
  for (BlockStateId s : *section.states) n += s != id ? 1 : 0;
  return n;
}

// The fixture already has stone at this position, so plan comes back empty and set_with_updates
// returns false. No revision is counted and no chunk is marked, so a repeated set costs later
// readers nothing.
TEST(BlockPipeline, SameStateGivesAnEmptyPlanAndLeavesTheGameAlone) {
  BlockGameFixture fx;
  LoadedGame& game = fx.game();
  const BlockStateId stone = fx.id("voxelmoor:stone");
  EXPECT_TRUE(pipeline::plan(BlockPlanContext(game).reads(), {0, 10, 0}, stone, true, false).empty());
  EXPECT_FALSE(pipeline::set_with_updates(BlockChangeContext(game).writes(), {0, 10, 0}, stone));
  EXPECT_EQ(game.changes.world_revision, 0u);
  EXPECT_TRUE(game.changes.tick_block_changes.empty());
  EXPECT_TRUE(game.changes.changed_chunks.empty());
}

TEST(BlockPipeline, ImpossibleChangesGiveEmptyPlans) {
  BlockGameFixture fx([](testing::WorldFixture& w) {
    w.set_status({1, 1}, std::string("voxelmoor:features"));
    w.set({5, 40, 5}, block("voxelmoor:white_banner", {{"rotation", "0"}}));
  });
  LoadedGame& game = fx.game();
  const BlockStateId dirt = fx.id("voxelmoor:dirt");
  struct Case {
    const char* what;
    IVec3 position;
    BlockStateId id;
  };
  // Each row fails for one reason. Heights 64 and -1 lie just outside the build range, x 100 is in
  // chunk 6, which the fixture lacks, and (20, 20) falls in chunk (1, 1), whose status was lowered
  // above. The large id names no known state.
  const Case cases[] = {
      {"above the build height", {0, 64, 0}, dirt}, {"below the build height", {0, -1, 0}, dirt},
      {"chunk absent", {100, 10, 0}, dirt},         {"chunk not full", {20, 10, 20}, dirt},
      {"unknown id", {0, 10, 0}, 1'000'000},        {"banner replaced without breaking", {5, 40, 5}, dirt},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(pipeline::plan(BlockPlanContext(game).reads(), c.position, c.id, true, false).empty()) << c.what;
  // The last argument marks the change as a break. With it set, the same banner and the same dirt
  // give a usable plan.
  EXPECT_FALSE(pipeline::plan(BlockPlanContext(game).reads(), {5, 40, 5}, dirt, true, true).empty())
      << "the break may replace a banner";
}

TEST(BlockPipeline, MissingSectionIsCreatedFullOfAirAndSkyLightLearnsTheAir) {
  // Section 3 covers y 48 to 63, so the change at y 50 lands where no section is stored.
  BlockGameFixture fx([](testing::WorldFixture& w) { w.remove_section({0, 0}, 3); });
  LoadedGame& game = fx.game();
  game.changes.sky_light.enabled = true;
  const BlockStateId stone = fx.id("voxelmoor:stone");
  const BlockChange plan = pipeline::plan(BlockPlanContext(game).reads(), {1, 50, 2}, stone, false, false);
  ASSERT_FALSE(plan.empty());
  EXPECT_EQ(plan.had_section, 0u);
  // The plan keeps the two facts apart: no stored old state exists, yet the old id reads as air,
  // so later steps have a state to compare with.
  EXPECT_FALSE(plan.old_state.has_value());
  EXPECT_EQ(plan.old_id, game.blocks.air);
  pipeline::commit(BlockChangeContext(game).writes(), {1, 50, 2}, stone, false, plan);

  const Section& section = *game.world.world->chunks.at({0, 0})->sections.at(3);
  ASSERT_TRUE(section.states.has_value());
  // Exactly one cell differs from air, the stone just placed. The new section was therefore filled
  // with air before the write, not left with unset cells.
  EXPECT_EQ(count_not(section, game.blocks.air), 1u);
  EXPECT_EQ(fx.state_at({1, 50, 2}).name, "voxelmoor:stone");
  ASSERT_EQ(game.changes.sky_light.dirty.size(), 1u);
  // Sky light needs the old state to work out what changed, so it is told air even though the plan
  // had no stored state.
  EXPECT_EQ(game.changes.sky_light.dirty.front().old_state, std::optional(game.blocks.air));
  EXPECT_EQ(game.changes.world_revision, 1u);
}

TEST(BlockPipeline, FrostedIceTicksLaterExceptDuringABatch) {
  BlockGameFixture fx;
  LoadedGame& game = fx.game();
  const BlockStateId ice = fx.id(block("voxelmoor:frosted_ice", {{"age", "0"}}));
  ASSERT_TRUE(pipeline::set_with_updates(BlockChangeContext(game).writes(), {0, 40, 0}, ice));
  // Held by reference, so the size check after the second placement sees the live queue and not a
  // copy.
  const auto& queue = game.scheduled.queues.frosted_ice.queue;
  ASSERT_EQ(queue.size(), 1u);
  const TickClock due = queue.begin()->first.due;
  // The delay is drawn from a range, so the test checks the bounds 60 and 120 instead of one
  // value.
  EXPECT_GE(due, 60);
  EXPECT_LE(due, 120);

  // While the batch flag is set, placing frosted ice still succeeds but queues no tick of its own,
  // so the size stays at 1.
  game.changes.frosted_ice_batch = 1;
  ASSERT_TRUE(pipeline::set_with_updates(BlockChangeContext(game).writes(), {2, 40, 0}, ice));
  EXPECT_EQ(queue.size(), 1u);
}

TEST(BlockPipeline, ReplacedSensorKeepsItsListenerAside) {
  const IVec3 sensor{3, 40, 3};
  BlockGameFixture fx([&](testing::WorldFixture& w) {
    w.set(sensor, block("voxelmoor:sculk_sensor", {{"power", "0"}}));
  });
  LoadedGame& game = fx.game();
  SensorListener listener;
  // The delay of 7 serves as a marker: finding it again after the replacement shows that this very
  // listener was set aside, not a fresh one.
  listener.listener.event_delay = 7;
  game.residency.sculk.sensors[sensor] = listener;
  game.changes.changed_sensor_positions.insert(sensor);

  ASSERT_TRUE(fx.set(sensor, block("voxelmoor:sculk_sensor", {{"power", "3"}})));
  EXPECT_TRUE(game.residency.sculk.sensors.contains(sensor)) << "same block, other properties";

  // A different block ends the sensor. Its listener moves from sensors to detached, and the
  // position leaves the set of changed sensors, so nothing later treats the stone as a sensor.
  ASSERT_TRUE(fx.set(sensor, "voxelmoor:stone"));
  EXPECT_FALSE(game.residency.sculk.sensors.contains(sensor));
  ASSERT_TRUE(game.residency.sculk.detached.contains(sensor));
  EXPECT_EQ(game.residency.sculk.detached.at(sensor).listener.event_delay, 7);
  EXPECT_FALSE(game.changes.changed_sensor_positions.contains(sensor));
}

TEST(BlockPipeline, TwoCommitsOfOnePositionLeaveOneChangeLogRecord) {
  BlockGameFixture fx;
  LoadedGame& game = fx.game();
  const BlockStateId stone = fx.id("voxelmoor:stone");
  const BlockStateId dirt = fx.id("voxelmoor:dirt");
  ASSERT_TRUE(fx.set({4, 20, 4}, "voxelmoor:cobblestone"));
  ASSERT_TRUE(fx.set({4, 20, 4}, "voxelmoor:dirt"));
  const auto& log = game.changes.tick_block_changes.at({0, 0});
  ASSERT_EQ(log.size(), 1u);
  // The two commits merge into one record from stone, the state before the first, to dirt, the
  // state after the second. The cobblestone in between leaves no trace, though the world revision
  // counts both commits.
  EXPECT_EQ(log.at({4, 20, 4}), (TickBlockChange{1, stone, dirt}));
  EXPECT_EQ(game.changes.world_revision, 2u);
  // The edit record likewise keeps the first original, stone, and is not overwritten with
  // cobblestone by the second commit.
  EXPECT_EQ(game.world.world->edits->at({4, 20, 4}).original, std::optional(block("voxelmoor:stone")));
}

TEST(BlockPipeline, ConsequencesOfAConsequenceRunAndTheQueueDrains) {
  const IVec3 grass{0, 32, 0};
  BlockGameFixture fx([&](testing::WorldFixture& w) {
    w.set(grass, block("voxelmoor:grass_block", {{"snowy", "false"}}));
  });
  LoadedGame& game = fx.game();
  // Snow at y 33 sits directly on the grass at y 32, so the grass turning snowy is a consequence
  // of the placement. It must be finished by the time set returns.
  ASSERT_TRUE(fx.set({0, 33, 0}, block("voxelmoor:snow", {{"layers", "1"}})));
  EXPECT_EQ(fx.state_at(grass), block("voxelmoor:grass_block", {{"snowy", "true"}}));

  EXPECT_TRUE(game.changes.pending_block_changes.empty());
  // A drain marker left above zero would suggest that a drain is still running, so it has to be
  // back at 0 together with the empty queue.
  EXPECT_EQ(game.changes.draining_block_changes, 0);
}

TEST(BlockPipeline, HeightmapEditWithoutBehaviourDropsTheChunksHeightmaps) {
  BlockGameFixture fx;
  LoadedGame& game = fx.game();
  Heightmaps maps;
  maps.min_y = 0;
  maps.max_y = 64;
  for (auto& column : maps.columns) column = std::array<std::uint32_t, kHeightmapColumns>{};
  // Two chunks get heightmaps so that the test can tell dropping one chunk's maps from dropping
  // them all.
  game.heightmaps_mut()[{0, 0}] = Shared<Heightmaps>::make(maps);
  game.heightmaps_mut()[{1, 0}] = Shared<Heightmaps>::make(maps);

  ASSERT_TRUE(fx.set({2, 40, 2}, "voxelmoor:dirt"));
  EXPECT_EQ(fx.state_at({2, 40, 2}).name, "voxelmoor:dirt") << "the change itself goes ahead";
  // Maps that cannot be updated are removed instead of being kept stale. Only the edited chunk (0,
  // 0) loses its maps, and one warning names that chunk.
  EXPECT_FALSE(game.world.heightmaps->contains({0, 0}));
  EXPECT_TRUE(game.world.heightmaps->contains({1, 0}));
  ASSERT_EQ(game.messages.warnings.size(), 1u);
  EXPECT_EQ(game.messages.warnings[0], "heightmap chunk 0, 0: new block heightmap behavior is unavailable");
}

TEST(BlockPipeline, PlaceWithEventRaisesThePlaceEventAfterTheCommit) {
  constexpr IVec3 kPipelineSensor{4, 40, 1};
  BlockGameFixture fx(
      [&](testing::WorldFixture& w) {
        w.set(kPipelineSensor, block("voxelmoor:sculk_sensor",
                                     {{"power", "0"}, {"sculk_sensor_phase", "inactive"}, {"waterlogged", "false"}}));
      },
      testing::BlockGameData::with_vibration_tags());
  LoadedGame& game = fx.game();
  const BlockStateId dirt = fx.id("voxelmoor:dirt");
  testing::add_vibration_sensor(game, kPipelineSensor);
  ASSERT_TRUE(place_block_with_event(BlockChangeContext(game).writes(), GameEventContext(game), {1, 40, 1}, dirt));
  const std::optional<Vibration>& heard = testing::heard_vibration(game, kPipelineSensor);
  ASSERT_TRUE(heard);
  EXPECT_EQ(heard->game_event, "voxelmoor:block_place");
  // The event is raised at the centre of the block, so the position (1, 40, 1) becomes (1.5, 40.5,
  // 1.5).
  EXPECT_EQ(heard->pos, (DVec3{1.5, 40.5, 1.5}));
  // Clears what the sensor heard; otherwise the first placement's event would still be there and
  // hide whether the second call raised one. That call finds dirt already in place and returns
  // false.
  game.residency.sculk.sensors.at(kPipelineSensor).listener.selector.event.reset();
  EXPECT_FALSE(place_block_with_event(BlockChangeContext(game).writes(), GameEventContext(game), {1, 40, 1}, dirt));
  EXPECT_FALSE(testing::heard_vibration(game, kPipelineSensor)) << "nothing placed, nothing heard";
}

TEST(BlockPipelineDeathTest, CommitWithoutItsCheckedChunkStops) {
  BlockGameFixture fx;
  LoadedGame& game = fx.game();
  const BlockStateId dirt = fx.id("voxelmoor:dirt");
  const BlockChange plan = pipeline::plan(BlockPlanContext(game).reads(), {0, 40, 0}, dirt, false, false);
  ASSERT_FALSE(plan.empty());
  // Removing the chunk between plan and commit breaks the precondition of commit, which must stop
  // the process with a message containing "checked chunk" and not carry on with a stale plan.
  game.world_mut().chunks.erase({0, 0});
  EXPECT_DEATH(pipeline::commit(BlockChangeContext(game).writes(), {0, 40, 0}, dirt, false, plan), "checked chunk");
}

}  // namespace
}  // namespace loam
