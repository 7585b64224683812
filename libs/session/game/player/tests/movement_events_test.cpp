/*
 * Checks when a moving player makes a step or swim event, by listening with a sculk sensor beside
 * the path. StepWorld builds the world, and each call to `walk` hands one tick of movement to
 * movement_game_events. The walked distance and the next threshold are kept in the player phases
 * between calls, while `listen` clears only the sensor, so distance adds up across ticks and each
 * event can still be seen on its own.
 */
#include "session/game/player/movement_events.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "session/blocks/changes/game_events.h"
#include "session/game/state/loaded_game.h"
#include "testing/block_game_fixture.h"

namespace loam {
namespace {

using testing::block;
using testing::BlockGameFixture;
using testing::WorldFixture;

constexpr IVec3 kMovementEventsSensor{3, 32, 0};

// A world of stone up to y 31 with a listening sensor beside the walk and the two movement events
// among the vibrations.
class StepWorld {
 public:
  // Passing false leaves out the climbable tag, which the step code needs before it can judge a
  // block.
  explicit StepWorld(bool climbable_tag = true)
      : fx_(
            [](WorldFixture& w) {
              w.set(kMovementEventsSensor,
                    block("voxelmoor:sculk_sensor",
                          {{"power", "0"}, {"sculk_sensor_phase", "inactive"}, {"waterlogged", "false"}}));
              // Two blocks of water at z 3, clear of the walk along x, for the swimming test.
              w.fill({0, 33, 3}, {0, 34, 3}, "voxelmoor:water");
            },
            testing::BlockGameData::with_tables([climbable_tag](WorldTables& t) {
              VibrationGameEventTags events;
              events.vibrations = {"voxelmoor:step", "voxelmoor:swim"};
              VibrationTags blocks;
              blocks.all_blocks = **t.blockstate_asset_ids;
              t.vibration_tags =
                  Shared<std::pair<VibrationGameEventTags, VibrationTags>>::make(std::move(events), blocks);
              if (climbable_tag) {
                BlockTagSet tag;
                tag.tags[ResourceId{"voxelmoor", "climbable"}] = {"voxelmoor:ladder"};
                tag.block_ids = {"voxelmoor:stone", "voxelmoor:ladder", "voxelmoor:water", "voxelmoor:air"};
                t.climbable_tag = Shared<BlockTagSet>::make(std::move(tag));
              }
            })) {
    LoadedGame& game = fx_.game();
    // Needs the finished fixture, since the listener is stored in the game's own sensor map. Until
    // it is there, `heard` has no entry to look up.
    listen();
    game.player.position = {0.5, 32.0, 0.5};
    game.player.on_ground = 1;
  }

  LoadedGame& game() { return fx_.game(); }
  // A fresh listener, so the next event is heard whatever the last tick kept.
  void listen() {
    game().residency.sculk.sensors.insert_or_assign(kMovementEventsSensor,
                                                    SensorListener{VibrationListener{}, 0, SensorVariant::Plain});
  }
  // Refers into the sensor map, so the next `listen` resets what it shows.
  const std::optional<Vibration>& heard() {
    return game().residency.sculk.sensors.at(kMovementEventsSensor).listener.selector.event;
  }

  // One tick's walk of `dx` along x on the stone below.
  void walk(double dx) {
    MovementEventInput input;
    input.movement = {dx, 0.0, 0.0};
    input.supporting_block = IVec3{0, 31, 0};
    input.on_block = IVec3{0, 31, 0};
    movement_game_events(GameEventContext(game()), game().player_phases, input);
  }

 private:
  BlockGameFixture fx_;
};

TEST(MovementEvents, OneStepPerWholeWalkedDistance) {
  StepWorld world;
  std::vector<int> steps;
  for (int tick = 1; tick <= 14; ++tick) {
    world.listen();
    world.walk(0.3);  // 0.18 of walked distance a tick
    if (world.heard()) {
      steps.push_back(tick);
      EXPECT_EQ(world.heard()->game_event, "voxelmoor:step");
      EXPECT_EQ(world.heard()->pos, (std::array{0.5, 32.0, 0.5})) << "at the player";
    }
  }
  // The first movement passes the threshold of 0 and sets the next to 1. Six ticks give 1.08,
  // eleven give 1.98 and twelve give 2.16, so the steps fall on ticks 1, 6 and 12 and the next
  // waits for 3.
  EXPECT_EQ(steps, (std::vector<int>{1, 6, 12}));
  EXPECT_EQ(world.game().player_phases.step_events.next_event, 3.0f);
}

TEST(MovementEvents, SneakingFlyingAndAnUnreadableBlockMakeNoEvent) {
  {
    StepWorld world;
    world.game().player.actions.sneaking = 1;
    // A movement of 2 counts as 1.2 and would make a step at once. Sneaking must also leave the
    // walked distance at 0, or the held back step would follow on standing up.
    world.walk(2.0);
    EXPECT_FALSE(world.heard()) << "sneaking on the ground";
    EXPECT_EQ(world.game().player_phases.step_events.walked, 0.0f);
  }
  {
    StepWorld world;
    MovementEventInput input;
    input.movement = {2.0, 0.0, 0.0};
    input.flying = true;
    movement_game_events(GameEventContext(world.game()), world.game().player_phases, input);
    EXPECT_FALSE(world.heard()) << "flying";
  }
  {
    StepWorld world(false);
    world.walk(2.0);
    EXPECT_FALSE(world.heard());
    EXPECT_FALSE(world.game().player_phases.step_events.enabled) << "without the climbable tag nothing can be read";
  }
}

TEST(MovementEvents, ASwimmerInWaterSwims) {
  StepWorld world;
  LoadedGame& game = world.game();
  // Inside the lower water block and off the ground. The swimming flag, in_water and the block all
  // agree, so the event is a swim and not a step.
  game.player.position = {0.5, 33.5, 3.5};
  game.player.on_ground = 0;
  game.player_phases.swimming = 1;
  MovementEventInput input;
  input.movement = {0.0, 0.0, 2.0};
  input.in_water = true;
  input.on_block = IVec3{0, 33, 3};
  movement_game_events(GameEventContext(game), game.player_phases, input);
  ASSERT_TRUE(world.heard());
  EXPECT_EQ(world.heard()->game_event, "voxelmoor:swim");
}

}  // namespace
}  // namespace loam
