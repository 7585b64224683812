/*
 * Drives use_chain::use and use_chain::pick_block with fake block rules that write down the name
 * of each link they are asked for. A use walks a fixed series of links and stops at the first one
 * that handles it, so the recorded names show both the order and the stopping point. By default
 * the fake handles nothing; a test makes one link succeed through use_answers, place_answers or
 * compass_hand. The remaining cases vary the game mode, the held items, sneaking and the target
 * block, and check swings, item counts and cooldowns.
 */
#include "session/game/use_chain.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "session/game/input_phase.h"
#include "session/game/tests/actions_test_support.h"

namespace loam {
namespace {

using testing::ActionGame;
using testing::stack_of;
using testing::WorldFixture;

using Names = std::vector<std::string>;

// A survival use with both hands empty on a plain block that nothing handles: every link in order.
const Names kWholeChain = {
    "press_button", "toggle_lever", "use_on_cauldron", "use_item_on_block", "use_on_dirt", "use_glass_bottle",
    "use_bucket", "pour_water_bucket", "apply_use_transformation", "use_compass_on_lodestone", "place_lever",
    "place_ladder", "place_redstone_lamp", "place_snow_layer", "place_honey_or_tinted_glass", "place_chest",
    "place_banner", "place_fence", "place_slab", "place_stairs", "use_item_on_block@offhand",
    // nothing was hit for the rest of the chain
    "use_glass_bottle", "use_bucket", "pour_water_bucket", "use_on_cauldron@offhand", "use_on_dirt@offhand",
    "use_glass_bottle@offhand", "use_bucket@offhand", "pour_water_bucket@offhand"};

// Mode 0 is survival, 1 creative, 2 adventure and 3 spectator in these tests; the target is a
// plain block at (0, 63, 0).
ActionGame stone_target(std::uint8_t mode = 0) {
  ActionGame t = ActionGame::make();
  t.game.player.game_mode = mode;
  t.aim_at({0, 63, 0});
  return t;
}

Names prefix_through(const Names& chain, const std::string& name) {
  // Finds the first occurrence, which matters because the bottle and bucket names appear twice in
  // the chain. An unknown name gives back the whole chain.
  const auto it = std::find(chain.begin(), chain.end(), name);
  return Names(chain.begin(), it == chain.end() ? it : it + 1);
}

TEST(UseChain, EveryLinkRunsInOrderUntilOneHandlesTheUse) {
  ActionGame t = stone_target();
  use_chain::use(t.game);
  EXPECT_EQ(t.blocks.uses, kWholeChain);
  // The cooldown is set even though no link handled the use.
  EXPECT_EQ(t.game.player.actions.use_cooldown, 4);
  EXPECT_EQ(t.game.player.hands.interact[0].type, kNoInteractAnimation);

  // The first 21 names end with "use_item_on_block@offhand", just before the bottle and bucket
  // names repeat. Answers are looked up by name, so a repeated name would stop the chain at its
  // first place and could not test the second.
  for (std::size_t i = 0; i < 21; ++i) {
    const std::string& name = kWholeChain[i];
    ActionGame u = stone_target();
    // Placing links answer with the hand that placed, the compass link with a hand of its own, and
    // the others with a plain yes.
    if (name.starts_with("place_")) {
      u.blocks.place_answers[name] = PlaceAnswer{kMainHand, 0};
    } else if (name == "use_compass_on_lodestone") {
      u.blocks.compass_hand = kMainHand;
    } else {
      u.blocks.use_answers[name] = true;
    }
    use_chain::use(u.game);
    EXPECT_EQ(u.blocks.uses, prefix_through(kWholeChain, name)) << name;
    EXPECT_EQ(u.game.player.hands.interact[0].type, kNoInteractAnimation) << name;
  }

  // A hungry player's apple is eaten after the glass bottle link.
  ActionGame eating = stone_target();
  eating.game.survival.health_and_food.food_level = 10;
  eating.hold(stack_of("voxelmoor:apple"));
  use_chain::use(eating.game);
  // Eating starts between the bottle and bucket links, so the names end at the bottle and an
  // active use has begun.
  EXPECT_EQ(eating.blocks.uses, prefix_through(kWholeChain, "use_glass_bottle"));
  EXPECT_NE(eating.game.player.active_use.state, kNoItemUse);
}

TEST(UseChain, GameModesGateTheLinks) {
  ActionGame adventure = stone_target(2);
  use_chain::use(adventure.game);
  // Adventure leaves out the item, dirt, bucket and placing links. The glass bottle appears twice
  // for the main hand, once with the block hit and once in the part of the chain that has no hit.
  EXPECT_EQ(adventure.blocks.uses, (Names{"press_button", "toggle_lever", "use_on_cauldron", "use_glass_bottle",
                                          "use_glass_bottle", "use_on_cauldron@offhand", "use_glass_bottle@offhand"}));

  ActionGame spectator = stone_target(3);
  use_chain::use(spectator.game);
  EXPECT_TRUE(spectator.blocks.uses.empty());

  // Nothing is aimed at here, so just the links that need no block hit are asked, main hand first.
  // The cooldown still starts.
  ActionGame missed = ActionGame::make();
  use_chain::use(missed.game);
  EXPECT_EQ(missed.blocks.uses, (Names{"use_glass_bottle", "use_bucket", "pour_water_bucket",
                                       "use_glass_bottle@offhand", "use_bucket@offhand", "pour_water_bucket@offhand"}));
  EXPECT_EQ(missed.game.player.actions.use_cooldown, 4);

  // Busy players do not use at all.
  ActionGame busy = stone_target();
  // Progress on a block counts as busy. The use ends before the first link and, unlike a use that
  // finds nothing, leaves the cooldown at 0.
  busy.game.player.mining = loam::testing::breaking_at({0, 63, 0}, 0.1f);
  use_chain::use(busy.game);
  EXPECT_TRUE(busy.blocks.uses.empty());
  EXPECT_EQ(busy.game.player.actions.use_cooldown, 0);
}

TEST(UseChain, ChestsOpenUnlessASneakingPlayerHoldsSomething) {
  const auto chest_game = [](std::uint8_t mode) {
    ActionGame t = ActionGame::make([](WorldFixture& f) { f.set({0, 63, 0}, "voxelmoor:chest"); });
    t.game.player.game_mode = mode;
    t.aim_at({0, 63, 0});
    t.blocks.use_answers["open_chest"] = true;
    return t;
  };

  ActionGame holding = chest_game(0);
  holding.game.player.actions.sneaking = 1;
  // An item in the offhand alone is enough to keep the chest shut while sneaking.
  holding.inv().offhand = stack_of("voxelmoor:stone");
  use_chain::use(holding.game);
  EXPECT_EQ(std::count(holding.blocks.uses.begin(), holding.blocks.uses.end(), "open_chest"), 0);
  EXPECT_EQ(holding.blocks.uses.front(), "use_item_on_block");  // secondary: no buttons, no cauldron

  // Sneaking with both hands empty does not block the chest.
  ActionGame empty = chest_game(0);
  empty.game.player.actions.sneaking = 1;
  empty.game.player.actions.attack_held = 1;
  use_chain::use(empty.game);
  EXPECT_EQ(empty.blocks.uses, (Names{"press_button", "toggle_lever", "open_chest"}));
  EXPECT_EQ(empty.game.player.hands.swinging_hand, kSwingMainHand);
  // A use that succeeds also lets go of the attack button, which was marked as held above.
  EXPECT_EQ(empty.game.player.actions.attack_held, 0);

  ActionGame spectator = chest_game(3);
  use_chain::use(spectator.game);
  // A spectator is not offered the button and lever links and opens the chest without a swing.
  EXPECT_EQ(spectator.blocks.uses, (Names{"open_chest"}));
  EXPECT_EQ(spectator.game.player.hands.swinging_hand, kNoSwing);
}

TEST(UseChain, RedstoneOreLightsAndPassesOnlyToABlockThatFitsOnTheFace) {
  struct Case {
    const char* name;
    std::string_view held;
    bool taken_above;
    bool goes_on;
  };
  // A sword is no block to place, so the use ends with lighting the ore. Stone goes on when the
  // cell above is air and stops when a torch already fills it.
  for (const Case& c :
       {Case{"sword", "voxelmoor:iron_sword", false, false}, Case{"stone, air above", "voxelmoor:stone", false, true},
        Case{"stone, torch above", "voxelmoor:stone", true, false}}) {
    // The look passes through the torch, which has no collision shape, to the ore below it.
    ActionGame t = ActionGame::make([&](WorldFixture& f) {
      f.set({0, 63, 0}, "voxelmoor:redstone_ore");
      if (c.taken_above) f.set({0, 64, 0}, "voxelmoor:torch");
    });
    t.blocks.redstone_ores = {"voxelmoor:redstone_ore"};
    t.blocks.interaction_kinds = {{"voxelmoor:air", 1}};
    t.aim_at({0, 63, 0});
    t.hold(stack_of(c.held));
    use_chain::use(t.game);
    ASSERT_FALSE(t.blocks.uses.empty()) << c.name;
    EXPECT_EQ(t.blocks.uses.front(), "light_redstone_ore") << c.name;
    EXPECT_EQ(t.blocks.uses.size() > 1, c.goes_on) << c.name;
    // The ore is lit exactly once in each row, whether or not the use goes on to placement.
    EXPECT_EQ(t.blocks.lit_ores, (std::vector<IVec3>{{0, 63, 0}})) << c.name;
    if (!c.goes_on) {
      // When the use ends at the ore, lighting it is what swings the hand.
      EXPECT_EQ(t.game.player.hands.swinging_hand, kSwingMainHand) << c.name;
    }
  }
}

TEST(UseChain, GenericPlacementTakesOneItemAndResetsTheEquipOfAStackThatRemains) {
  // Two items leave a stack of one, whose equip value drops from 0.5 to 0. A single item leaves
  // the slot empty and the value stays at 0.5.
  for (const std::int32_t count : {2, 1}) {
    ActionGame t = stone_target();
    t.blocks.interaction_kinds = {{"voxelmoor:air", 1}};
    // The box must stay clear of the target cell (0, 64, 0), since a player inside it blocks the
    // placement, as the last case shows.
    t.game.player.box_min = {4.7, 64.0, 4.7};
    t.game.player.box_max = {5.3, 65.8, 5.3};
    t.hold(stack_of("voxelmoor:stone", count));
    t.game.player.hands.main_hand.current = 0.5f;
    use_chain::use(t.game);
    ASSERT_EQ(t.blocks.placed.size(), 1u) << count;
    EXPECT_EQ(t.blocks.placed[0].position, (IVec3{0, 64, 0}));
    EXPECT_EQ(t.blocks.placed[0].state.name, "voxelmoor:stone");
    EXPECT_EQ(t.blocks.uses.back(), "place_stairs") << count;  // the use ended with the placement
    if (count == 2) {
      EXPECT_EQ(t.game.inventory->main[0]->count, 1);
      EXPECT_EQ(t.game.player.hands.main_hand.current, 0.0f);
    } else {
      EXPECT_FALSE(t.game.inventory->main[0]);
      EXPECT_EQ(t.game.player.hands.main_hand.current, 0.5f);
    }
  }

  // Creative keeps the item; a player standing in the target cell places nothing.
  ActionGame creative = stone_target(1);
  creative.blocks.interaction_kinds = {{"voxelmoor:air", 1}};
  creative.hold(stack_of("voxelmoor:stone", 1));
  creative.game.player.box_min = {9.0, 64.0, 9.0};
  creative.game.player.box_max = {9.6, 65.8, 9.6};
  use_chain::use(creative.game);
  EXPECT_EQ(creative.game.inventory->main[0]->count, 1);
  ActionGame inside = stone_target();
  inside.blocks.interaction_kinds = {{"voxelmoor:air", 1}};
  inside.hold(stack_of("voxelmoor:stone", 1));
  // From 0.2 to 0.8 the box lies inside the target cell in x and z and starts at its floor, so the
  // stone would overlap the player.
  inside.game.player.box_min = {0.2, 64.0, 0.2};
  inside.game.player.box_max = {0.8, 65.8, 0.8};
  use_chain::use(inside.game);
  EXPECT_TRUE(inside.blocks.placed.empty());
}

TEST(UseChain, APlaceLinkSwingsItsHandAndConsumesFromIt) {
  ActionGame t = stone_target();
  t.inv().offhand = stack_of("voxelmoor:ladder", 3);
  // The answer names the offhand, and both effects follow it: the ladder count goes from 3 to 2
  // there and the offhand swings.
  t.blocks.place_answers["place_ladder"] = PlaceAnswer{kOffhandHand, 0};
  use_chain::use(t.game);
  EXPECT_EQ(t.game.inventory->offhand->count, 2);
  EXPECT_EQ(t.game.player.hands.swinging_hand, kSwingOffhand);
  EXPECT_EQ(t.blocks.uses.back(), "place_ladder");
}

TEST(UseChain, PickBlockReachDependsOnTheGameModeAndTheRayPassesThroughBanners) {
  // The west face of the stone at (5, 64, 0) is 4.64 from the eye: beyond survival's reach of 4.5.
  // Within reach the pick brings the stone from the inventory into the hand.
  for (const std::uint8_t mode : {0, 1}) {
    ActionGame t = ActionGame::make([](WorldFixture& f) { f.set({5, 64, 0}, "voxelmoor:stone"); });
    t.game.player.game_mode = mode;
    // Slot 20 is not the hand's slot, so finding the stone in slot 0 proves that the pick moved
    // it.
    t.inv().main[20] = stack_of("voxelmoor:stone", 3);
    testing::look_at(t.game, {5.0, 64.5, 0.5});
    t.blocks.pick_stack = stack_of("voxelmoor:stone");
    use_chain::pick_block(t.game);
    // Survival finds nothing within reach and leaves slot 0 empty; creative reaches the same face
    // and fills it.
    EXPECT_EQ(t.game.inventory->main[0].has_value(), mode == 1) << int{mode};
  }

  // The pick ray meets collision shapes only: it passes through a wall banner, which has none, to the
  // floor behind it, so no banner is asked for.
  ActionGame t = ActionGame::make([](WorldFixture& f) {
    f.set({0, 64, 2}, testing::block("voxelmoor:red_wall_banner", {{"facing", "north"}}));
  });
  // This test puts no stone in the inventory, so a filled slot 0 shows that the creative pick
  // supplies the stack by itself.
  t.game.player.game_mode = 1;
  t.aim_at({0, 64, 2}, {0, 0, -1});
  t.blocks.banner_stack = stack_of("voxelmoor:red_banner");
  t.blocks.pick_stack = stack_of("voxelmoor:stone");
  use_chain::pick_block(t.game);
  EXPECT_TRUE(t.blocks.banner_requests.empty());
  ASSERT_TRUE(t.game.inventory->main[0]);
  EXPECT_EQ(t.game.inventory->main[0]->id, "voxelmoor:stone");

  t.game.player.game_mode = 3;
  // The slot is emptied first, or the stone from the creative pick would still be there and hide
  // whether the spectator's pick did anything.
  PlayerInventory::make_mut(t.game.inventory).main[0].reset();
  use_chain::pick_block(t.game);
  EXPECT_FALSE(t.game.inventory->main[0]);
}

}  // namespace
}  // namespace loam
