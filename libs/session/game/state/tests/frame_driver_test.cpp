/*
 * Feeds inputs and frame times to a game and checks what each frame makes of them. Inputs wait in
 * a ring, and elapsed time gathers in an accumulator that is spent in ticks of 50 ms, at most five
 * a frame, with the rest carried over. A frame that ran a tick also publishes a new view and moves
 * what the tick put out into the queues that are read from outside.
 */
#include "session/game/state/frame_driver.h"

#include <gtest/gtest.h>

#include <array>

#include "session/game/state/loaded_game.h"
#include "session/game/state/tests/game_test_support.h"
#include "session/game/state/time_command.h"
#include "testing/block_game_fixture.h"
#include "testing/breaking_state.h"

namespace loam {
namespace {

using testing::chunks_around_origin;
using testing::game_over;
using testing::WorldFixture;

// Keep n below 1000: it all goes into the nanosecond field, so a whole second is written {1, 0}.
// From 4295 on, the 32-bit product would wrap around.
constexpr FrameDuration ms(std::uint32_t n) { return {0, n * 1'000'000u}; }

// An input holds one payload at a time, and get gives null when asked for another kind, as for the
// weather input read as a movement. The recipe index 0x1234567890 needs more than 32 bits, so it
// shows that the index is kept at full width within the 16 bytes.
TEST(PlayerInput, PayloadsRoundTripInSixteenBytes) {
  static_assert(sizeof(PlayerInput) == 16);
  const PlayerInput weather = input::Weather{{}, 1, 24000, WeatherKind::Thunder};
  ASSERT_NE(weather.get<input::Weather>(), nullptr);
  EXPECT_EQ(weather.get<input::Weather>()->duration, 24000);
  EXPECT_EQ(weather.get<input::Weather>()->weather, WeatherKind::Thunder);
  EXPECT_EQ(weather.get<input::Movement>(), nullptr);

  const PlayerInput recipe = input::PlaceRecipe{{}, 1, 0x1234567890ULL};
  EXPECT_EQ(recipe.kind(), InputKind::PlaceRecipe);
  EXPECT_EQ(recipe.get<input::PlaceRecipe>()->recipe_index, 0x1234567890ULL);
  EXPECT_EQ(recipe.get<input::PlaceRecipe>()->shift, 1);

  const PlayerInput movement = input::Movement{{}, 1, -1.0f, 1.0f};
  const PlayerInput copy = movement;
  EXPECT_EQ(copy.get<input::Movement>()->forward, -1.0f);
  EXPECT_EQ(copy.get<input::Movement>()->jump, 1);

  const PlayerInput drag = input::DragSlots{{}, DragPhase::Cancel, 1, 7, 0, 1};
  EXPECT_EQ(drag.get<input::DragSlots>()->slot_index, 7);
  EXPECT_EQ(PlayerInput(InputKind::Respawn).kind(), InputKind::Respawn);
}

// An input made from a time command holds a reference of its own. Copying the input adds one (2 to
// 3), moving hands it over (still 3), and assigning an input of another kind releases it (back to
// 2).
TEST(PlayerInput, ATimeCommandIsReleasedExactlyOnce) {
  const Shared<TimeCommand> command = Shared<TimeCommand>::make();
  {
    PlayerInput input(command);
    EXPECT_EQ(command.use_count(), 2u);
    PlayerInput copy = input;
    EXPECT_EQ(command.use_count(), 3u);
    PlayerInput moved = std::move(copy);
    EXPECT_EQ(command.use_count(), 3u);
    moved = PlayerInput(InputKind::ShowSeed);
    EXPECT_EQ(command.use_count(), 2u);
    ASSERT_NE(input.get<input::Time>(), nullptr);
    EXPECT_TRUE(Shared<TimeCommand>::same(input.get<input::Time>()->command, command));
  }
  EXPECT_EQ(command.use_count(), 1u);

  WorldFixture fixture;
  {
    LoadedGame game = game_over(fixture);
    game.push_input(PlayerInput(command));
    EXPECT_EQ(command.use_count(), 2u);
  }
  // The game was destroyed with the input still waiting, and its reference was released all the
  // same.
  EXPECT_EQ(command.use_count(), 1u);
}

// Each input carries its own index, so one that is lost, repeated or out of place shows up as a
// mismatch. No frame runs in between, which is why all of them are still in the ring.
TEST(FrameDriver, AThousandInputsAreKeptInOrder) {
  WorldFixture fixture;
  LoadedGame game = game_over(fixture);
  for (std::uint32_t i = 0; i < 1000; ++i) game.push_input(input::SelectBlockKind{{}, i});
  ASSERT_EQ(game.driver.input_ring.size(), 1000u);
  for (std::uint32_t i = 0; i < 1000; ++i) {
    EXPECT_EQ(game.driver.input_ring[i].get<input::SelectBlockKind>()->block_kind, i);
  }
}

TEST(FrameDriver, AccumulatorTurnsTimeIntoAtMostFiveTicksPerFrame) {
  struct Step {
    FrameDuration elapsed;
    std::uint64_t ticks_after;
    FrameDuration left;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const FrameDuration almost{0, 49'999'999};
  const Case cases[] = {
      {"just below a tick, then 1 ns", {{almost, 0, almost}, {{0, 1}, 1, {0, 0}}}},
      {"one second, then three empty frames",
       {{{1, 0}, 5, ms(750)},
        {{0, 0}, 10, ms(500)},
        {{0, 0}, 15, ms(250)},
        {{0, 0}, 20, {0, 0}},
        {{0, 0}, 20, {0, 0}}}},
      {"nanoseconds carry into seconds", {{ms(999), 5, ms(749)}, {{0, 999'000'001}, 10, {1, 498'000'001}}}},
  };
  for (const Case& c : cases) {
    // A new game for each case, as ticks and leftover time would otherwise run on into the next.
    WorldFixture fixture;
    LoadedGame game = game_over(fixture);
    for (const Step& step : c.steps) {
      game.advance_frame(step.elapsed);
      EXPECT_EQ(game.driver.ticks_completed, step.ticks_after) << c.name;
      EXPECT_EQ(game.driver.accumulator, step.left) << c.name;
    }
  }
}

TEST(FrameDriver, PartialTickAndSaturation) {
  WorldFixture fixture;
  LoadedGame game = game_over(fixture);
  game.advance_frame(ms(20));
  // 20 ms of a 50 ms tick is 0.4.
  EXPECT_FLOAT_EQ(game.partial_tick(), 0.4f);
  game.advance_frame({1, 0});
  // 1.02 s less five ticks leaves 0.77 s, over fifteen ticks' worth, yet the fraction stops at 1.
  EXPECT_EQ(game.partial_tick(), 1.0f);

  game.advance_frame({UINT64_MAX, 0});  // fits: 0.77 s were left
  EXPECT_EQ(game.driver.accumulator, (FrameDuration{UINT64_MAX, 520'000'000}));
  game.advance_frame({1, 0});  // overflows: saturated, then five ticks
  // The sum stops at the greatest duration, 999'999'999 ns in its second field, and the five ticks
  // then take 250'000'000 ns off it.
  EXPECT_EQ(game.driver.accumulator, (FrameDuration{UINT64_MAX, 749'999'999}));
  const std::uint64_t ticks = game.driver.ticks_completed;
  game.advance_frame({UINT64_MAX, 999'999'999});
  EXPECT_EQ(game.driver.ticks_completed, ticks + 5);
  EXPECT_EQ(frame_driver::add_saturating({UINT64_MAX, 999'999'999}, {0, 1}), (FrameDuration{UINT64_MAX, 999'999'999}));
}

// 49 ms runs no tick and leaves the same view object in place; 1 ms more completes the tick and
// puts a new one there. The old view keeps its counter of 0 for whoever still holds it. The world
// spawn is carried over as the same shared object, not as an equal copy.
TEST(FrameDriver, TheViewIsRebuiltOnlyWhenATickRanAndKeepsItsCarriedFields) {
  WorldFixture fixture;
  LoadedGame game = game_over(fixture);
  PublishedView& setup = game.published_view_mut();
  setup.attack_bases = AttackBases{3.0, 1.6};
  setup.last_death = DeathLocation{"voxelmoor", "overworld", {1, 2, 3}};
  setup.world_spawn = Shared<RespawnPoint>::make();
  const Shared<PublishedView> first = game.published_view();

  game.advance_frame(ms(49));
  EXPECT_TRUE(Shared<PublishedView>::same(first, game.published_view()));
  game.advance_frame(ms(1));
  ASSERT_FALSE(Shared<PublishedView>::same(first, game.published_view()));
  const PublishedView& next = *game.published_view();
  EXPECT_EQ(next.tick_counter, 1u);
  EXPECT_EQ(first->tick_counter, 0u);
  EXPECT_EQ(next.attack_bases, (AttackBases{3.0, 1.6}));
  EXPECT_EQ(next.last_death, first->last_death);
  EXPECT_TRUE(Shared<RespawnPoint>::same(*next.world_spawn, *first->world_spawn));
}

TEST(FrameDriver, WorldEventsAreAnnouncedThenStampedIntoTheBoundedQueue) {
  WorldFixture fixture;
  const IVec3 sensor{8, 64, 4};
  fixture.set(sensor, testing::block("voxelmoor:sculk_sensor",
                                     {{"power", "0"}, {"sculk_sensor_phase", "inactive"}, {"waterlogged", "false"}}));
  fixture.set({8, 64, 8}, testing::block("voxelmoor:water", {{"level", "0"}}));
  WorldTables tables;
  testing::install_vibration_tags(tables, {"voxelmoor:air", "voxelmoor:water"});
  LoadedGame game = game_over(fixture, std::move(tables));
  testing::add_vibration_sensor(game, sensor);
  // Fills the queue to its bound, so the splash only fits if an older event makes room for it.
  for (std::size_t i = 0; i < kEventQueueBound; ++i) game.queues.world_events.push(WorldEvent{});
  const std::int32_t splashing = testing::drop_stick_into_water(game, DVec3{8.5, 64.2, 8.5}).entity_id;
  game.advance_frame(ms(50));
  EXPECT_EQ(game.queues.world_events.size(), kEventQueueBound);
  EXPECT_EQ(game.queues.world_events.back().key, static_cast<std::uint32_t>(splashing));
  EXPECT_EQ(game.queues.world_events.back().stamp, 1u);
  // The splash is announced as a game event at its position.
  const std::optional<Vibration>& heard = testing::heard_vibration(game, sensor);
  ASSERT_TRUE(heard);
  EXPECT_EQ(heard->game_event, "voxelmoor:splash");
  EXPECT_EQ(heard->pos, (std::array<double, 3>{8.5, 64.2, 8.5}));
  EXPECT_TRUE(game.items.splash_events.empty());
}

// Records already waiting in the outputs are moved on by a frame that runs one tick. The source
// list must end up empty, or the next tick would send the same records again.
TEST(FrameDriver, AfterTickTransfersMoveTheTickListsIntoTheQueues) {
  WorldFixture fixture;
  LoadedGame game = game_over(fixture);
  game.outputs.positions.push_back(PositionRecord{"a", 1, 1, 1, 1, 1});
  game.outputs.entity_extinguishes.push_back(ExtinguishRecord{2, 2, 2});
  game.outputs.sounds.push_back(SoundRecord{SoundText::fixed("b"), 1, 1, PositionedSoundCategory::Player, 3, 3, 3});
  game.advance_frame(ms(50));
  EXPECT_EQ(game.queues.position_sounds.take().size(), 1u);
  EXPECT_EQ(game.queues.extinguish_sounds.take().size(), 1u);
  EXPECT_EQ(game.queues.sound_events.take().size(), 1u);
  EXPECT_TRUE(game.outputs.positions.empty());
}

}  // namespace
}  // namespace loam
