#include "session/game/actions/breaking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

#include "session/blocks/changes/block_reads.h"
#include "session/game/state/tests/actions_test_support.h"
#include "session/game/tick/input_phase.h"

namespace loam {
namespace {

using testing::ActionGame;
using testing::stack_of;

constexpr IVec3 kTarget{2, 63, 1};          // world coordinates
constexpr IVec3 kTargetLocal{-14, 63, 17};  // the same block from the origin (16, 0, -16)

const BlockState kUnlitOre = testing::block("voxelmoor:redstone_ore", {{"lit", "false"}});

// A game whose player stands on the block at world (2, 63, 1), an unlit redstone ore unless told,
// looking down at it, while the origin is (16, 0, -16).
ActionGame aiming_game(const BlockState& block = kUnlitOre) {
  ActionGame t = ActionGame::make([&](testing::WorldFixture& f) { f.set(kTarget, block); });
  t.game.world.origin = {16, 0, -16};
  t.game.player.position = {kTargetLocal.x + 0.5, 64.0, kTargetLocal.z + 0.5};
  t.game.player.view_position = {kTargetLocal.x + 0.5f, 64.0f, kTargetLocal.z + 0.5f};
  t.aim_at(kTargetLocal);
  return t;
}

// "lit", "unlit" or the block's name when it is no redstone ore.
std::string target(const ActionGame& t) {
  const BlockState* state = t.game.world.world->state(BlockReads(t.game).block_at(kTarget));
  if (state->name != "voxelmoor:redstone_ore") return state->name;
  return state->properties.at("lit") == "true" ? "lit" : "unlit";
}

TEST(Breaking, APressLightsTheOreAndBreaksWhatOneStepFinishes) {
  ActionGame t = aiming_game();
  t.game.player.game_mode = GameMode::Creative;
  t.game.player.mining_values = MiningValues{3.0, 1.5, 0.2};
  EXPECT_TRUE(breaking::attack(t.game));  // creative breaks at once
  EXPECT_EQ(target(t), "voxelmoor:air");
  EXPECT_EQ(t.game.player.actions.attack_held, 1);
  EXPECT_EQ(t.game.player.actions.attack_result, 1);
  EXPECT_NE(t.game.player.hands.swinging_hand, HeldHand::None);

  // Without a target both counts of the attack timer restart.
  testing::look_at(t.game, {kTargetLocal.x + 0.5, 100.0, kTargetLocal.z + 0.5});  // the open sky
  t.game.player.actions.attack_cooldown.ticks_since_attack = 7;
  t.game.player.actions.attack_cooldown.charge_ticks = 7;
  breaking::attack(t.game);
  EXPECT_EQ(t.game.player.actions.attack_cooldown.ticks_since_attack, 0);
  EXPECT_EQ(t.game.player.actions.attack_cooldown.charge_ticks, 0);

  // A press that breaks nothing yet lights the ore.
  ActionGame survival = aiming_game();
  EXPECT_TRUE(breaking::attack(survival.game));
  EXPECT_EQ(target(survival), "lit");
}

TEST(Breaking, ASpearNeverBreaksUnlessItsPatchRemovesThePiercing) {
  for (const bool removed : {false, true}) {
    ActionGame t = aiming_game();
    t.hold(stack_of("voxelmoor:iron_spear", 1, removed ? "{'!voxelmoor:piercing_weapon':{}}" : "{}"));
    t.game.player.actions.attack_cooldown.ticks_since_attack = 5;  // full charge at speed 4.0
    EXPECT_TRUE(breaking::attack(t.game)) << removed;
    breaking::continue_breaking(t.game);
    EXPECT_EQ(t.game.player.mining.breaking(), removed) << removed;  // the ore takes many ticks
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
    EXPECT_EQ(t.game.player.hands.swinging_hand != HeldHand::None, c.met) << c.name;
    EXPECT_EQ(t.game.player.actions.attack_held, 1) << c.name;  // held in survival either way
  }
}

TEST(Breaking, AdventureModeSwingsButNeverLightsOrBreaks) {
  ActionGame t = aiming_game();
  t.game.player.game_mode = GameMode::Adventure;
  EXPECT_TRUE(breaking::attack(t.game));
  EXPECT_NE(t.game.player.hands.swinging_hand, HeldHand::None);
  EXPECT_EQ(target(t), "unlit");
  EXPECT_EQ(t.game.player.actions.attack_held, 0);

  // Short of the charge an adventurer's press is dropped without marking the button.
  t.hold(stack_of("voxelmoor:iron_spear"));
  t.game.player.hands = HandAnimation{};
  EXPECT_FALSE(breaking::attack(t.game));
  EXPECT_EQ(t.game.player.hands.swinging_hand, HeldHand::None);

  t.game.player.game_mode = GameMode::Spectator;
  EXPECT_TRUE(breaking::attack(t.game));
  EXPECT_EQ(target(t), "unlit");  // the spectator's press was ignored
  EXPECT_FALSE(t.game.player.mining.breaking());
}

// Short grass breaks in one tick of the held button.
TEST(Breaking, ReleasingLosesTheProgressAndAPressWhileEatingBreaksOnceTheEatingEnds) {
  ActionGame t = aiming_game(testing::block("voxelmoor:short_grass"));
  t.game.player.mining = loam::testing::breaking_at(kTarget, 0.7f);
  t.game.player.actions.attack_held = 1;
  t.game.player.actions.attack_result = 1;
  t.push(PlayerInput(InputKind::StopBreaking));
  input_phase::run(t.game);
  EXPECT_FALSE(t.game.player.mining.breaking());
  EXPECT_EQ(t.game.player.actions.attack_held, 0);
  EXPECT_EQ(t.game.player.actions.attack_result, 0);
  EXPECT_EQ(target(t), "voxelmoor:short_grass");

  t.game.player.active_use.state = ItemSlotKind::Main;  // eating
  t.push(PlayerInput(InputKind::Attack));
  input_phase::run(t.game);
  EXPECT_EQ(t.game.player.actions.attack_held, 1);
  input_phase::run(t.game);  // still eating: the held button waits
  EXPECT_EQ(target(t), "voxelmoor:short_grass");
  t.game.player.active_use = ActiveItemUse{};
  input_phase::run(t.game);  // the eating ended: the held button starts breaking
  EXPECT_EQ(target(t), "voxelmoor:air");
}

}  // namespace
}  // namespace loam
