/*
 * Presses, holds and releases the attack button of a player who aims at one unlit redstone ore,
 * then checks the ore, the swing, the attack timer and the held-button mark. Each case builds its
 * game with aiming_game, sets the answers the fake inventory will give, and calls the breaking
 * functions directly or pushes inputs and runs the input phase. The fake records its calls,
 * targets and rays, so a case can also prove that a step was not reached. Those records grow over
 * a whole case, which is why later checks compare sizes or look at the last entry.
 */
#include "session/game/breaking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

#include "session/game/input_phase.h"
#include "session/game/tests/actions_test_support.h"

namespace loam {
namespace {

using testing::ActionGame;
using testing::stack_of;

// The fake logs one name per call, so this tells how often a step ran, whatever ran in between.
std::size_t count_of(const std::vector<std::string>& calls, std::string_view name) {
  return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), name));
}

constexpr IVec3 kOre{2, 63, 1};          // world coordinates
constexpr IVec3 kOreLocal{-14, 63, 17};  // the same block from the origin (16, 0, -16)

// A game aiming at the unlit redstone ore at world (2, 63, 1) while the origin is (16, 0, -16).
ActionGame aiming_game() {
  ActionGame t = ActionGame::make([](testing::WorldFixture& f) {
    f.set(kOre, testing::block("voxelmoor:redstone_ore", {{"lit", "false"}}));
  });
  // With this origin the world position (2, 63, 1) becomes (2 - 16, 63 - 0, 1 + 16) = (-14, 63,
  // 17), which is what aim_at is given. Changing one of the three constants means changing the
  // others.
  t.game.world.origin = {16, 0, -16};
  t.aim_at(kOreLocal);
  return t;
}

// "lit", "unlit" or the block's name when the ore is gone.
std::string ore(const ActionGame& t) {
  const BlockState* state = t.game.world.world->state(t.game.block_at(kOre));
  if (state->name != "voxelmoor:redstone_ore") return state->name;
  return state->properties.at("lit") == "true" ? "lit" : "unlit";
}

TEST(Breaking, APressLightsTheOreAndBreaksWhatOneStepFinishes) {
  ActionGame t = aiming_game();
  t.game.player.game_mode = 1;
  t.game.player.mining_values = MiningValues{3.0, 1.5, 0.2};
  // The fake reports the ore's block as broken on the first step, so the press itself must leave
  // air behind.
  t.inventory.continue_answer = BreakStep{1, {2, 63, 1}};
  EXPECT_TRUE(breaking::attack(t.game));
  EXPECT_EQ(ore(t), "voxelmoor:air");
  EXPECT_EQ(t.game.player.actions.attack_held, 1);
  EXPECT_EQ(t.game.player.actions.attack_result, 1);
  EXPECT_NE(t.game.player.hands.swinging_hand, kNoSwing);
  ASSERT_EQ(t.inventory.breaking_targets.size(), 1u);
  ASSERT_TRUE(t.inventory.breaking_targets[0]);
  // The aim was given relative to the origin, but the target handed to the inventory is in world
  // coordinates.
  EXPECT_EQ(t.inventory.breaking_targets[0]->position, kOre);
  EXPECT_EQ(t.inventory.breaking_contexts[0].mining_efficiency, 3.0);

  // Without a target both counts of the attack timer restart.
  t.inventory.ray = RayHit{};
  // Both counts start above zero, so the zeros below can come only from this press.
  t.game.player.actions.attack_cooldown.ticks_since_attack = 7;
  t.game.player.actions.attack_cooldown.charge_ticks = 7;
  breaking::attack(t.game);
  EXPECT_EQ(t.game.player.actions.attack_cooldown.ticks_since_attack, 0);
  EXPECT_EQ(t.game.player.actions.attack_cooldown.charge_ticks, 0);
  // A press at nothing still reaches the inventory, with an empty target.
  ASSERT_EQ(t.inventory.breaking_targets.size(), 2u);
  EXPECT_FALSE(t.inventory.breaking_targets.back());

  // A press that breaks nothing yet lights the ore.
  ActionGame survival = aiming_game();
  EXPECT_TRUE(breaking::attack(survival.game));
  EXPECT_EQ(ore(survival), "lit");
}

TEST(Breaking, ASpearNeverBreaksUnlessItsPatchRemovesThePiercing) {
  // Both rounds hold the same spear; the patch that removes the piercing component is the one
  // difference, so it alone decides whether breaking is started and continued.
  for (const bool removed : {false, true}) {
    ActionGame t = aiming_game();
    t.hold(stack_of("voxelmoor:iron_spear", 1, removed ? "{'!voxelmoor:piercing_weapon':{}}" : "{}"));
    t.game.player.actions.attack_cooldown.ticks_since_attack = 5;  // full charge at speed 4.0
    EXPECT_TRUE(breaking::attack(t.game)) << removed;
    breaking::continue_breaking(t.game);
    EXPECT_EQ(count_of(t.inventory.calls, "continue_breaking"), removed ? 1u : 0u) << removed;
    EXPECT_EQ(count_of(t.inventory.calls, "tick_breaking"), removed ? 1u : 0u) << removed;
    EXPECT_EQ(t.game.player.actions.attack_held, 1) << removed;
    if (!removed) {
      // The piercing press uses up the charge: the count goes from 5 back to 0.
      EXPECT_EQ(t.game.player.actions.attack_cooldown.ticks_since_attack, 0);
    }
  }
}

TEST(Breaking, TheMinimumAttackChargeGatesThePress) {
  struct Case {
    const char* name;
    std::string_view id;
    std::string_view patch;
    std::int32_t ticks;
    bool met;
  };
  // At speed 4.0 a spear is fully charged after 5 ticks, so 3 and 4 fall short. The stick rows
  // test the component itself: a minimum of 1.5, 0 or NaN does not hold back even a press at 0
  // ticks, while 0.5 does hold back one at 2 ticks.
  for (const Case& c : {
           Case{"spear after 3 ticks", "voxelmoor:iron_spear", "{}", 3, false},
           Case{"spear after 4 ticks", "voxelmoor:iron_spear", "{}", 4, false},
           Case{"spear after 5 ticks", "voxelmoor:iron_spear", "{}", 5, true},
           Case{"minimum above one", "voxelmoor:stick", "{'voxelmoor:minimum_attack_charge':1.5f}", 0, true},
           Case{"minimum zero", "voxelmoor:stick", "{'voxelmoor:minimum_attack_charge':0.0f}", 0, true},
           Case{"minimum NaN", "voxelmoor:stick", "", 0, true},
           Case{"minimum half", "voxelmoor:stick", "{'voxelmoor:minimum_attack_charge':0.5f}", 2, false},
       }) {
    ActionGame t = aiming_game();
    // An empty patch marks the NaN row, whose component is built directly as a float tag below
    // instead of coming from patch text.
    ItemStack held = stack_of(c.id, 1, c.patch.empty() ? "{}" : c.patch);
    if (c.patch.empty()) {
      held.components = NbtTag(NbtCompound{{NbtEntry{tarn::from_str("voxelmoor:minimum_attack_charge"),
                                                     NbtTag(std::numeric_limits<float>::quiet_NaN())}}});
    }
    t.hold(std::move(held));
    t.game.player.actions.attack_cooldown.ticks_since_attack = c.ticks;
    // A refused press returns false and leaves the hand still; the two always go together in these
    // rows.
    EXPECT_EQ(breaking::attack(t.game), c.met) << c.name;
    EXPECT_EQ(t.game.player.hands.swinging_hand != kNoSwing, c.met) << c.name;
    EXPECT_EQ(t.game.player.actions.attack_held, 1) << c.name;  // held in survival either way
  }
}

TEST(Breaking, AdventureModeSwingsButNeverLightsOrBreaks) {
  ActionGame t = aiming_game();
  t.game.player.game_mode = 2;
  // The fake would report the ore as broken if it were asked, so an ore that is still there shows
  // the answer was never applied.
  t.inventory.continue_answer = BreakStep{1, {2, 63, 1}};
  EXPECT_TRUE(breaking::attack(t.game));
  EXPECT_NE(t.game.player.hands.swinging_hand, kNoSwing);
  EXPECT_EQ(ore(t), "unlit");
  // The adventurer's press swings the hand yet leaves the button unmarked, unlike the survival
  // presses above.
  EXPECT_EQ(t.game.player.actions.attack_held, 0);

  // Short of the charge an adventurer's press is dropped without marking the button.
  t.hold(stack_of("voxelmoor:iron_spear"));
  // Clears the swing of the first press, so the check below sees just the second one.
  t.game.player.hands = HandAnimation{};
  EXPECT_FALSE(breaking::attack(t.game));
  EXPECT_EQ(t.game.player.hands.swinging_hand, kNoSwing);

  // The spectator's press also returns true, so the result cannot tell it from a real one. The
  // unchanged ray count does: the press ended before a ray was cast.
  const std::size_t rays = t.inventory.rays.size();
  t.game.player.game_mode = 3;
  EXPECT_TRUE(breaking::attack(t.game));
  EXPECT_EQ(t.inventory.rays.size(), rays);  // the spectator's press was ignored
  EXPECT_EQ(ore(t), "unlit");
}

TEST(Breaking, ReleasingLosesTheProgressAndEatingOnlyMarksTheButton) {
  ActionGame t = aiming_game();
  t.game.player.mining = loam::testing::breaking_at({2, 63, 1}, 0.7f);
  t.game.player.actions.attack_held = 1;
  t.game.player.actions.attack_result = 1;
  t.push(PlayerInput(InputKind::StopBreaking));
  // One run handles the release and must not continue the old breaking in the same phase, hence
  // the count of zero tick_breaking calls below.
  input_phase::run(t.game);
  EXPECT_FALSE(t.game.player.mining.breaking());
  EXPECT_EQ(t.game.player.actions.attack_held, 0);
  EXPECT_EQ(t.game.player.actions.attack_result, 0);
  EXPECT_EQ(count_of(t.inventory.calls, "tick_breaking"), 0u);

  t.game.player.active_use.state = 0;  // eating
  t.push(PlayerInput(InputKind::Attack));
  input_phase::run(t.game);
  EXPECT_EQ(t.game.player.actions.attack_held, 1);
  // The press during eating stops before aiming; all it leaves behind is the held mark.
  EXPECT_TRUE(t.inventory.rays.empty());
  // No new press is pushed after this. The mark left while eating is enough for the next run to
  // start breaking and finish the ore.
  t.game.player.active_use = ActiveItemUse{};
  t.inventory.tick_answer = BreakStep{1, {2, 63, 1}};
  input_phase::run(t.game);  // the next tick's continued breaking starts
  EXPECT_EQ(count_of(t.inventory.calls, "tick_breaking"), 1u);
  EXPECT_EQ(ore(t), "voxelmoor:air");
}

}  // namespace
}  // namespace loam
