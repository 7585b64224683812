#include "session/game/actions/use_chain.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "session/blocks/changes/block_reads.h"
#include "session/game/state/tests/actions_test_support.h"
#include "session/game/tick/input_phase.h"
#include "session/items/saved_chest.h"
#include "testing/nbt_builder.h"

namespace loam {
namespace {

using testing::ActionGame;
using testing::stack_of;
using testing::WorldFixture;

ActionGame stone_target(std::uint8_t mode = 0, const std::function<void(WorldFixture&)>& build = {}) {
  ActionGame t = ActionGame::make(build);
  t.game.player.game_mode = static_cast<GameMode>(mode);
  t.aim_at({0, 63, 0});
  return t;
}

std::string name_at(const ActionGame& t, const IVec3& p) {
  return t.game.world.world->state(BlockReads(t.game).block_at(p))->name;
}

const BlockState kLever =
    testing::block("voxelmoor:lever", {{"face", "floor"}, {"facing", "north"}, {"powered", "false"}});

bool lever_on(const ActionGame& t, const IVec3& p) {
  return t.game.world.world->state(BlockReads(t.game).block_at(p))->properties.at("powered") == "true";
}

TEST(UseChain, AnEmptyHandedUseThatNothingHandlesOnlyRestartsTheCooldown) {
  ActionGame t = stone_target();
  use_chain::use(t.game);
  EXPECT_EQ(t.game.player.actions.use_cooldown, 4);
  EXPECT_FALSE(t.game.player.active_use.in_progress());
  EXPECT_EQ(t.game.player.hands.interact[0].type, SwingAnimation::NoInteract);
  EXPECT_EQ(name_at(t, {0, 64, 0}), "voxelmoor:air");
}

// The first link that handles the use ends it: a later link that would also act does not.
TEST(UseChain, TheFirstLinkThatHandlesTheUseEndsIt) {
  // A lever toggles before the stone in hand is placed against it.
  ActionGame lever = stone_target(0, [](WorldFixture& f) { f.set({0, 63, 0}, kLever); });
  lever.hold(stack_of("voxelmoor:stone", 2));
  use_chain::use(lever.game);
  EXPECT_TRUE(lever_on(lever, {0, 63, 0}));
  EXPECT_EQ(name_at(lever, {0, 64, 0}), "voxelmoor:air");
  EXPECT_EQ(lever.game.inventory->main[0]->count, 2);

  // A cauldron takes the water before the bucket pours it out on top.
  ActionGame cauldron = stone_target(0, [](WorldFixture& f) { f.set({0, 63, 0}, "voxelmoor:cauldron"); });
  cauldron.hold(stack_of("voxelmoor:water_bucket"));
  use_chain::use(cauldron.game);
  EXPECT_EQ(name_at(cauldron, {0, 63, 0}), "voxelmoor:water_cauldron");
  EXPECT_EQ(name_at(cauldron, {0, 64, 0}), "voxelmoor:air");
  EXPECT_EQ(cauldron.game.inventory->main[0]->id, "voxelmoor:bucket");

  // A hungry player's apple is eaten.
  ActionGame eating = stone_target();
  eating.game.survival.health_and_food.food_level = 10;
  eating.hold(stack_of("voxelmoor:apple"));
  use_chain::use(eating.game);
  EXPECT_NE(eating.game.player.active_use.state, std::nullopt);

  // Without it the lever is placed on the stone.
  ActionGame placing = stone_target();
  placing.hold(stack_of("voxelmoor:lever"));
  use_chain::use(placing.game);
  EXPECT_EQ(name_at(placing, {0, 64, 0}), "voxelmoor:lever");
  EXPECT_EQ(placing.game.player.hands.interact[0].type, SwingAnimation::NoInteract);
}

TEST(UseChain, GameModesGateTheLinks) {
  // Adventure players use cauldrons but place nothing.
  ActionGame adventure = stone_target(2, [](WorldFixture& f) { f.set({0, 63, 0}, "voxelmoor:cauldron"); });
  adventure.hold(stack_of("voxelmoor:water_bucket"));
  use_chain::use(adventure.game);
  EXPECT_EQ(name_at(adventure, {0, 63, 0}), "voxelmoor:water_cauldron");
  ActionGame placing = stone_target(2);
  placing.hold(stack_of("voxelmoor:lever"));
  use_chain::use(placing.game);
  EXPECT_EQ(name_at(placing, {0, 64, 0}), "voxelmoor:air");

  // Spectators only reach the items' own uses.
  ActionGame spectator = stone_target(3, [](WorldFixture& f) { f.set({0, 63, 0}, kLever); });
  use_chain::use(spectator.game);
  EXPECT_FALSE(lever_on(spectator, {0, 63, 0}));

  ActionGame missed = ActionGame::make();
  missed.hold(stack_of("voxelmoor:lever"));
  use_chain::use(missed.game);
  EXPECT_EQ(missed.game.player.actions.use_cooldown, 4);
  EXPECT_EQ(missed.game.inventory->main[0]->count, 1);

  // Busy players do not use at all.
  ActionGame busy = stone_target(0, [](WorldFixture& f) { f.set({0, 63, 0}, kLever); });
  busy.game.player.mining = loam::testing::breaking_at({0, 63, 0}, 0.1f);
  use_chain::use(busy.game);
  EXPECT_FALSE(lever_on(busy, {0, 63, 0}));
  EXPECT_EQ(busy.game.player.actions.use_cooldown, 0);
}

TEST(UseChain, ChestsOpenUnlessASneakingPlayerHoldsSomething) {
  const auto chest_game = [](std::uint8_t mode) {
    ActionGame t = ActionGame::make([](WorldFixture& f) {
      f.set({0, 63, 0},
            testing::block("voxelmoor:chest", {{"facing", "north"}, {"type", "single"}, {"waterlogged", "false"}}));
    });
    Result<SavedChest> record = saved_chest::read_items("voxelmoor:chest", {0, 63, 0}, nullptr, nullptr);
    EXPECT_TRUE(record);
    t.game.chests.records.emplace(IVec3{0, 63, 0}, std::move(*record));
    t.game.chests.placed.insert({0, 63, 0});
    t.game.player.game_mode = static_cast<GameMode>(mode);
    t.aim_at({0, 63, 0});
    return t;
  };

  ActionGame holding = chest_game(0);
  holding.game.player.actions.sneaking = 1;
  holding.inv().offhand = stack_of("voxelmoor:stone");
  use_chain::use(holding.game);
  EXPECT_FALSE(has_screen(holding.game.inventory->screen));

  ActionGame empty = chest_game(0);
  empty.game.player.actions.sneaking = 1;
  empty.game.player.actions.attack_held = 1;
  use_chain::use(empty.game);
  EXPECT_TRUE(std::holds_alternative<ChestScreen>(empty.game.inventory->screen));
  EXPECT_EQ(empty.game.player.hands.swinging_hand, HeldHand::Main);
  EXPECT_EQ(empty.game.player.actions.attack_held, 0);

  ActionGame spectator = chest_game(3);
  use_chain::use(spectator.game);
  EXPECT_TRUE(std::holds_alternative<ChestScreen>(spectator.game.inventory->screen));
  EXPECT_EQ(spectator.game.player.hands.swinging_hand, HeldHand::None);
}

TEST(UseChain, RedstoneOreLightsAndPassesOnlyToABlockThatFitsOnTheFace) {
  struct Case {
    const char* name;
    std::string_view held;
    bool taken_above;
    bool goes_on;
  };
  for (const Case& c :
       {Case{"sword", "voxelmoor:iron_sword", false, false}, Case{"stone, air above", "voxelmoor:stone", false, true},
        Case{"stone, torch above", "voxelmoor:stone", true, false}}) {
    ActionGame t = ActionGame::make([&](WorldFixture& f) {
      f.set({0, 63, 0}, testing::block("voxelmoor:redstone_ore", {{"lit", "false"}}));
      if (c.taken_above) f.set({0, 64, 0}, "voxelmoor:torch");
    });
    // Near the corner of the ore's top face the look passes beside the torch standing on it.
    testing::look_at(t.game, {0.1, 64.0, 0.1});
    // The player's box stands off the cell above the ore, where the view still looks from.
    t.game.player.position = {5.0, 64.0, 5.0};
    t.hold(stack_of(c.held, 2));
    use_chain::use(t.game);
    EXPECT_EQ(t.game.world.world->state(BlockReads(t.game).block_at({0, 63, 0}))->properties.at("lit"), "true")
        << c.name;
    EXPECT_EQ(t.game.inventory->main[0]->count, c.goes_on ? 1 : 2) << c.name;  // the stone was placed
    if (!c.goes_on) {
      EXPECT_EQ(t.game.player.hands.swinging_hand, HeldHand::Main) << c.name;
    }
  }
}

TEST(UseChain, GenericPlacementTakesOneItemAndResetsTheEquipOfAStackThatRemains) {
  for (const std::int32_t count : {2, 1}) {
    ActionGame t = stone_target();
    t.game.player.position = {5.0, 64.0, 5.0};
    t.hold(stack_of("voxelmoor:stone", count));
    t.game.player.hands.main_hand.current = 0.5f;
    use_chain::use(t.game);
    EXPECT_EQ(name_at(t, {0, 64, 0}), "voxelmoor:stone") << count;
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
  creative.hold(stack_of("voxelmoor:stone", 1));
  creative.game.player.position = {9.3, 64.0, 9.3};
  use_chain::use(creative.game);
  EXPECT_EQ(name_at(creative, {0, 64, 0}), "voxelmoor:stone");
  EXPECT_EQ(creative.game.inventory->main[0]->count, 1);
  ActionGame inside = stone_target();
  inside.hold(stack_of("voxelmoor:stone", 1));
  inside.game.player.position = {0.5, 64.0, 0.5};
  use_chain::use(inside.game);
  EXPECT_EQ(name_at(inside, {0, 64, 0}), "voxelmoor:air");
}

TEST(UseChain, APlaceLinkSwingsItsHandAndConsumesFromIt) {
  // The place links take the offhand when the main hand holds a tool.
  ActionGame t = stone_target();
  t.hold(stack_of("voxelmoor:iron_sword"));
  t.inv().offhand = stack_of("voxelmoor:lever", 3);
  use_chain::use(t.game);
  EXPECT_EQ(name_at(t, {0, 64, 0}), "voxelmoor:lever");
  EXPECT_EQ(t.game.inventory->offhand->count, 2);
  EXPECT_EQ(t.game.player.hands.swinging_hand, HeldHand::Off);
}

TEST(UseChain, PickBlockReachDependsOnTheGameModeAndBannersKeepTheirData) {
  // The west face of the stone at (5, 64, 0) is 4.64 from the eye: beyond survival's reach of 4.5.
  // Within reach the pick brings the stone from the inventory into the hand.
  for (const std::uint8_t mode : {0, 1}) {
    ActionGame t = ActionGame::make([](WorldFixture& f) { f.set({5, 64, 0}, "voxelmoor:stone"); });
    t.game.player.game_mode = static_cast<GameMode>(mode);
    t.inv().main[20] = stack_of("voxelmoor:stone", 3);
    testing::look_at(t.game, {5.0, 64.5, 0.5});
    use_chain::pick_block(t.game);
    EXPECT_EQ(t.game.inventory->main[0].has_value(), mode == 1) << int{mode};
  }

  // The look meets the wall banner's outline: the pick is a banner with the block entity's name.
  ActionGame t = ActionGame::make([](WorldFixture& f) {
    f.set({0, 64, 2}, testing::block("voxelmoor:red_wall_banner", {{"facing", "north"}}));
  });
  const NbtTag banner = testing::Compound{{"id", testing::str("voxelmoor:banner")},
                                          {"x", NbtTag{0}},
                                          {"y", NbtTag{64}},
                                          {"z", NbtTag{2}},
                                          {"CustomName", testing::str("Flag")}};
  t.game.world_mut().block_entities[ChunkPos{0, 0}] = BlockEntityData{
      BlockEntityData::Tag::Buffer, Shared<std::vector<std::uint8_t>>::make(testing::nbt_bytes(
                                        testing::list(TagId::Compound, std::vector<NbtTag>{banner.clone()})))};
  t.game.player.game_mode = GameMode::Creative;
  testing::look_at(t.game, {0.5, 64.4, 2.875});  // the banner hangs on the cell's south side
  use_chain::pick_block(t.game);
  ASSERT_TRUE(t.game.inventory->main[0]);
  EXPECT_EQ(t.game.inventory->main[0]->id, "voxelmoor:red_banner");
  EXPECT_NE(t.game.inventory->main[0]->components.compound_get("voxelmoor:custom_name"), nullptr);

  t.game.player.game_mode = GameMode::Spectator;
  PlayerInventory::make_mut(t.game.inventory).main[0].reset();
  use_chain::pick_block(t.game);
  EXPECT_FALSE(t.game.inventory->main[0]);
}

}  // namespace
}  // namespace loam
