/*
 * Feeds player inputs to the input phase and reads the result back from the game's player,
 * inventory and dropped items. input_phase::dispatch applies one input at once, which suits the
 * tests of a single input's effect. input_phase::run takes a whole tick instead: it counts the
 * cooldowns down, handles what was pushed and lets held buttons act. State carries over between
 * calls on one ActionGame, so later expectations in a test build on the inputs before them.
 */
#include "session/game/tick/input_phase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "session/game/state/tests/actions_test_support.h"

namespace loam {
namespace {

using testing::ActionGame;
using testing::stack_of;

TEST(InputPhase, MovementAndLookInputsClampAndRefuseNonFiniteValues) {
  ActionGame t = ActionGame::make();
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float sideways, forward;
    MovementInput stored;
  };
  // Each component is judged alone: with a NaN sideways the forward 0.25 is still stored. An
  // infinite one is stored as 0, not as the clamp's 1 or -1, so finiteness has to be looked at
  // before clamping.
  for (const Case& c :
       {Case{2.0f, -3.0f, {1.0f, -1.0f, 1}}, Case{inf, -inf, {0.0f, 0.0f, 1}}, Case{nan, 0.25f, {0.0f, 0.25f, 1}}}) {
    // The input takes forward before sideways, while the stored value and the cases have sideways
    // first.
    input_phase::dispatch(t.game, input::Movement{InputKind::Movement, 1, c.forward, c.sideways});
    EXPECT_EQ(t.game.player.actions.movement_input, c.stored) << c.sideways << " " << c.forward;
  }

  t.game.player.yaw = 0.5f;
  t.game.player.pitch = 0.25f;
  // Unlike movement, a look with one bad component is dropped whole: the finite 0.1 does not reach
  // the pitch either.
  input_phase::dispatch(t.game, input::Look{InputKind::Look, nan, 0.1f});
  EXPECT_EQ(t.game.player.yaw, 0.5f);
  EXPECT_EQ(t.game.player.pitch, 0.25f);
  // Looks are added to the angles: yaw 0.5 + 0.25 = 0.75, while pitch 0.25 + 10 stops at half pi.
  input_phase::dispatch(t.game, input::Look{InputKind::Look, 0.25f, 10.0f});
  EXPECT_EQ(t.game.player.yaw, 0.75f);
  EXPECT_EQ(t.game.player.pitch, 1.5707964f);
  input_phase::dispatch(t.game, input::Look{InputKind::Look, 0.0f, -inf});
  EXPECT_EQ(t.game.player.pitch, 1.5707964f);
}

TEST(InputPhase, HotbarSelectionAndFlyingSpeed) {
  ActionGame t = ActionGame::make();
  // The revision tells a real change from a selection that changed nothing, so neither a repeated
  // nor an out-of-range slot may raise it.
  const std::uint64_t revision = t.game.inventory->revision;
  input_phase::dispatch(t.game, input::SelectHotbarSlot{InputKind::SelectHotbarSlot, 0});  // already selected
  input_phase::dispatch(t.game, input::SelectHotbarSlot{InputKind::SelectHotbarSlot, 9});  // no hotbar slot
  EXPECT_EQ(t.game.inventory->revision, revision);
  EXPECT_EQ(t.game.inventory->selected_slot, 0);
  input_phase::dispatch(t.game, input::SelectHotbarSlot{InputKind::SelectHotbarSlot, 4});
  EXPECT_EQ(t.game.inventory->selected_slot, 4);
  EXPECT_EQ(t.game.inventory->revision, revision + 1);

  t.game.player.flight_speed = 0.05f;
  input_phase::dispatch(t.game, input::FlyingSpeed{InputKind::FlyingSpeed, 200});
  EXPECT_EQ(t.game.player.flight_speed, 0.05f);  // only spectators scroll their speed
  t.game.player.game_mode = GameMode::Spectator;
  input_phase::dispatch(t.game, input::FlyingSpeed{InputKind::FlyingSpeed, 200});
  EXPECT_EQ(t.game.player.flight_speed, 0.2f);
  // The speed ends at exactly 0; scrolling far down must not turn it negative.
  input_phase::dispatch(t.game, input::FlyingSpeed{InputKind::FlyingSpeed, -1000});
  EXPECT_EQ(t.game.player.flight_speed, 0.0f);
}

TEST(InputPhase, PreambleCountsDownAndTheHeldBlockKindFollowsEveryInput) {
  ActionGame t = ActionGame::make();
  t.game.player.actions.hurt_cooldown = 1;
  t.game.player.actions.use_cooldown = 2;
  t.hold(stack_of("voxelmoor:stone", 3));
  t.inv().main[1] = stack_of("voxelmoor:stick");
  t.attach_closed_chest({0, 64, 2}, stack_of("voxelmoor:apple"));
  // Slot 0 is selected already, so the held block kind has to be worked out even after an input
  // that changes no selection.
  t.push(input::SelectHotbarSlot{InputKind::SelectHotbarSlot, 0});
  input_phase::run(t.game);
  EXPECT_EQ(t.game.player.actions.hurt_cooldown, 0);
  EXPECT_EQ(t.game.player.actions.ticks_alive, 1);
  EXPECT_EQ(t.game.player.actions.use_cooldown, 1);
  EXPECT_EQ(t.game.player.held_block_kind, BlockKind::from_name("voxelmoor:stone")->value);
  EXPECT_TRUE(t.chest_written_back({0, 64, 2}, stack_of("voxelmoor:apple")));

  // Slot 1 holds a stick, which is no block, so the kind must go back to the "none" value instead
  // of keeping the stone's.
  t.push(input::SelectHotbarSlot{InputKind::SelectHotbarSlot, 1});
  input_phase::run(t.game);
  EXPECT_EQ(t.game.player.actions.hurt_cooldown, 0);  // never below 0
  EXPECT_EQ(t.game.player.held_block_kind, kNoHeldBlockKind);
}

// Each use restarts the cooldown at 4, which the following ticks count down.
TEST(InputPhase, AHeldUseButtonUsesEveryFourTicks) {
  ActionGame t = ActionGame::make();
  t.push(input::UseButtonState{InputKind::UseButtonState, 1});
  std::vector<int> use_ticks;
  for (int tick = 1; tick <= 9; ++tick) {
    input_phase::run(t.game);
    // The cooldown reads 4 only on a tick that used: after tick 1 it falls to 3, 2 and 1, and tick
    // 5 brings it to 0 and uses again. The button is pushed once and stays held.
    if (t.game.player.actions.use_cooldown == 4) use_ticks.push_back(tick);
  }
  EXPECT_EQ(use_ticks, (std::vector<int>{1, 5, 9}));
}

// The held attack's breaking tick, with nothing under the crosshair, ends the breaking that was under
// way; where no tick runs it stays.
TEST(InputPhase, AnOpenScreenStopsTheHeldUseButNotTheHeldAttack) {
  ActionGame t = ActionGame::make();
  t.game.player.actions.use_held = 1;
  t.game.player.actions.attack_held = 1;
  t.game.player.mining = loam::testing::breaking_at({1, 63, 0}, 0.5f);
  t.inv().screen = InventoryScreen{InventoryOwnScreen{}};
  input_phase::run(t.game);
  // A use would have left the cooldown at 4.
  EXPECT_EQ(t.game.player.actions.use_cooldown, 0);  // no use
  EXPECT_FALSE(t.game.player.mining.breaking());

  // In adventure mode, or while eating, the held attack does not break either.
  for (auto prepare : {+[](LoadedGame& g) { g.player.game_mode = GameMode::Adventure; },
                       +[](LoadedGame& g) { g.player.active_use.state = ItemSlotKind::Main; }}) {
    ActionGame u = ActionGame::make();
    u.game.player.actions.attack_held = 1;
    u.game.player.mining = loam::testing::breaking_at({1, 63, 0}, 0.5f);
    prepare(u.game);
    input_phase::run(u.game);
    EXPECT_TRUE(u.game.player.mining.breaking());
  }
}

TEST(InputPhase, AnAttackShortOfItsChargeSkipsTheStepsAfterTheInput) {
  ActionGame t = ActionGame::make();
  t.hold(stack_of("voxelmoor:iron_spear"));
  // At speed 4.0 a full charge takes 20 / 4 = 5 ticks, so 3 ticks give 3 / 5 = 0.6.
  t.game.player.actions.attack_cooldown.ticks_since_attack = 3;  // charge 0.6 at speed 4.0
  t.attach_closed_chest({0, 64, 2}, stack_of("voxelmoor:apple"));
  t.push(PlayerInput(InputKind::Attack));
  input_phase::run(t.game);
  // A tick that runs to its end writes the closed chest back, as the preamble test shows; the
  // container still being there proves that the later steps were skipped. The button counts as
  // held all the same.
  EXPECT_TRUE(t.game.inventory->container);
  EXPECT_EQ(t.game.player.actions.attack_held, 1);
  EXPECT_EQ(t.game.player.hands.swinging_hand, HeldHand::None);
}

TEST(InputPhase, NumberKeySwapTargetsTheOffhandWhenItsFlagIsSet) {
  ActionGame t = ActionGame::make();
  t.inv().screen = InventoryOwnScreen{};
  t.inv().main[12] = stack_of("voxelmoor:stone", 5);
  t.inv().main[3] = stack_of("voxelmoor:apple", 2);
  // Slot 12 with hotbar slot 3, then with the offhand.
  input_phase::dispatch(t.game, input::NumberKeySwap{InputKind::NumberKeySwap, 0, 12, 3, 0});
  ASSERT_TRUE(t.game.inventory->main[3] && t.game.inventory->main[12]);
  EXPECT_EQ(t.game.inventory->main[3]->id, "voxelmoor:stone");
  EXPECT_EQ(t.game.inventory->main[12]->id, "voxelmoor:apple");
  // With the flag set, hotbar slot 3 is ignored: the apples that the first swap left in slot 12 go
  // to the empty offhand, and the stone stays in slot 3.
  input_phase::dispatch(t.game, input::NumberKeySwap{InputKind::NumberKeySwap, 0, 12, 3, 1});
  ASSERT_TRUE(t.game.inventory->offhand);
  EXPECT_EQ(t.game.inventory->offhand->id, "voxelmoor:apple");
  EXPECT_FALSE(t.game.inventory->main[12]);
  EXPECT_EQ(t.game.inventory->main[3]->id, "voxelmoor:stone");
  // A spectator swaps nothing.
  t.game.player.game_mode = GameMode::Spectator;
  // Slot 3 and the offhand both hold a stack by now, so a swap would show on either side.
  input_phase::dispatch(t.game, input::NumberKeySwap{InputKind::NumberKeySwap, 0, 3, 0, 1});
  EXPECT_EQ(t.game.inventory->offhand->id, "voxelmoor:apple");
  EXPECT_EQ(t.game.inventory->main[3]->id, "voxelmoor:stone");
}

TEST(InputPhase, DroppingTheSelectedStackThrowsItAndReleasesTheAttack) {
  ActionGame t = ActionGame::make();
  t.hold(stack_of("voxelmoor:stone", 5));
  t.game.player.actions.attack_held = 1;
  t.game.player.mining = loam::testing::breaking_at({1, 63, 0}, 0.5f);
  input_phase::dispatch(t.game, input::DropSelected{InputKind::DropSelected, 0});
  ASSERT_EQ(t.dropped().size(), 1u);
  EXPECT_EQ(t.dropped()[0].count, 1);
  EXPECT_NE(t.game.items.items[0].thrower, Thrower::None);  // the player is the thrower
  EXPECT_EQ(t.game.inventory->main[0]->count, 4);
  EXPECT_EQ(t.game.player.actions.attack_held, 0);
  EXPECT_FALSE(t.game.player.mining.breaking());
  // The flag 1 throws the whole stack: the 4 left after the single throw leave as one item and the
  // slot becomes empty.
  input_phase::dispatch(t.game, input::DropSelected{InputKind::DropSelected, 1});
  EXPECT_EQ(t.dropped().at(1).count, 4);
  EXPECT_FALSE(t.game.inventory->main[0]);
}

}  // namespace
}  // namespace loam
