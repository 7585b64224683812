#include "session/game/breaking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "session/game/input_phase.h"
#include "session/game/tests/actions_test_support.h"

namespace loam {
namespace {

using testing::ActionGame;
using testing::stack_of;

// A game aiming at the block at world (2, 63, 1), stone unless told, while the origin is (16, 0, -16).
ActionGame aiming_game(std::string_view block = "voxelmoor:stone") {
  ActionGame t = ActionGame::make();
  t.game.world.origin = {16, 0, -16};
  t.blocks.mining_target = MiningTarget{{2, 63, 1}, t.game.intern_block_state(testing::block(block))};
  return t;
}

TEST(Breaking, APressLightsTheOreAndBreaksWhatOneStepFinishes) {
  ActionGame t = aiming_game();
  t.game.player.game_mode = 1;
  t.game.player.mining_values = MiningValues{3.0, 1.5, 0.2};
  EXPECT_TRUE(breaking::attack(t.game));  // creative breaks at once
  EXPECT_EQ(t.blocks.lit_ores, (std::vector<IVec3>{{-14, 63, 17}}));
  EXPECT_EQ(t.blocks.broken, (std::vector<IVec3>{{-14, 63, 17}}));
  EXPECT_EQ(t.game.player.actions.attack_held, 1);
  EXPECT_EQ(t.game.player.actions.attack_result, 1);
  EXPECT_NE(t.game.player.hands.swinging_hand, kNoSwing);

  // Without a target both counts of the attack timer restart.
  t.blocks.mining_target.reset();
  t.game.player.actions.attack_cooldown.ticks_since_attack = 7;
  t.game.player.actions.attack_cooldown.charge_ticks = 7;
  breaking::attack(t.game);
  EXPECT_EQ(t.game.player.actions.attack_cooldown.ticks_since_attack, 0);
  EXPECT_EQ(t.game.player.actions.attack_cooldown.charge_ticks, 0);
  EXPECT_EQ(t.blocks.lit_ores.size(), 1u);
}

TEST(Breaking, ASpearNeverBreaksUnlessItsPatchRemovesThePiercing) {
  for (const bool removed : {false, true}) {
    ActionGame t = aiming_game();
    t.hold(stack_of("voxelmoor:iron_spear", 1, removed ? "{'!voxelmoor:piercing_weapon':{}}" : "{}"));
    t.game.player.actions.attack_cooldown.ticks_since_attack = 5;  // full charge at speed 4.0
    EXPECT_TRUE(breaking::attack(t.game)) << removed;
    breaking::continue_breaking(t.game);
    EXPECT_EQ(t.game.player.mining.breaking(), removed) << removed;  // the stone takes many ticks
    EXPECT_EQ(t.game.player.actions.attack_held, 1) << removed;
    if (!removed) {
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
    ItemStack held = stack_of(c.id, 1, c.patch.empty() ? "{}" : c.patch);
    if (c.patch.empty()) {
      held.components = NbtTag(NbtCompound{{NbtEntry{tarn::from_str("voxelmoor:minimum_attack_charge"),
                                                     NbtTag(std::numeric_limits<float>::quiet_NaN())}}});
    }
    t.hold(std::move(held));
    t.game.player.actions.attack_cooldown.ticks_since_attack = c.ticks;
    EXPECT_EQ(breaking::attack(t.game), c.met) << c.name;
    EXPECT_EQ(t.game.player.hands.swinging_hand != kNoSwing, c.met) << c.name;
    EXPECT_EQ(t.game.player.actions.attack_held, 1) << c.name;  // held in survival either way
  }
}

TEST(Breaking, AdventureModeSwingsButNeverLightsOrBreaks) {
  ActionGame t = aiming_game();
  t.game.player.game_mode = 2;
  EXPECT_TRUE(breaking::attack(t.game));
  EXPECT_NE(t.game.player.hands.swinging_hand, kNoSwing);
  EXPECT_TRUE(t.blocks.lit_ores.empty());
  EXPECT_TRUE(t.blocks.broken.empty());
  EXPECT_EQ(t.game.player.actions.attack_held, 0);

  // Short of the charge an adventurer's press is dropped without marking the button.
  t.hold(stack_of("voxelmoor:iron_spear"));
  t.game.player.hands = HandAnimation{};
  EXPECT_FALSE(breaking::attack(t.game));
  EXPECT_EQ(t.game.player.hands.swinging_hand, kNoSwing);

  t.game.player.game_mode = 3;
  EXPECT_TRUE(breaking::attack(t.game));
  EXPECT_EQ(t.blocks.mining_casts, 1u);  // the spectator's press was ignored
}

// Short grass breaks in one tick of the held button.
TEST(Breaking, ReleasingLosesTheProgressAndAPressWhileEatingBreaksOnceTheEatingEnds) {
  ActionGame t = aiming_game("voxelmoor:short_grass");
  t.game.player.mining = loam::testing::breaking_at({2, 63, 1}, 0.7f);
  t.game.player.actions.attack_held = 1;
  t.game.player.actions.attack_result = 1;
  t.push(PlayerInput(InputKind::StopBreaking));
  input_phase::run(t.game);
  EXPECT_FALSE(t.game.player.mining.breaking());
  EXPECT_EQ(t.game.player.actions.attack_held, 0);
  EXPECT_EQ(t.game.player.actions.attack_result, 0);
  EXPECT_TRUE(t.blocks.broken.empty());

  t.game.player.active_use.state = 0;  // eating
  t.push(PlayerInput(InputKind::Attack));
  input_phase::run(t.game);
  EXPECT_EQ(t.game.player.actions.attack_held, 1);
  EXPECT_EQ(t.blocks.mining_casts, 0u);
  input_phase::run(t.game);  // still eating: the held button waits
  EXPECT_TRUE(t.blocks.broken.empty());
  t.game.player.active_use = ActiveItemUse{};
  input_phase::run(t.game);  // the eating ended: the held button starts breaking
  EXPECT_EQ(t.blocks.broken, (std::vector<IVec3>{{-14, 63, 17}}));
}

}  // namespace
}  // namespace loam
