/*
 * Checks the rules a demo session applies inside a tick: inputs, movement, pose, view, survival
 * values, death and respawn. An input given to push_input waits in driver.input_ring and takes
 * effect in the next tick, so the tests push, tick and then read the session. Conditions that are
 * awkward to reach by play, such as zero health or another game mode, are written straight into
 * the session before the tick that should react to them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "session/game/demo/session.h"
#include "session/game/demo/tests/session_test_support.h"
#include "session/game/state/time_command.h"

namespace loam {
namespace {

using testing::run_ticks;

TEST(DemoSessionTick, CommandsAnswerThatTheyAreNotAvailableAndChangeNothing) {
  Session s = Session::new_demo();
  s.push_input(input::GameMode{.mode = GameMode::Creative});
  s.push_input(PlayerInput(InputKind::ShowSeed));
  s.push_input(PlayerInput(Shared<TimeCommand>{}));
  s.tick();
  EXPECT_EQ(s.player.game_mode, GameMode::Survival);
  ASSERT_EQ(s.command_feedback->size(), 3u);
  for (const ChatEntry& entry : *s.command_feedback) {
    EXPECT_EQ(entry.kind, ChatKind::CommandsNotAvailable);
    // Stamped with the counter after the tick that answered, as world events are.
    EXPECT_EQ(entry.stamp, 1u);
  }
  EXPECT_TRUE(s.driver.input_ring.empty());
}

TEST(DemoSessionTick, LookAndHotbarInputsIgnoreWhatIsOutOfRange) {
  Session s = Session::new_demo();
  // A non-finite yaw drops the whole look, so the valid pitch change of 0.5 is not applied either.
  s.push_input(input::Look{.yaw_change = std::nanf(""), .pitch_change = 0.5f});
  s.tick();
  EXPECT_EQ(s.player.yaw, 0.0f);
  EXPECT_EQ(s.player.pitch, 0.0f);
  s.push_input(input::Look{.yaw_change = 0.25f, .pitch_change = 10.0f});
  s.tick();
  EXPECT_EQ(s.player.yaw, 0.25f);
  // The pitch of 10 stops at a quarter turn, pi / 2, while the yaw of the same input goes through.
  EXPECT_EQ(s.player.pitch, 1.5707964f);

  // Neither an out-of-range slot nor the slot already selected may raise the revision; a real
  // change raises it by exactly one.
  const std::uint64_t revision = s.inventory->revision;
  s.push_input(input::SelectHotbarSlot{.slot = 9});
  s.push_input(input::SelectHotbarSlot{.slot = 0});
  s.tick();
  EXPECT_EQ(s.inventory->selected_slot, 0);
  EXPECT_EQ(s.inventory->revision, revision);
  s.push_input(input::SelectHotbarSlot{.slot = 2});
  s.tick();
  EXPECT_EQ(s.inventory->selected_slot, 2);
  EXPECT_EQ(s.inventory->revision, revision + 1);
  EXPECT_EQ(BlockKind{s.player.held_block_kind}, BlockKind::of(BlockKind::kStone));
}

TEST(DemoSessionTick, ANumberKeySwapWorksOnlyWhileAScreenIsOpen) {
  Session s = Session::new_demo();
  const input::NumberKeySwap swap{.slot_kind = 0, .slot_index = 2, .hotbar_index = 5};
  s.push_input(swap);
  s.tick();
  EXPECT_TRUE(s.inventory->main[2]);
  EXPECT_FALSE(s.inventory->main[5]);
  s.push_input(PlayerInput(InputKind::ToggleInventory));
  // Inputs are handled in the order pushed, so the screen is already open when the swap follows in
  // the same tick.
  s.push_input(swap);
  s.tick();
  EXPECT_FALSE(s.inventory->main[2]);
  ASSERT_TRUE(s.inventory->main[5]);
  EXPECT_EQ(s.inventory->main[5]->id, "voxelmoor:stone");
}

TEST(DemoSessionTick, FlyingSpeedChangesOnlyForSpectators) {
  Session s = Session::new_demo();
  s.push_input(input::FlyingSpeed{.steps = 4});
  s.tick();
  EXPECT_EQ(s.player.flight_speed, 0.05f);
  // Set directly, because the demo refuses the game mode command. From here 100 steps end at the
  // upper limit, 0.2.
  s.player.game_mode = GameMode::Spectator;
  s.push_input(input::FlyingSpeed{.steps = 100});
  s.tick();
  EXPECT_EQ(s.player.flight_speed, 0.2f);
}

TEST(DemoSessionTick, MovementValuesAreClampedAndNonFiniteOnesAreZero) {
  Session s = Session::new_demo();
  // Each value is repaired on its own: the NaN becomes 0 without discarding the jump or the
  // forward value, unlike a look input.
  s.push_input(input::Movement{.jump = 1, .forward = 3.0f, .sideways = std::nanf("")});
  s.tick();
  EXPECT_EQ(s.player.actions.movement_input.forward, 1.0f);
  EXPECT_EQ(s.player.actions.movement_input.strafe, 0.0f);
  EXPECT_EQ(s.player.actions.movement_input.jump, 1);
}

TEST(DemoSessionTick, AHeldUseButtonUsesInTheFirstTickThenEveryFourth) {
  Session s = Session::new_demo();
  s.push_input(input::UseButtonState{.held = 1});
  std::vector<std::int32_t> cooldowns;
  for (int i = 0; i < 9; ++i) {
    s.tick();
    cooldowns.push_back(s.player.actions.use_cooldown);
  }
  // A use sets the cooldown to 4. It counts down 3, 2, 1, and the tick that would bring it to 0
  // uses again, so uses fall in ticks 1, 5 and 9. One push suffices because the button stays held.
  EXPECT_EQ(cooldowns, (std::vector<std::int32_t>{4, 3, 2, 1, 4, 3, 2, 1, 4}));
}

TEST(DemoSessionTick, ACreativeDoubleTapTogglesFlyingOnlyInsideTheWindow) {
  for (const auto& [gap, toggles] : std::vector<std::pair<int, bool>>{{6, true}, {7, false}}) {
    Session s = Session::new_demo();
    s.player.game_mode = GameMode::Creative;
    s.push_input(input::Movement{.jump = 1});
    s.tick();
    s.push_input(input::Movement{.jump = 0});
    // The first press lands in tick 1 and the release in tick 2. With a gap of 6 these are ticks 2
    // to 6 and the second press lands in tick 7, still inside the window; a gap of 7 puts it in
    // tick 8, too late.
    run_ticks(s, gap - 1);
    s.push_input(input::Movement{.jump = 1});
    s.tick();
    EXPECT_EQ(s.player.flying, toggles) << gap;
  }
}

TEST(DemoSessionTick, TheFovModifierStaysInRange) {
  for (const float scale : {0.0f, 1.0f}) {
    Session s = Session::new_demo();
    s.set_fov_effect_scale(scale);
    s.player.effects.slot(EffectSlotId::Speed).effect = StatusEffect{kInfiniteEffectDuration, 120};
    run_ticks(s, 20);
    EXPECT_GE(s.player.view.current_fov, 0.1f);
    EXPECT_LE(s.player.view.current_fov, 1.5f);
    // A scale of 0 takes the effect out entirely, so even this strong speed effect leaves the
    // modifier at exactly 1.
    if (scale == 0.0f) {
      EXPECT_EQ(s.player.view.current_fov, 1.0f);
    }
  }
}

// The pose follows the room over the player's head: a stone one block up leaves room only to crawl,
// one at the feet leaves the pose as it was.
TEST(DemoSessionTick, ThePoseFollowsTheRoomOverThePlayersHead) {
  struct Case {
    const char* name;
    std::optional<std::int32_t> stone_y;
    std::uint8_t sneak, mode;
    bool flying;
    Pose expected;
  };
  const std::vector<Case> cases = {
      {"open standing", std::nullopt, 0, 0, false, Pose::Standing},
      {"open sneaking", std::nullopt, 1, 0, false, Pose::Crouching},
      {"sneaking in flight", std::nullopt, 1, 0, true, Pose::Standing},
      {"low ceiling", 4, 0, 0, false, Pose::Crawling},
      {"no room at all", 3, 0, 0, false, Pose::Crouching},
      {"spectator in stone", 3, 1, 3, false, Pose::Standing},
  };
  for (const Case& c : cases) {
    Session s = Session::new_demo();
    // Starting crouched tells a kept pose from a chosen one: with stone at the feet no pose fits
    // and Crouching stays, while the open case must change to Standing.
    s.player.pose = Pose::Crouching;
    s.player.game_mode = static_cast<GameMode>(c.mode);
    s.player.flying = c.flying;
    s.player.actions.sneaking = c.sneak;
    if (c.stone_y) s.world.set_block({0, *c.stone_y, 5}, BlockKind::of(BlockKind::kStone));
    // Running this step alone keeps the player at y 3.0, so the stone's height alone decides the
    // room.
    demo_tick::player_values_and_entities(s, demo_tick::TickStart{s.player.pose, 0.1f, 0.1f});
    EXPECT_EQ(s.player.pose, c.expected) << c.name;
  }
}

// The travel walks slowly on the crouch the movement preparation decides, not on the pose the last
// tick left: a flyer never crouches, and a crouched pose with room to stand and the sneak key up since
// the last pose step (as after a respawn) walks at full speed.
TEST(DemoSessionTick, TheTravelWalksSlowlyOnThisTicksCrouchNotOnThePose) {
  struct Case {
    const char* name;
    bool flying;
    std::uint8_t sneak_key_before;
    bool slowed;
  };
  const Case cases[] = {
      {"flying, crouched pose", true, 1, false},
      {"walking, crouched pose, sneak key up", false, 0, false},
      {"walking, crouched pose, sneak key held", false, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives the horizontal speed after one tick of walking forward in a fresh session. Both calls
    // use the same flying flag, so only the pose and the sneak key differ.
    const auto moved = [&c](Pose pose, std::uint8_t sneak_key) {
      Session s = Session::new_demo();
      s.player.game_mode = GameMode::Creative;
      s.player.flying = c.flying ? 1 : 0;
      s.player.pose = pose;
      s.player_phases.shift_key_down = sneak_key;
      s.player.actions.sneaking = sneak_key;
      s.push_input(input::Movement{.forward = 1.0f});
      s.tick();
      return std::hypot(s.player.motion[0], s.player.motion[2]);
    };
    const double standing = moved(Pose::Standing, 0);
    const double crouched = moved(Pose::Crouching, c.sneak_key_before);
    // Without this, two players who never moved would pass the equality below.
    ASSERT_GT(standing, 0.0);
    if (c.slowed) {
      EXPECT_LT(crouched, standing);
    } else {
      EXPECT_EQ(crouched, standing);
    }
  }
}

TEST(DemoSessionTick, StandingStillKeepsAirAndDecaysTheBob) {
  Session s = Session::new_demo();
  s.survival.health_and_food.air = 100;
  s.player.view.current_bob = 0.1f;
  s.tick();
  // One tick gives back 4 air and leaves the bob 0.6 of its value.
  EXPECT_EQ(s.survival.health_and_food.air, 104);
  EXPECT_FLOAT_EQ(s.player.view.current_bob, 0.06f);
}

TEST(DemoSessionTick, PeacefulRegenerationHealsEveryTwentyTicks) {
  Session s = Session::new_demo();
  s.food_rules.difficulty = 0;
  s.survival.health_and_food.health = 10.0f;
  s.survival.health_and_food.food_level = 10;
  run_ticks(s, 20);
  EXPECT_EQ(s.survival.health_and_food.health, 11.0f);
  EXPECT_EQ(s.survival.health_and_food.food_level, 12);
}

TEST(DemoSessionTick, InputsWhileDeadAreConsumedAndRespawnWaitsForAReadyDeath) {
  Session s = Session::new_demo();
  // This carried stack makes the death drops fail, so the state stays Dead instead of reaching
  // RespawnAvailable and the respawn input has no effect.
  PlayerInventory::make_mut(s.inventory).carried = ItemStack::make("voxelmoor:dirt", 1, 64, NbtTag(NbtCompound{}));
  s.survival.health_and_food.health = 0.0f;
  s.tick();
  ASSERT_TRUE(s.dead());
  EXPECT_EQ(s.survival.death.state, DeathState::Dead);
  EXPECT_EQ(s.survival.death.drops_failed, 1);
  s.push_input(PlayerInput(InputKind::Respawn));
  s.push_input(input::SelectHotbarSlot{.slot = 3});
  s.tick();
  EXPECT_TRUE(s.dead());
  // Inputs are used up while dead, so the slot choice cannot come into force after a later
  // respawn.
  EXPECT_TRUE(s.driver.input_ring.empty());
  EXPECT_EQ(s.inventory->selected_slot, 0);
  // The starter stacks stay when the drain fails.
  EXPECT_TRUE(s.inventory->main[0]);
}

TEST(DemoSessionTick, ARespawnKeepsTheExperienceAndThePoseAndComesBackOnTheFirstSlot) {
  Session s = Session::new_demo();
  s.survival.experience.level = 3;
  s.survival.experience.progress = 0.25f;
  s.survival.experience.total = 30;
  s.survival.score = 12;
  PlayerInventory::make_mut(s.inventory).selected_slot = 2;
  s.player.actions.sneaking = 1;
  s.player.yaw = 1.0f;
  s.player.effects.slot(EffectSlotId::Speed).effect = StatusEffect{100, 0, {}, {}};
  (void)s.randoms[0].next(32);
  s.survival.health_and_food.health = 0.0f;
  s.tick();
  ASSERT_TRUE(s.dead());
  ASSERT_EQ(s.survival.death.state, DeathState::RespawnAvailable);
  EXPECT_EQ(s.player.pose, Pose::Crouching);
  s.push_input(PlayerInput(InputKind::Respawn));
  s.tick();
  ASSERT_FALSE(s.dead());
  EXPECT_EQ(s.survival.experience.level, 3);
  EXPECT_EQ(s.survival.experience.progress, 0.25f);
  EXPECT_EQ(s.survival.experience.total, 30);
  EXPECT_EQ(s.survival.score, 0);
  EXPECT_EQ(s.survival.health_and_food.health, 20.0f);
  EXPECT_EQ(s.inventory->selected_slot, 0);
  EXPECT_EQ(s.player.yaw, 0.0f);
  // Still crouched: the view starts at the crouching eye, and the next tick's pose step decides.
  EXPECT_EQ(s.player.pose, Pose::Crouching);
  EXPECT_EQ(s.player.view.current_eye_height, pose_eye_height(Pose::Crouching));
  EXPECT_EQ(s.player.actions.sneaking, 0);
  EXPECT_FALSE(s.player.effects.slot(EffectSlotId::Speed).occupied());
  // A number was drawn before the death, so this state shows that the respawn starts the generator
  // again from seed 0.
  EXPECT_EQ(s.randoms[0].state(), Lcg48Random(0).state());
}

}  // namespace
}  // namespace loam

namespace loam {
namespace {

TEST(DemoSessionTick, SlotClicksWorkOutsideSpectatorModeOnly) {
  for (const std::uint8_t mode : {0, 3}) {
    Session s = Session::new_demo();
    s.player.game_mode = static_cast<GameMode>(mode);
    s.push_input(PlayerInput(InputKind::ToggleInventory));
    s.push_input(input::ClickSlot{.slot_kind = 0, .slot_index = 1, .button = 0});
    s.tick();
    // The stack is either carried or still in slot 1: a survival click lifts it, a spectator click
    // leaves it.
    EXPECT_EQ(s.inventory->carried.has_value(), mode == 0) << int(mode);
    EXPECT_EQ(s.inventory->main[1].has_value(), mode == 3);
  }
}

TEST(DemoSessionTickDeathTest, AnImpossibleScheduledCheckStopsTheProgram) {
  Session s = Session::new_demo();
  s.block_checks.push_back({0, {0, 2, 5}, static_cast<BlockCheckKind>(7)});
  // The tick runs in a child process, and the text must appear in its error output.
  EXPECT_DEATH(s.tick(), "checked scheduled tick");
}

}  // namespace
}  // namespace loam
