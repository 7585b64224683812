/*
 * Checks which game events a sculk sensor picks up as vibrations. Most tests place a sensor block,
 * register a listener for it, emit an event at some distance and look at the candidate that the
 * listener then holds. The cases vary one condition at a time: range, source, affected block,
 * sensor phase, walls in between and redstone input behind a calibrated sensor. Others call the
 * frequency, distance and occlusion functions directly. The last test takes the separate path for
 * a step on the sensor itself, which needs no vibration tags.
 */
#include "session/game/world/game_event_emission.h"

#include <gtest/gtest.h>

#include <limits>

#include "session/blocks/changes/game_events.h"
#include "session/game/state/loaded_game.h"
#include "testing/block_game_fixture.h"

namespace loam {
namespace {

using testing::add_vibration_sensor;
using testing::block;
using testing::BlockGameData;
using testing::BlockGameFixture;
using testing::heard_vibration;
using testing::WorldFixture;

// The first field tells what caused the event: 0 is an ordinary player, 1 a spectator and 2 no
// entity. The second marks sneaking and the third an entity that dampens vibrations.
constexpr EventSource kPlayer{0, 0, 0};
constexpr EventSource kNoEntity{2, 0, 0};

// The phase is a parameter because a sensor that is active or in cooldown does not listen.
BlockState sensor_block(std::string_view phase = "inactive") {
  return block("voxelmoor:sculk_sensor", {{"power", "0"}, {"sculk_sensor_phase", phase}, {"waterlogged", "false"}});
}
BlockState calibrated_block(std::string_view facing = "north") {
  return block("voxelmoor:calibrated_sculk_sensor",
               {{"facing", facing}, {"power", "0"}, {"sculk_sensor_phase", "inactive"}, {"waterlogged", "false"}});
}

// With both ends at block centres, the distance along an axis is the plain difference of the block
// coordinates.
DVec3 centre(const IVec3& p) { return {p.x + 0.5, p.y + 0.5, p.z + 0.5}; }

constexpr IVec3 kSensor{0, 40, 0};

TEST(GameEvents, FrequencyTableAndNames) {
  struct Case {
    const char* event;
    std::uint8_t frequency;
  };
  // Frequency 0 means that the event is no vibration. A name without a namespace counts as one of
  // the game's own, while a foreign namespace does not. The resonate names carry their frequency
  // in the number, which must be in range and without a leading zero, so resonate_16 and
  // resonate_01 both give 0.
  for (const Case c : {Case{"step", 1}, Case{"voxelmoor:step", 1}, Case{"voxelmoor:block_place", 13},
                       Case{"container_close", 9}, Case{"voxelmoor:resonate_15", 15}, Case{"resonate_7", 7},
                       Case{"voxelmoor:entity_die", 15}, Case{"other:step", 0}, Case{"voxelmoor:shriek", 0},
                       Case{"voxelmoor:resonate_16", 0}, Case{"voxelmoor:resonate_01", 0}}) {
    EXPECT_EQ(game_events::vibration_frequency(c.event), c.frequency) << c.event;
  }
  const IdTextSet& table = game_events::game_event_table();
  EXPECT_EQ(table.size(), 61u);
  EXPECT_TRUE(table.contains("voxelmoor:item_interact_start"));
  EXPECT_TRUE(table.contains("voxelmoor:resonate_1"));
  // The table holds full names, so a short name has to be completed before it is looked up.
  EXPECT_FALSE(table.contains("step"));
}

TEST(GameEvents, DistanceIsNoneForNonFiniteInput) {
  // The offsets 3 and 4 give the square root of 9 + 16, which is 5.
  EXPECT_EQ(game_events::vibration_distance({0, 0, 0}, {3, 4, 0}), 5.0f);
  EXPECT_FALSE(game_events::vibration_distance({std::numeric_limits<double>::quiet_NaN(), 0, 0}, {0, 0, 0}));
  // Both inputs are finite, but their difference of 2e308 is beyond the range of a double and
  // becomes infinite.
  EXPECT_FALSE(game_events::vibration_distance({1e308, 0, 0}, {-1e308, 0, 0}));
}

TEST(GameEvents, HearingRangeOfPlainAndCalibratedSensors) {
  struct Case {
    bool calibrated;
    std::int32_t dx;
    bool heard;
  };
  // The limits are inclusive: a plain sensor hears at 8 but not at 9, a calibrated one at 16 but
  // not at 17.
  for (const Case c : {Case{false, 8, true}, Case{false, 9, false}, Case{true, 16, true}, Case{true, 17, false}}) {
    BlockGameFixture fx([&](WorldFixture& w) { w.set(kSensor, c.calibrated ? calibrated_block() : sensor_block()); },
                        BlockGameData::with_vibration_tags());
    LoadedGame& game = fx.game();
    // The listener kind has to agree with the block, or even an event in range would go unheard.
    add_vibration_sensor(game, kSensor, c.calibrated ? SensorVariant::Calibrated : SensorVariant::Plain);
    game_events::emit_game_event(GameEventContext(game), "voxelmoor:step", centre({c.dx, 40, 0}), {}, kPlayer,
                                 std::nullopt);
    EXPECT_EQ(heard_vibration(game, kSensor).has_value(), c.heard) << c.calibrated << " " << c.dx;
    // A heard event must show up in three places: the candidate, the pending set and the changed
    // sensor positions. An unheard one must leave them untouched.
    EXPECT_EQ(game.residency.sculk.pending.contains(kSensor), c.heard);
    EXPECT_EQ(game.changes.changed_sensor_positions.contains(kSensor), c.heard);
  }
}

TEST(GameEvents, SourceRulesDecideWhatIsHeard) {
  struct Case {
    const char* name;
    const char* event;
    EventSource source;
    std::optional<std::string_view> affected;
    bool heard;
  };
  // Sneaking silences the step but not the placement, while a spectator or a dampening entity
  // silences the placement too. An affected block that dampens is not heard, and neither is one
  // whose name is unknown. The last row shows that a short event name is completed before the
  // rules apply.
  const Case cases[] = {
      {"walking player", "voxelmoor:step", kPlayer, std::nullopt, true},
      {"sneaking step", "voxelmoor:step", EventSource{0, 1, 0}, std::nullopt, false},
      {"sneaking place", "voxelmoor:block_place", EventSource{0, 1, 0}, std::nullopt, true},
      {"spectator", "voxelmoor:block_place", EventSource{1, 0, 0}, std::nullopt, false},
      {"dampening entity", "voxelmoor:block_place", EventSource{0, 0, 1}, std::nullopt, false},
      {"no entity", "voxelmoor:block_destroy", kNoEntity, std::nullopt, true},
      {"dampened block", "voxelmoor:block_destroy", kNoEntity, "voxelmoor:white_wool", false},
      {"unknown block", "voxelmoor:block_destroy", kNoEntity, "voxelmoor:no_such_block", false},
      {"known block", "voxelmoor:block_destroy", kNoEntity, "voxelmoor:stone", true},
      {"not a vibration", "voxelmoor:eat", kPlayer, std::nullopt, false},
      {"plain name", "step", kPlayer, std::nullopt, true},
  };
  for (const Case& c : cases) {
    // A new game for each case, because a candidate left by one case would decide the next.
    BlockGameFixture fx([](WorldFixture& w) { w.set(kSensor, sensor_block()); }, BlockGameData::with_vibration_tags());
    LoadedGame& game = fx.game();
    add_vibration_sensor(game, kSensor);
    // Three blocks is well inside the range, so a refusal comes from the rules and not from the
    // distance.
    game_events::emit_game_event(GameEventContext(game), c.event, centre({3, 40, 0}), {}, c.source, c.affected);
    EXPECT_EQ(heard_vibration(game, kSensor).has_value(), c.heard) << c.name;
  }
}

TEST(GameEvents, NothingIsHeardWithoutTagsOrBySensorsThatCannotListen) {
  {
    // The fixture is built without the vibration tags, and then even a step one block away is not
    // heard.
    BlockGameFixture fx([](WorldFixture& w) { w.set(kSensor, sensor_block()); });
    add_vibration_sensor(fx.game(), kSensor);
    game_events::emit_game_event(GameEventContext(fx.game()), "voxelmoor:step", centre({1, 40, 0}), {}, kPlayer,
                                 std::nullopt);
    EXPECT_FALSE(heard_vibration(fx.game(), kSensor)) << "no tags installed";
  }
  struct Case {
    const char* name;
    BlockState block;
    SensorVariant calibrated_flag;
  };
  // The last two cases have a listener that no longer fits its block, either by kind or because
  // stone stands there. The block in the world is checked as well as the listener.
  for (const Case& c : {Case{"active phase", sensor_block("active"), SensorVariant::Plain},
                        Case{"cooldown", sensor_block("cooldown"), SensorVariant::Plain},
                        Case{"flag mismatch", sensor_block(), SensorVariant::Calibrated},
                        Case{"not a sensor", block("voxelmoor:stone"), SensorVariant::Plain}}) {
    BlockGameFixture fx([&](WorldFixture& w) { w.set(kSensor, c.block); }, BlockGameData::with_vibration_tags());
    add_vibration_sensor(fx.game(), kSensor, c.calibrated_flag);
    game_events::emit_game_event(GameEventContext(fx.game()), "voxelmoor:step", centre({1, 40, 0}), {}, kPlayer,
                                 std::nullopt);
    EXPECT_FALSE(heard_vibration(fx.game(), kSensor)) << c.name;
  }
}

TEST(GameEvents, ASensorIgnoresBlocksPlacedOnItself) {
  // Both events happen at distance 0, so the difference lies in the event: the placement at the
  // sensor's own block is ignored and the step is not.
  BlockGameFixture fx([](WorldFixture& w) { w.set(kSensor, sensor_block()); }, BlockGameData::with_vibration_tags());
  LoadedGame& game = fx.game();
  add_vibration_sensor(game, kSensor);
  game_events::emit_game_event(GameEventContext(game), "voxelmoor:block_place", centre(kSensor), {}, kPlayer,
                               std::nullopt);
  EXPECT_FALSE(heard_vibration(game, kSensor));
  game_events::emit_game_event(GameEventContext(game), "voxelmoor:step", centre(kSensor), {}, kPlayer, std::nullopt);
  EXPECT_TRUE(heard_vibration(game, kSensor)) << "other events at its own block are heard";
}

TEST(GameEvents, AClosedWallHidesTheEventAndAGapLetsItThrough) {
  for (const bool gap : {false, true}) {
    BlockGameFixture fx(
        [&](WorldFixture& w) {
          w.set(kSensor, sensor_block());
          // The wall is one block thick at x 2 and reaches far past the line from x 4 to x 0, so
          // slightly shifted lines are blocked too. The gap lies exactly on the line between the
          // two centres.
          w.fill({2, 32, -16}, {2, 63, 31}, "voxelmoor:white_wool");
          if (gap) w.set({2, 40, 0}, "voxelmoor:air");
        },
        BlockGameData::with_vibration_tags());
    LoadedGame& game = fx.game();
    add_vibration_sensor(game, kSensor);
    game_events::emit_game_event(GameEventContext(game), "voxelmoor:step", centre({4, 40, 0}), {}, kPlayer,
                                 std::nullopt);
    EXPECT_EQ(heard_vibration(game, kSensor).has_value(), gap);
  }
}

TEST(GameEvents, OcclusionOfLinesAlongFacesAndOfUndecidedWalks) {
  // From (0, 40, 0) to (1, 40, 1) the centre line passes exactly through the edge between the two
  // side blocks; one open side is enough.
  struct Case {
    const char* name;
    std::vector<IVec3> wool;
    OptionalBool occluded;
  };
  // A line through an edge is tried with small shifts to either side, and it counts as blocked
  // when none of them gets through. Wool on one side therefore leaves it open, and wool on both
  // sides closes it.
  for (const Case& c : {Case{"open", {}, OptionalBool::False}, Case{"one side", {{0, 40, 1}}, OptionalBool::False},
                        Case{"other side", {{1, 40, 0}}, OptionalBool::False},
                        Case{"both sides", {{0, 40, 1}, {1, 40, 0}}, OptionalBool::True}}) {
    BlockGameFixture fx(
        [&](WorldFixture& w) {
          for (const IVec3& p : c.wool) w.set(p, "voxelmoor:white_wool");
        },
        BlockGameData::with_vibration_tags());
    EXPECT_EQ(game_events::vibration_occluded(BlockReads(fx.game()), centre({0, 40, 0}), centre({1, 40, 1})),
              c.occluded)
        << c.name;
  }

  BlockGameFixture fx(
      [](WorldFixture& w) {
        w.set({1, 40, 0}, "voxelmoor:white_wool");
        w.set({3, 40, 0}, "voxelmoor:stained_glass");  // not a known block
      },
      BlockGameData::with_vibration_tags());
  LoadedGame& game = fx.game();
  // None is an answer of its own, apart from blocked and open: the walk could not be decided. It
  // is expected for input that is not a number, for coordinates at the edge of the 32-bit range,
  // for lines that leave the loaded chunks and for lines that are too long.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(game_events::vibration_occluded(BlockReads(game), {nan, 40, 0}, centre({0, 40, 0})), OptionalBool::None);
  EXPECT_EQ(game_events::vibration_occluded(BlockReads(game), {2147483646.0, 40, 0}, centre({0, 40, 0})),
            OptionalBool::None);
  // At 4095 blocks the line is within the length limit, so it is the missing chunks that leave it
  // undecided.
  EXPECT_EQ(game_events::vibration_occluded(BlockReads(game), centre({0, 40, 0}), centre({0, 40, 4095})),
            OptionalBool::None)
      << "beyond the loaded chunks";
  EXPECT_EQ(game_events::vibration_occluded(BlockReads(game), centre({0, 40, 0}), centre({4097, 40, 0})),
            OptionalBool::None)
      << "longer than 4096";
  // One block higher the line passes over the unknown block without touching it, so the answer is
  // a plain no.
  EXPECT_EQ(game_events::vibration_occluded(BlockReads(game), centre({2, 41, 0}), centre({4, 41, 0})),
            OptionalBool::False);
  EXPECT_EQ(game_events::vibration_occluded(BlockReads(game), centre({2, 40, 0}), centre({4, 40, 0})),
            OptionalBool::None)
      << "every nudged line crosses the unknown block";
  // Wool at x 1 lies between the two ends. The unknown block at x 3 is beyond the line and must
  // not matter.
  EXPECT_EQ(game_events::vibration_occluded(BlockReads(game), centre({0, 40, 0}), centre({2, 40, 0})),
            OptionalBool::True);
  EXPECT_EQ(game_events::vibration_occluded(BlockReads(game), centre({0, 40, 0}), centre({0, 40, 0})),
            OptionalBool::False)
      << "same block";
}

TEST(GameEvents, TheTicksCandidateIsTheClosestThenTheHigherFrequency) {
  BlockGameFixture fx([](WorldFixture& w) { w.set(kSensor, sensor_block()); }, BlockGameData::with_vibration_tags());
  LoadedGame& game = fx.game();
  add_vibration_sensor(game, kSensor);
  game_events::emit_game_event(GameEventContext(game), "voxelmoor:step", centre({3, 40, 0}), {}, kPlayer, std::nullopt);
  // Both events are 3 blocks away, so frequency decides, and a placement with 13 beats a step with
  // 1.
  game_events::emit_game_event(GameEventContext(game), "voxelmoor:block_place", centre({-3, 40, 0}), {}, kPlayer,
                               std::nullopt);
  ASSERT_TRUE(heard_vibration(game, kSensor));
  EXPECT_EQ(heard_vibration(game, kSensor)->game_event, "voxelmoor:block_place") << "equal distance, higher frequency";
  // At distance 1 the step replaces the placement despite its lower frequency, since distance is
  // compared first.
  game_events::emit_game_event(GameEventContext(game), "voxelmoor:step", centre({1, 40, 0}), {}, kPlayer, std::nullopt);
  EXPECT_EQ(heard_vibration(game, kSensor)->game_event, "voxelmoor:step") << "closer wins within the tick";
  EXPECT_FLOAT_EQ(heard_vibration(game, kSensor)->distance, 1.0f);

  // The new placement is also at distance 1 and has the higher frequency, so within the same tick
  // it would have won. With the time moved on, the held candidate is no longer open to
  // replacement.
  game.driver.game_time += 1;
  game_events::emit_game_event(GameEventContext(game), "voxelmoor:block_place", centre({0, 41, 0}), {}, kPlayer,
                               std::nullopt);
  EXPECT_EQ(heard_vibration(game, kSensor)->pos, centre({1, 40, 0})) << "an earlier tick's candidate stays";
}

TEST(GameEvents, ACalibratedSensorListensToTheFrequencyAtItsBack) {
  // Facing north, so its input is the block to its south, read toward the south.
  struct Case {
    const char* name;
    BlockState back;
    const char* event;
    bool heard;
  };
  const BlockState lever_on =
      block("voxelmoor:lever", {{"face", "floor"}, {"facing", "north"}, {"powered", "true"}});  // 15
  // No input lets any frequency through. The lever gives 15, and a step has frequency 1, so it is
  // refused. An input that cannot be read refuses the event as well and is not taken as 0.
  for (const Case& c : {Case{"no input", block("voxelmoor:air"), "voxelmoor:step", true},
                        Case{"input 15 step", lever_on, "voxelmoor:step", false},
                        Case{"unknown input", block("voxelmoor:stained_glass"), "voxelmoor:step", false}}) {
    BlockGameFixture fx(
        [&](WorldFixture& w) {
          w.set(kSensor, calibrated_block("north"));
          // South of the sensor is z + 1, which is its back when it faces north.
          w.set({0, 40, 1}, c.back);
        },
        BlockGameData::with_vibration_tags());
    LoadedGame& game = fx.game();
    add_vibration_sensor(game, kSensor, SensorVariant::Calibrated);
    game_events::emit_game_event(GameEventContext(game), c.event, centre({3, 40, 0}), {}, kPlayer, std::nullopt);
    EXPECT_EQ(heard_vibration(game, kSensor).has_value(), c.heard) << c.name;
  }
}

TEST(GameEvents, TheDefaultRulesEmitForThePlayer) {
  BlockGameFixture fx([](WorldFixture& w) { w.set(kSensor, sensor_block()); }, BlockGameData::with_vibration_tags());
  LoadedGame& game = fx.game();
  add_vibration_sensor(game, kSensor);
  // The source is taken from the player's game mode, so this call needs no EventSource. The
  // spectator comes first, because a candidate already heard would hide a wrong result.
  game.player.game_mode = GameMode::Spectator;
  game_events::emit_player_block_event(GameEventContext(game), "voxelmoor:block_place", {2, 40, 0});
  EXPECT_FALSE(heard_vibration(game, kSensor)) << "a spectator's placement";
  game.player.game_mode = GameMode::Creative;
  game_events::emit_player_block_event(GameEventContext(game), "voxelmoor:block_place", {2, 40, 0});
  ASSERT_TRUE(heard_vibration(game, kSensor));
  // The call is given a block position and emits from the centre of that block.
  EXPECT_EQ(heard_vibration(game, kSensor)->pos, centre({2, 40, 0}));
}

TEST(GameEvents, AStepOnASensorGoesStraightToItsListener) {
  // Standing on top of the sensor; no vibration tags are needed for this path.
  const BlockState lever_on = block("voxelmoor:lever", {{"face", "floor"}, {"facing", "north"}, {"powered", "true"}});
  struct Case {
    const char* name;
    BlockState sensor;
    BlockState back;
    SensorVariant listener_kind;
    std::uint8_t game_mode;
    bool heard;
  };
  for (const Case& c :
       {Case{"plain", sensor_block(), block("voxelmoor:air"), SensorVariant::Plain, 0, true},
        Case{"spectator", sensor_block(), block("voxelmoor:air"), SensorVariant::Plain, 3, false},
        Case{"active", sensor_block("active"), block("voxelmoor:air"), SensorVariant::Plain, 0, false},
        Case{"listener of the other kind", sensor_block(), block("voxelmoor:air"), SensorVariant::Calibrated, 0, false},
        Case{"calibrated without input", calibrated_block(), block("voxelmoor:air"), SensorVariant::Calibrated, 0,
             true},
        Case{"calibrated at 15", calibrated_block(), lever_on, SensorVariant::Calibrated, 0, false}}) {
    BlockGameFixture fx([&](WorldFixture& w) {
      w.set(kSensor, c.sensor);
      w.set({0, 40, 1}, c.back);
    });
    LoadedGame& game = fx.game();
    add_vibration_sensor(game, kSensor, c.listener_kind);
    game.player.game_mode = static_cast<GameMode>(c.game_mode);
    game.player.position = {0.5, 41.0, 0.5};
    game_events::sculk_sensor_step_vibration(GameEventContext(game), kSensor);
    // Ends the test at the first wrong case, as the lines below read the candidate and need it to
    // exist.
    ASSERT_EQ(heard_vibration(game, kSensor).has_value(), c.heard) << c.name;
    EXPECT_EQ(game.residency.sculk.pending.contains(kSensor), c.heard) << c.name;
    // An unheard step leaves no candidate whose fields could be read.
    if (!c.heard) continue;
    EXPECT_EQ(heard_vibration(game, kSensor)->game_event, "voxelmoor:step");
    EXPECT_EQ(heard_vibration(game, kSensor)->pos, (std::array{0.5, 41.0, 0.5}));
    // The player stands at height 41.0 and the centre of the sensor is at 40.5, which gives 0.5.
    EXPECT_EQ(heard_vibration(game, kSensor)->distance, 0.5f);
  }
  // This world has neither the sensor nor a listener, and the call must return without adding a
  // pending entry for the position.
  BlockGameFixture empty;
  game_events::sculk_sensor_step_vibration(GameEventContext(empty.game()),
                                           kSensor);  // no listener there: nothing to do
  EXPECT_TRUE(empty.game().residency.sculk.pending.empty());
}

}  // namespace
}  // namespace loam
