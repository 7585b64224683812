/*
 * Checks how strongly a block signals its neighbour and which vibrations a sculk sensor answers.
 * The table tests work on bare block states, while the world tests place blocks through the
 * fixture and read them back through SignalReads, where signal_at also takes in the power that a
 * conducting block receives from its own neighbours. Directions point from the receiver to the
 * block being asked. A state that cannot be interpreted gives an unknown answer, which has to stay
 * distinct from a known zero.
 */
#include "session/blocks/redstone/redstone_signal.h"

#include <gtest/gtest.h>

#include "session/blocks/redstone/sculk_sensor.h"
#include "session/game/state/game_reads.h"
#include "session/game/state/loaded_game.h"
#include "testing/block_game_fixture.h"

namespace loam {
namespace {

using testing::block;
using testing::BlockGameFixture;
using testing::WorldFixture;

// Steps from the receiving block to the block that is asked. With kRedstoneSignalUp the asked
// block sits on top of the receiver, with kEast it sits on the receiver's east side.
constexpr IVec3 kRedstoneSignalUp{0, 1, 0}, kDown{0, -1, 0}, kEast{1, 0, 0}, kWest{-1, 0, 0}, kNorth{0, 0, -1};

// The values are passed on unchecked, so a case can also build an invalid state such as face
// "side".
BlockState lever(std::string_view face, std::string_view facing, std::string_view powered) {
  return block("voxelmoor:lever", {{"face", face}, {"facing", facing}, {"powered", powered}});
}
// Power and phase stay text so that out-of-range values like "16" or signed ones like "+5" reach
// the parser unchanged.
BlockState sensor(std::string_view name, std::string_view power, std::string_view phase = "inactive") {
  // The calibrated sensor has a facing as well. It is fixed to east here, and the direction cases
  // in the table depend on that.
  if (name == "voxelmoor:calibrated_sculk_sensor")
    return block(name, {{"facing", "east"}, {"power", power}, {"sculk_sensor_phase", phase}, {"waterlogged", "false"}});
  return block(name, {{"power", power}, {"sculk_sensor_phase", phase}, {"waterlogged", "false"}});
}

TEST(RedstoneSignal, SignalOfBlockStates) {
  struct Case {
    const char* name;
    BlockState state;
    IVec3 d;
    // Holds the weak signal, then the strong signal that can pass on through a conducting block,
    // then whether the block itself conducts.
    BlockSignal signal;
  };
  // Both are known answers with zero power. Neither may be confused with kUnknownSignal, which
  // stands for a state that could not be judged.
  const BlockSignal none{0, 0, OptionalBool::False}, conducts{0, 0, OptionalBool::True};
  // A powered lever gives weak 15 in each direction tried, but strong 15 just toward the block it
  // hangs on. A wall lever facing east hangs on the block to its west; seen from that block the
  // lever lies east, so kEast gives {15, 15} and kWest {15, 0}. Missing, extra or out-of-range
  // properties and unlisted names turn the answer into unknown instead of zero.
  const Case cases[] = {
      {"floor lever below", lever("floor", "north", "true"), kRedstoneSignalUp, {15, 15, OptionalBool::False}},
      {"floor lever beside", lever("floor", "north", "true"), kEast, {15, 0, OptionalBool::False}},
      {"floor lever above", lever("floor", "north", "true"), kDown, {15, 0, OptionalBool::False}},
      {"ceiling lever above", lever("ceiling", "north", "true"), kDown, {15, 15, OptionalBool::False}},
      {"wall lever on its block", lever("wall", "east", "true"), kEast, {15, 15, OptionalBool::False}},
      {"wall lever elsewhere", lever("wall", "east", "true"), kWest, {15, 0, OptionalBool::False}},
      {"unpowered lever", lever("wall", "east", "false"), kEast, none},
      {"lever without facing", block("voxelmoor:lever", {{"face", "floor"}, {"powered", "true"}}), kRedstoneSignalUp,
       kUnknownSignal},
      {"lever bad face", lever("side", "east", "true"), kEast, kUnknownSignal},
      {"lever fourth property",
       block("voxelmoor:lever", {{"face", "floor"}, {"facing", "north"}, {"powered", "true"}, {"x", "y"}}),
       kRedstoneSignalUp, kUnknownSignal},
      {"button pressed",
       block("voxelmoor:oak_button", {{"face", "floor"}, {"facing", "north"}, {"powered", "true"}}),
       kRedstoneSignalUp,
       {15, 15, OptionalBool::False}},
      {"sensor up", sensor("voxelmoor:sculk_sensor", "7"), kRedstoneSignalUp, {7, 7, OptionalBool::False}},
      {"sensor side", sensor("voxelmoor:sculk_sensor", "7"), kNorth, {7, 0, OptionalBool::False}},
      {"calibrated toward its facing", sensor("voxelmoor:calibrated_sculk_sensor", "9"), kEast, none},
      {"calibrated elsewhere", sensor("voxelmoor:calibrated_sculk_sensor", "9"), kWest, {9, 0, OptionalBool::False}},
      {"broken sensor", sensor("voxelmoor:sculk_sensor", "16"), kRedstoneSignalUp, kUnknownSignal},
      {"redstone block", block("voxelmoor:redstone_block"), kRedstoneSignalUp, {15, 0, OptionalBool::False}},
      {"redstone block with property", block("voxelmoor:redstone_block", {{"a", "b"}}), kRedstoneSignalUp,
       kUnknownSignal},
      {"stone", block("voxelmoor:stone"), kRedstoneSignalUp, conducts},
      {"planks", block("voxelmoor:oak_planks"), kRedstoneSignalUp, conducts},
      {"unknown planks", block("voxelmoor:paper_planks"), kRedstoneSignalUp, kUnknownSignal},
      {"grass", block("voxelmoor:grass_block", {{"snowy", "false"}}), kRedstoneSignalUp, conducts},
      {"grass without snowy", block("voxelmoor:grass_block"), kRedstoneSignalUp, kUnknownSignal},
      {"lamp", block("voxelmoor:redstone_lamp", {{"lit", "true"}}), kRedstoneSignalUp, conducts},
      {"log", block("voxelmoor:oak_log", {{"axis", "y"}}), kRedstoneSignalUp, conducts},
      {"bad axis", block("voxelmoor:oak_log", {{"axis", "w"}}), kRedstoneSignalUp, kUnknownSignal},
      {"unknown log", block("voxelmoor:paper_log", {{"axis", "y"}}), kRedstoneSignalUp, kUnknownSignal},
      {"glass", block("voxelmoor:glass"), kRedstoneSignalUp, none},
      {"stained glass", block("voxelmoor:white_stained_glass"), kRedstoneSignalUp, kUnknownSignal},
      {"water", block("voxelmoor:water", {{"level", "15"}}), kRedstoneSignalUp, none},
      {"water leading zero", block("voxelmoor:water", {{"level", "07"}}), kRedstoneSignalUp, kUnknownSignal},
      {"farmland", block("voxelmoor:farmland", {{"moisture", "7"}}), kRedstoneSignalUp, none},
      {"farmland 8", block("voxelmoor:farmland", {{"moisture", "8"}}), kRedstoneSignalUp, kUnknownSignal},
      {"diagonal direction", block("voxelmoor:stone"), IVec3{1, 1, 0}, kUnknownSignal},
  };
  // The traits are classified from the same state that is passed in, so the two arguments always
  // agree.
  for (const Case& c : cases) {
    EXPECT_EQ(redstone_signal::block_signal(c.state, block_traits::classify(c.state), c.d), c.signal) << c.name;
  }
}

TEST(RedstoneSignal, ReceivedSignalThroughConductors) {
  // At y 40 the blocks stand in the air above the fixture's ground, so the terrain adds no
  // conductor or signal of its own.
  BlockGameFixture fx([](WorldFixture& w) {
    // A wall lever on the east face of a stone block.
    w.set({0, 40, 0}, "voxelmoor:stone");
    w.set({1, 40, 0}, lever("wall", "east", "true"));
    // A glass block beside the same lever, and a stone beside an unknown block.
    w.set({1, 40, 1}, "voxelmoor:glass");
    w.set({5, 40, 0}, "voxelmoor:stone");
    w.set({6, 40, 0}, "voxelmoor:white_stained_glass");
    // A stone beside a redstone block: weak power does not pass.
    w.set({9, 40, 0}, "voxelmoor:stone");
    w.set({10, 40, 0}, "voxelmoor:redstone_block");
  });
  LoadedGame& game = fx.game();
  // From the stone the lever lies east, which is the lever's strong direction. The stone takes up
  // that 15 and hands it on to the receiver at x 1 - the side the lever is on.
  EXPECT_EQ(redstone_signal::signal_at(SignalReads(game), {0, 40, 0}, kWest), (SignalReading{true, 15}))
      << "stone conducts the lever";
  EXPECT_EQ(redstone_signal::signal_at(SignalReads(game), {1, 40, 0}, kWest), (SignalReading{true, 15}))
      << "the lever itself";
  // Zero is a known result here: glass neither gives nor passes power, so the lever next to it
  // does not matter.
  EXPECT_EQ(redstone_signal::signal_at(SignalReads(game), {1, 40, 1}, kNorth), (SignalReading{true, 0}))
      << "glass does not conduct";
  // The stone conducts, so its reading depends on its neighbours. One neighbour that cannot be
  // judged makes the whole reading unknown, because a zero could hide real power.
  EXPECT_EQ(redstone_signal::signal_at(SignalReads(game), {5, 40, 0}, kRedstoneSignalUp), (SignalReading{false, 0}))
      << "unknown neighbour";
  // Asked directly, the block that cannot be judged gives the same unknown reading.
  EXPECT_EQ(redstone_signal::signal_at(SignalReads(game), {6, 40, 0}, kRedstoneSignalUp), (SignalReading{false, 0}));
  // The redstone block's signal is {15, 0}. A conductor collects the strong part, so the stone
  // reads a known 0.
  EXPECT_EQ(redstone_signal::signal_at(SignalReads(game), {9, 40, 0}, kRedstoneSignalUp), (SignalReading{true, 0}));
  // A zero step names no neighbour and is answered as unknown, like the diagonal direction in the
  // table test.
  EXPECT_EQ(redstone_signal::signal_at(SignalReads(game), {0, 40, 0}, IVec3{0, 0, 0}), (SignalReading{false, 0}));
  EXPECT_EQ(redstone_signal::block_signal_at(SignalReads(game), {0, 40, 40}, kRedstoneSignalUp), kUnknownSignal)
      << "outside the loaded chunks";
}

// The block state does not tell whether the chest is open. The answer comes from game.chests, so
// the three stages below add to that data step by step and ask again.
TEST(RedstoneSignal, TrappedChestsGiveOneWhileOpen) {
  const BlockState chest =
      block("voxelmoor:trapped_chest", {{"facing", "north"}, {"type", "single"}, {"waterlogged", "false"}});
  BlockGameFixture fx([&](WorldFixture& w) { w.set({0, 40, 0}, chest); });
  LoadedGame& game = fx.game();
  // Nothing is recorded for this position yet, so open and closed cannot be told apart.
  EXPECT_EQ(redstone_signal::block_signal_at(SignalReads(game), {0, 40, 0}, kRedstoneSignalUp), kUnknownSignal)
      << "no chest data";
  // Recorded as placed but not as open: the signal is now a known zero.
  game.chests.placed.insert({0, 40, 0});
  EXPECT_EQ(redstone_signal::block_signal_at(SignalReads(game), {0, 40, 0}, kRedstoneSignalUp),
            (BlockSignal{0, 0, OptionalBool::False}));
  game.chests.open_trapped.insert({0, 40, 0});
  // The receiver lies under the chest, and this is the direction that also gets the strong signal.
  EXPECT_EQ(redstone_signal::block_signal_at(SignalReads(game), {0, 40, 0}, kRedstoneSignalUp),
            (BlockSignal{1, 1, OptionalBool::False}));
  // Beside the chest the weak 1 remains but the strong part is 0, so a conductor there would pass
  // nothing on.
  EXPECT_EQ(redstone_signal::block_signal_at(SignalReads(game), {0, 40, 0}, kEast),
            (BlockSignal{1, 0, OptionalBool::False}));
}

TEST(SculkSensor, ParsedStatesAndReactions) {
  // The property set must match exactly; one additional property makes the state unreadable.
  EXPECT_FALSE(parse_sculk_sensor_state(
      block("voxelmoor:sculk_sensor",
            {{"power", "0"}, {"sculk_sensor_phase", "inactive"}, {"waterlogged", "false"}, {"x", "1"}})));
  // Power ends at 15, so 16 is refused rather than clamped.
  EXPECT_FALSE(parse_sculk_sensor_state(sensor("voxelmoor:sculk_sensor", "16")));
  // A leading plus sign is accepted and the number behind it is used.
  const std::optional<SculkSensorState> plus = parse_sculk_sensor_state(sensor("voxelmoor:sculk_sensor", "+5"));
  ASSERT_TRUE(plus);
  EXPECT_EQ(plus->power, 5);

  // These locals are dereferenced without a check since their texts are valid, and the table keeps
  // pointers to them, so they have to outlive it.
  SculkSensorState plain = *parse_sculk_sensor_state(sensor("voxelmoor:sculk_sensor", "0"));
  SculkSensorState calibrated = *parse_sculk_sensor_state(sensor("voxelmoor:calibrated_sculk_sensor", "0"));
  SculkSensorState active = *parse_sculk_sensor_state(sensor("voxelmoor:sculk_sensor", "0", "active"));
  SculkSensorState cooling = *parse_sculk_sensor_state(sensor("voxelmoor:sculk_sensor", "0", "cooldown"));
  // The answer is three-way: None means that the input does not allow a decision, which differs
  // from a refusal.
  struct Case {
    const char* name;
    const SculkSensorState* sensor;
    const char* event;
    bool own;
    SignalReading input;
    OptionalBool answer;
  };
  // With own set, placing and destroying are ignored but a step still counts, and an event name
  // without namespace is treated like the full one. For the calibrated sensor the input acts as a
  // filter: 10 admits block_open but not step, and 0 filters nothing. An unknown input, or 16,
  // which is beyond the signal range, gives None.
  const Case cases[] = {
      {"plain", &plain, "voxelmoor:step", false, {true, 0}, OptionalBool::True},
      {"no frequency", &plain, "voxelmoor:shriek", false, {true, 0}, OptionalBool::False},
      {"own place", &plain, "voxelmoor:block_place", true, {true, 0}, OptionalBool::False},
      {"own destroy plain name", &plain, "block_destroy", true, {true, 0}, OptionalBool::False},
      {"own step", &plain, "voxelmoor:step", true, {true, 0}, OptionalBool::True},
      {"active", &active, "voxelmoor:step", false, {true, 0}, OptionalBool::False},
      {"cooldown", &cooling, "voxelmoor:step", false, {true, 0}, OptionalBool::False},
      {"input 10 open", &calibrated, "voxelmoor:block_open", false, {true, 10}, OptionalBool::True},
      {"input 10 step", &calibrated, "voxelmoor:step", false, {true, 10}, OptionalBool::False},
      {"input 0", &calibrated, "voxelmoor:entity_die", false, {true, 0}, OptionalBool::True},
      {"unknown input", &calibrated, "voxelmoor:step", false, {false, 0}, OptionalBool::None},
      {"input 16", &calibrated, "voxelmoor:step", false, {true, 16}, OptionalBool::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sculk_sensor::sensor_accepts_vibration(*c.sensor, c.event, c.own, c.input), c.answer) << c.name;
}

}  // namespace
}  // namespace loam
