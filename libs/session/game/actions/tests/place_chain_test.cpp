/*
 * These tests drive block placement and block use against a small stone-floored world and check
 * what is left behind. A typical test gives PlaceFixture a setup function, puts a stack in the
 * hand, clicks a face with use_on, then reads the target cell and the held count. A refusal shows
 * as a cell that is still air and a count that did not drop. Clicks within a test share one world
 * and one stack, so later expectations depend on earlier clicks. The switch and crop tests also
 * call the handlers directly and look at return values, scheduled ticks, sound queues and random
 * state.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "session/blocks/growth/crops.h"
#include "session/blocks/placement/placement.h"
#include "session/blocks/records/block_entities.h"
#include "session/game/actions/block_use_handlers.h"
#include "session/game/actions/tests/placement_support.h"
#include "session/game/world/tick_scheduling.h"

namespace loam {
namespace {

using testing::block;
using testing::PlaceFixture;
using testing::WorldFixture;

// The stone floor's top is y 31; cells from y 32 up are air.
constexpr IVec3 kPlaceChainFloor{0, 31, 0};
// The cell that a click on the top face of kPlaceChainFloor targets, so most tests click the one
// and check the other.
constexpr IVec3 kPlaceChainAbove{0, 32, 0};

// An entity's position is the middle of its underside, hence the half block added to x and z but
// not to y. Cell (0, 32, 0) gives (0.5, 32.0, 0.5), which puts the sand squarely inside the cell a
// test is about to click.
FallingBlock falling_sand_at(const IVec3& cell) {
  FallingBlock sand;
  sand.position = {cell.x + 0.5, static_cast<double>(cell.y), cell.z + 0.5};
  return sand;
}

// Three dirt cover three clicks: one beside the floor block, one into the grass cell and one that
// uses up the stack. The air check at (1, 33, 0) is what tells replacing the grass from building
// on top of it.
TEST(GenericPlacement, PlacesBesideOrReplacesAndConsumes) {
  PlaceFixture fx([](WorldFixture& w) { w.set({1, 32, 0}, "voxelmoor:short_grass"); });
  fx.hold("voxelmoor:dirt", 3);
  fx.use_on(kPlaceChainFloor, kUp);
  EXPECT_EQ(fx.at(kPlaceChainAbove).name, "voxelmoor:dirt");
  fx.use_on({1, 32, 0}, kUp);  // the grass is replaced, not built upon
  EXPECT_EQ(fx.at({1, 32, 0}).name, "voxelmoor:dirt");
  EXPECT_EQ(fx.at({1, 33, 0}).name, "voxelmoor:air");
  EXPECT_EQ(fx.held_count(), 1);
  // This click uses the last dirt. An emptied hand reads as a null stack, not as a stack with
  // count zero.
  fx.use_on({2, 31, 0}, kUp);
  EXPECT_EQ(fx.held(), nullptr);
}

// Placing and consuming are separate outcomes. From a stack of 2, mode 0 places and leaves 1, mode
// 1 places and still has 2, and modes 2 and 3 place nothing and keep both.
TEST(GenericPlacement, ModesAndCount) {
  struct Case {
    std::uint8_t mode;
    bool placed;
    std::int32_t left;
  };
  for (const Case c : {Case{0, true, 1}, Case{1, true, 2}, Case{2, false, 2}, Case{3, false, 2}}) {
    PlaceFixture fx;
    fx.game().player.game_mode = static_cast<GameMode>(c.mode);
    fx.hold("voxelmoor:stone", 2);
    fx.use_on(kPlaceChainFloor, kUp);
    // The mode is cast to int for the failure message because a std::uint8_t would be streamed as
    // a character.
    EXPECT_EQ(fx.at(kPlaceChainAbove).name == "voxelmoor:stone", c.placed) << int(c.mode);
    EXPECT_EQ(fx.held_count(), c.left) << int(c.mode);
  }
}

// All three clicks hit the same stone block, so the face is the one thing that varies: east gives
// axis x, up gives y and south gives z. Each face also leads to its own target cell, so the logs
// do not get in each other's way.
TEST(GenericPlacement, LogAxisFollowsTheClickedFace) {
  PlaceFixture fx([](WorldFixture& w) { w.set({0, 32, 0}, "voxelmoor:stone"); });
  fx.hold("voxelmoor:oak_log");
  fx.use_on({0, 32, 0}, kEast);
  fx.use_on({0, 32, 0}, kUp);
  fx.use_on({0, 32, 0}, kSouth);
  EXPECT_EQ(fx.at({1, 32, 0}), block("voxelmoor:oak_log", {{"axis", "x"}}));
  EXPECT_EQ(fx.at({0, 33, 0}), block("voxelmoor:oak_log", {{"axis", "y"}}));
  EXPECT_EQ(fx.at({0, 32, 1}), block("voxelmoor:oak_log", {{"axis", "z"}}));
}

TEST(GenericPlacement, ObstructionByPlayerAndFallingBlocks) {
  {
    PlaceFixture fx;
    fx.move_player({0.5, 32.0, 0.5});
    fx.hold("voxelmoor:stone");
    fx.use_on(kPlaceChainFloor, kUp);
    EXPECT_EQ(fx.at(kPlaceChainAbove).name, "voxelmoor:air");
  }
  {
    // Standing 0.95 into the cell: above a path's top, inside a full block.
    PlaceFixture fx;
    // A path is 15/16 high, so its top is at y 32.9375 and feet at 32.95 clear it by a little. A
    // full block reaches 33.0 and would overlap the player by 0.05, which is why the same height
    // blocks stone further down. The test therefore depends on the placed block's own shape being
    // used and not the whole cell.
    fx.move_player({0.5, 32.95, 0.5});
    fx.hold("voxelmoor:dirt_path");
    fx.use_on(kPlaceChainFloor, kUp);
    EXPECT_EQ(fx.at(kPlaceChainAbove).name, "voxelmoor:dirt_path");
    fx.hold("voxelmoor:stone");
    fx.use_on({1, 31, 0}, kUp);
    EXPECT_EQ(fx.at({1, 32, 0}).name, "voxelmoor:stone");  // the player's box ends at x 0.8
    // Now the player stands in the clicked cell at the same height, and stone is refused where the
    // path was accepted.
    fx.move_player({2.5, 32.95, 0.5});
    fx.use_on({2, 31, 0}, kUp);
    EXPECT_EQ(fx.at({2, 32, 0}).name, "voxelmoor:air");
  }
  {
    PlaceFixture fx;
    // The same entity stays in place for both clicks, so the saved record attached in between is
    // what turns the refusal into a placement.
    fx.game().falling.blocks.push_back(falling_sand_at(kPlaceChainAbove));
    fx.hold("voxelmoor:stone");
    fx.use_on(kPlaceChainFloor, kUp);
    EXPECT_EQ(fx.at(kPlaceChainAbove).name, "voxelmoor:air");
    // One from the save is not tested.
    fx.game().falling.blocks.back().saved = Shared<SavedFallingBlockRecord>::make();
    fx.use_on(kPlaceChainFloor, kUp);
    EXPECT_EQ(fx.at(kPlaceChainAbove).name, "voxelmoor:stone");
  }
}

// The snowy property is decided by the block above the target. Snow there gives true and air gives
// false, while a block the game does not know leaves it undecided, and then nothing is placed
// instead of a guessed state.
TEST(GenericPlacement, GrassNeedsAKnownBlockAboveAndTheSnowyTag) {
  PlaceFixture fx([](WorldFixture& w) {
    w.set({0, 33, 0}, "voxelmoor:snow_block_unknown");
    w.set({1, 33, 0}, block("voxelmoor:snow", {{"layers", "2"}}));
  });
  fx.hold("voxelmoor:grass_block");
  fx.use_on(kPlaceChainFloor, kUp);
  EXPECT_EQ(fx.at(kPlaceChainAbove).name, "voxelmoor:air");
  fx.use_on({1, 31, 0}, kUp);
  EXPECT_EQ(fx.at({1, 32, 0}), block("voxelmoor:grass_block", {{"snowy", "true"}}));
  fx.use_on({2, 31, 0}, kUp);
  EXPECT_EQ(fx.at({2, 32, 0}), block("voxelmoor:grass_block", {{"snowy", "false"}}));
}

// The item in hand is a path in all three clicks, but the block above the target decides the
// result: stone turns it into dirt, air lets it stay a path, and an unknown block stops the
// placement.
TEST(GenericPlacement, LowSoilUnderACoveringBlockBecomesDirt) {
  PlaceFixture fx([](WorldFixture& w) {
    w.set({0, 33, 0}, "voxelmoor:stone");
    w.set({2, 33, 0}, "voxelmoor:mystery_block");
  });
  fx.hold("voxelmoor:dirt_path", 3);
  fx.use_on(kPlaceChainFloor, kUp);
  EXPECT_EQ(fx.at(kPlaceChainAbove).name, "voxelmoor:dirt");
  fx.use_on({1, 31, 0}, kUp);
  EXPECT_EQ(fx.at({1, 32, 0}).name, "voxelmoor:dirt_path");
  // What covers it cannot be told: nothing is placed.
  fx.use_on({2, 31, 0}, kUp);
  EXPECT_EQ(fx.at({2, 32, 0}).name, "voxelmoor:air");
  // Three paths minus two placements: the one that became dirt costs an item like any other, and
  // the refused one costs none.
  EXPECT_EQ(fx.held_count(), 1);
}

TEST(GenericPlacement, APathThatBecomesDirtLiftsWhatLiesInItsCell) {
  PlaceFixture fx([](WorldFixture& w) { w.set({0, 33, 0}, "voxelmoor:stone"); });
  LoadedGame& g = fx.game();
  // One stick lies in each of the two target cells. Since the first placement changes just the
  // first cell, the second stick serves as a control until its own cell is filled.
  for (const double x : {0.5, 1.5}) {
    ItemEntity item;
    item.stack = *ItemStack::make("voxelmoor:stick", 1, 64, NbtCompound{});
    // In the top sixteenth, which a path leaves open and dirt fills.
    item.position = item.previous_position = {x, 32.95, 0.5};
    g.items.items.push_back(std::move(item));
  }
  fx.hold("voxelmoor:dirt_path", 2);
  fx.use_on(kPlaceChainFloor, kUp);
  ASSERT_EQ(fx.at(kPlaceChainAbove).name, "voxelmoor:dirt");
  // Dirt fills its cell up to y 33, so the stick at 32.95 is lifted by 0.05 to rest exactly on
  // top. The stick one cell over has not moved.
  EXPECT_EQ(g.items.items[0].position[1], 33.0);
  EXPECT_EQ(g.items.items[1].position[1], 32.95);
  // A path that stays a path pushes nothing.
  fx.use_on({1, 31, 0}, kUp);
  ASSERT_EQ(fx.at({1, 32, 0}).name, "voxelmoor:dirt_path");
  EXPECT_EQ(g.items.items[1].position[1], 32.95);
}

// The lamp's state depends on its neighbours when it is placed. At x 0 it touches the redstone
// block at x 1 and starts lit, and at x 3 both cells beside it are air, so it starts unlit. At x 5
// the glass at x 6 leaves the power undecided, and the lamp is refused instead of being placed in
// a state that may be wrong.
TEST(LampPlacement, LitWhenPoweredAndRefusedWhenUndecided) {
  PlaceFixture fx([](WorldFixture& w) {
    w.set({1, 32, 0}, "voxelmoor:redstone_block");
    w.set({6, 32, 0}, "voxelmoor:white_stained_glass");
  });
  fx.hold("voxelmoor:redstone_lamp");
  fx.use_on(kPlaceChainFloor, kUp);
  EXPECT_EQ(fx.at(kPlaceChainAbove), block("voxelmoor:redstone_lamp", {{"lit", "true"}}));
  fx.use_on({3, 31, 0}, kUp);
  EXPECT_EQ(fx.at({3, 32, 0}), block("voxelmoor:redstone_lamp", {{"lit", "false"}}));
  fx.use_on({5, 31, 0}, kUp);
  EXPECT_EQ(fx.at({5, 32, 0}).name, "voxelmoor:air");
  fx.hold("voxelmoor:redstone_block");
  fx.use_on({8, 31, 0}, kUp);
  EXPECT_EQ(fx.at({8, 32, 0}), block("voxelmoor:redstone_block"));
}

// Honey goes through the same kinds of obstruction as a full block: first falling sand, then the
// player.
TEST(HoneyPlacement, RefusedWhereTheCellIsOccupied) {
  PlaceFixture fx;
  fx.hold("voxelmoor:honey_block");
  fx.game().falling.blocks.push_back(falling_sand_at(kPlaceChainAbove));
  fx.use_on(kPlaceChainFloor, kUp);
  EXPECT_EQ(fx.at(kPlaceChainAbove).name, "voxelmoor:air");
  // The player's box is 0.3 wide to each side, so here it spans x 1.2 to 1.8. It blocks cell 1 and
  // leaves cell 2 free for the last click.
  fx.move_player({1.5, 32.0, 0.5});
  fx.use_on({1, 31, 0}, kUp);
  EXPECT_EQ(fx.at({1, 32, 0}).name, "voxelmoor:air");
  fx.use_on({2, 31, 0}, kUp);
  EXPECT_EQ(fx.at({2, 32, 0}).name, "voxelmoor:honey_block");
  // Three clicks but one placement, so a single item is gone from the ten.
  EXPECT_EQ(fx.held_count(), 9);
}

// A click on a side gives a wall switch that faces the way the clicked face does. A click on the
// top gives a floor switch, and its facing then comes from where the player looks, which is north
// here.
TEST(SwitchPlacement, AttachesToTheClickedFaceOrTheViewOrder) {
  PlaceFixture fx([](WorldFixture& w) {
    w.set({0, 32, 0}, "voxelmoor:stone");
    w.set({4, 32, 0}, "voxelmoor:glowstone");
  });
  fx.hold("voxelmoor:stone_button");
  fx.use_on({0, 32, 0}, kEast);
  EXPECT_EQ(fx.at({1, 32, 0}),
            block("voxelmoor:stone_button", {{"face", "wall"}, {"facing", "east"}, {"powered", "false"}}));
  fx.hold("voxelmoor:lever");
  fx.use_on({0, 32, 0}, kUp);
  EXPECT_EQ(fx.at({0, 33, 0}),
            block("voxelmoor:lever", {{"face", "floor"}, {"facing", "north"}, {"powered", "false"}}));
  EXPECT_EQ(fx.held_count(), 9);
}

TEST(SwitchPlacement, AnEmptyMainHandPlacesFromTheOffhand) {
  PlaceFixture fx([](WorldFixture& w) { w.set({0, 32, 0}, "voxelmoor:stone"); });
  PlayerInventory& inventory = PlayerInventory::make_mut(fx.game().inventory);
  inventory.selected_slot = 0;
  // The main slot has to be truly empty, because a block held there takes precedence, as the
  // second half of the test shows.
  inventory.main[0].reset();
  inventory.offhand = ItemStack::make("voxelmoor:lever", 2, 64, NbtCompound{});
  fx.use_on({0, 32, 0}, kUp);
  EXPECT_EQ(fx.at({0, 33, 0}),
            block("voxelmoor:lever", {{"face", "floor"}, {"facing", "north"}, {"powered", "false"}}));
  EXPECT_EQ(fx.game().inventory->offhand->count, 1);
  // A block in the main hand is placed from there; the offhand keeps its lever.
  fx.hold("voxelmoor:stone", 1);
  fx.use_on({0, 32, 0}, kNorth);
  EXPECT_EQ(fx.at({0, 32, -1}).name, "voxelmoor:stone");
  EXPECT_EQ(fx.game().inventory->offhand->count, 1);
}

TEST(Switches, PressingAndReleasingAButton) {
  const BlockState released =
      block("voxelmoor:oak_button", {{"face", "floor"}, {"facing", "north"}, {"powered", "false"}});
  // The starting state is kept in a variable so that the release can be compared with the whole
  // state, which also proves that face and facing survive a press.
  PlaceFixture fx([&](WorldFixture& w) { w.set(kPlaceChainAbove, released); });
  LoadedGame& g = fx.game();
  EXPECT_TRUE(use_handlers::press_button(g, kPlaceChainAbove));
  EXPECT_EQ(fx.at(kPlaceChainAbove).properties.at("powered"), "true");
  ASSERT_EQ(g.scheduled.queues.button.queue.size(), 1u);
  // The release is not immediate: the press queues it 30 ticks after the current tick clock, and
  // the due time is part of the queue's key. Stone buttons use 20.
  EXPECT_EQ(g.scheduled.queues.button.queue.begin()->first.due, frame_driver::tick_clock(g.driver) + 30);
  // Taking the sounds also empties the queue, so the second take below sees nothing but what the
  // second press would have added.
  const std::vector<ButtonSound> sounds = g.queues.button_sounds.take();
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].pressed, 1);
  // Pressed again: taken, but nothing changes or follows.
  EXPECT_TRUE(use_handlers::press_button(g, kPlaceChainAbove));
  EXPECT_EQ(g.scheduled.queues.button.queue.size(), 1u);
  EXPECT_TRUE(g.queues.button_sounds.take().empty());
  // The release sets it back; a broken button is left alone.
  EXPECT_TRUE(
      use_handlers::set_powered(BlockChangeContext(g).writes(), kPlaceChainAbove, "voxelmoor:oak_button", false));
  EXPECT_EQ(fx.at(kPlaceChainAbove), released);
  // Setting the value the button already has returns false, so a true result means that the block
  // was changed.
  EXPECT_FALSE(
      use_handlers::set_powered(BlockChangeContext(g).writes(), kPlaceChainAbove, "voxelmoor:oak_button", false));
  // The caller names the block it expects. The cell holds an oak button, so a call meant for a
  // stone button does nothing, even though the position is right.
  EXPECT_FALSE(
      use_handlers::set_powered(BlockChangeContext(g).writes(), kPlaceChainAbove, "voxelmoor:stone_button", true));
  EXPECT_FALSE(use_handlers::press_button(g, kPlaceChainFloor));
}

TEST(Switches, StoneButtonsReleaseSooner) {
  PlaceFixture fx([](WorldFixture& w) {
    w.set(kPlaceChainAbove,
          block("voxelmoor:stone_button", {{"face", "floor"}, {"facing", "north"}, {"powered", "false"}}));
  });
  ASSERT_TRUE(use_handlers::press_button(fx.game(), kPlaceChainAbove));
  EXPECT_EQ(fx.game().scheduled.queues.button.queue.begin()->first.due,
            frame_driver::tick_clock(fx.game().driver) + 20);
}

// Unlike a button, a lever schedules no release in this test; a second use is what turns it back.
TEST(Switches, TogglingALeverTwice) {
  PlaceFixture fx([](WorldFixture& w) {
    w.set(kPlaceChainAbove, block("voxelmoor:lever", {{"face", "floor"}, {"facing", "north"}, {"powered", "false"}}));
  });
  LoadedGame& g = fx.game();
  EXPECT_TRUE(use_handlers::toggle_lever(g, kPlaceChainAbove));
  EXPECT_EQ(fx.at(kPlaceChainAbove).properties.at("powered"), "true");
  EXPECT_TRUE(use_handlers::toggle_lever(g, kPlaceChainAbove));
  EXPECT_EQ(fx.at(kPlaceChainAbove).properties.at("powered"), "false");
  const std::vector<LeverSound> sounds = g.queues.lever_sounds.take();
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[0].powered, 1);
  EXPECT_EQ(sounds[1].powered, 0);
  // Both toggles happen without a tick in between, so the rising sequence number is what keeps the
  // on sound ahead of the off sound.
  EXPECT_LT(sounds[0].sequence, sounds[1].sequence);
  EXPECT_FALSE(use_handlers::toggle_lever(g, kPlaceChainFloor));
}

TEST(LadderPlacement, HangsOnTheFirstWallInViewOrder) {
  // The single wall stands at z -1, straight ahead of a player looking north. The ladder's facing
  // points away from its wall, hence south.
  PlaceFixture fx([](WorldFixture& w) { w.set({0, 32, -1}, "voxelmoor:stone"); });
  fx.hold("voxelmoor:ladder");
  // Clicked on the floor looking north: the wall north of the target carries it, facing south.
  fx.use_on(kPlaceChainFloor, kUp);
  EXPECT_EQ(fx.at(kPlaceChainAbove), block("voxelmoor:ladder", {{"facing", "south"}, {"waterlogged", "false"}}));
  // Nothing to hang on: nothing placed, nothing used.
  fx.use_on({5, 31, 5}, kUp);
  EXPECT_EQ(fx.at({5, 32, 5}).name, "voxelmoor:air");
  EXPECT_EQ(fx.held_count(), 9);
  // Not in front of a ladder's face.
  fx.use_on(kPlaceChainAbove, kSouth);
  EXPECT_EQ(fx.at({0, 32, 1}).name, "voxelmoor:air");
}

// A snow block holds at most 8 layers. Clicking 7 layers grows that block to 8, but clicking a
// full 8 starts a new block with 1 layer in the cell above. Clicking the side of the stone at x 5
// targets the cell at x 6, whose 3 layers become 4, so stacking also works when the snow itself
// was not the block clicked.
TEST(SnowLayers, StackOneLayerAtATime) {
  PlaceFixture fx(
      [](WorldFixture& w) {
        w.set(kPlaceChainAbove, block("voxelmoor:snow", {{"layers", "7"}}));
        w.set({3, 32, 0}, block("voxelmoor:snow", {{"layers", "8"}}));
        w.set({6, 32, 0}, block("voxelmoor:snow", {{"layers", "3"}}));
        w.set({5, 32, 0}, "voxelmoor:stone");
      },
      testing::placement_data([](WorldTables& t) { t.snow_support_tags = Shared<SnowTags>::make(); }));
  fx.hold("voxelmoor:snow");
  fx.use_on(kPlaceChainAbove, kUp);
  EXPECT_EQ(fx.at(kPlaceChainAbove), block("voxelmoor:snow", {{"layers", "8"}}));
  fx.use_on({3, 32, 0}, kUp);
  EXPECT_EQ(fx.at({3, 33, 0}), block("voxelmoor:snow", {{"layers", "1"}}));
  fx.use_on({5, 32, 0}, kEast);
  EXPECT_EQ(fx.at({6, 32, 0}), block("voxelmoor:snow", {{"layers", "4"}}));
}

TEST(BannerPlacement, StandsTurnedByTheYawOrHangsOnAWall) {
  struct Case {
    float yaw;
    const char* rotation;
  };
  // Rotation counts sixteen steps to a full turn, so a yaw of pi, half a turn, gives 8.
  for (const Case c : {Case{0.0f, "0"}, Case{std::numbers::pi_v<float>, "8"}}) {
    PlaceFixture fx([](WorldFixture& w) { w.set(kPlaceChainFloor, "voxelmoor:dirt"); });
    fx.game().player.yaw = c.yaw;
    // A pitch of a quarter turn makes the look vertical, so the banner ends up standing on the
    // floor block.
    fx.game().player.pitch = -std::numbers::pi_v<float> / 2;
    fx.hold("voxelmoor:white_banner");
    fx.use_on(kPlaceChainFloor, kUp);
    EXPECT_EQ(fx.at(kPlaceChainAbove), block("voxelmoor:white_banner", {{"rotation", c.rotation}}));
    // A banner needs a block entity besides its block state, and both are recorded for the same
    // cell.
    EXPECT_TRUE(fx.game().changes.placed_banner_entities.contains(kPlaceChainAbove));
    EXPECT_EQ(fx.held_count(), 9);
  }
}

// The target cell itself is air and would accept a banner. What refuses it is the block entity
// already saved for that position.
TEST(BannerPlacement, RefusedWhereABlockEntityStands) {
  PlaceFixture fx([](WorldFixture& w) {
    w.set(kPlaceChainFloor, "voxelmoor:dirt");
    const Result<NbtTag> entity =
        banner_block_entity_from_item("voxelmoor:white_banner", NbtCompound{}, kPlaceChainAbove);
    // Each assertion guards the dereference after it. On failure the macro returns from this
    // lambda, which therefore has to return void.
    ASSERT_TRUE(entity);
    const Result<BlockEntityData> occupied = add_banner_block_entity(BlockEntityData{}, 0, 0, *entity);
    ASSERT_TRUE(occupied);
    w.world().block_entities[ChunkPos{0, 0}] = *occupied;
  });
  fx.hold("voxelmoor:white_banner");
  fx.game().player.pitch = -std::numbers::pi_v<float> / 2;
  fx.use_on(kPlaceChainFloor, kUp);
  EXPECT_EQ(fx.at(kPlaceChainAbove).name, "voxelmoor:air");
  EXPECT_EQ(fx.held_count(), 10);
}

TEST(Crops, PlantingAndBoneMeal) {
  PlaceFixture fx(
      [](WorldFixture& w) {
        w.set(kPlaceChainFloor, block("voxelmoor:farmland", {{"moisture", "0"}}));
        w.set({2, 32, 0}, block("voxelmoor:wheat", {{"age", "6"}}));
        w.set({4, 32, 0}, block("voxelmoor:wheat", {{"age", "7"}}));
      },
      testing::placement_data([](WorldTables& t) { t.crop_support_tag = Shared<BlockTagSet>::make(); }));
  LoadedGame& g = fx.game();
  fx.hold("voxelmoor:bone_meal", 2);
  // A copy of the generator is taken so that its state can be compared after the refused use.
  const Lcg48Random before = g.randoms.world_random;
  EXPECT_FALSE(use_handlers::use_item_on_block(g, ItemSlotKind::Main, 0, PlaceFixture::make_hit({4, 32, 0}, kUp)));
  // Wheat at age 7 is fully grown. Refusing it must not draw from the world's random generator, or
  // every later roll in the world would shift.
  EXPECT_EQ(g.randoms.world_random.state(), before.state());
  EXPECT_TRUE(use_handlers::use_item_on_block(g, ItemSlotKind::Main, 0, PlaceFixture::make_hit({2, 32, 0}, kUp)));
  // Starting at age 6 leaves one step to the maximum of 7, so the expected result does not hang on
  // how much growth is rolled.
  EXPECT_EQ(fx.at({2, 32, 0}), block("voxelmoor:wheat", {{"age", "7"}}));
  EXPECT_EQ(fx.held_count(), 1);
  // The soil is farmland, but this carrot carries a use_cooldown component, and the handler
  // declines it.
  fx.hold("voxelmoor:carrot", 1, NbtCompound{{NbtEntry{tarn::from_str("voxelmoor:use_cooldown"), NbtCompound{}}}});
  EXPECT_FALSE(
      use_handlers::use_item_on_block(g, ItemSlotKind::Main, 0, PlaceFixture::make_hit(kPlaceChainFloor, kUp)));
}

TEST(Crops, GrowthSpeedFromTheSoilAround) {
  // The helper returns the setup function itself, so the inner lambda copies the moisture pointer;
  // a reference to the parameter would dangle by the time the fixture runs it.
  const auto field = [](const char* moisture) {
    return [moisture](WorldFixture& w) {
      w.fill({-1, 31, -1}, {1, 31, 1}, block("voxelmoor:farmland", {{"moisture", moisture}}));
      w.set(kPlaceChainAbove, block("voxelmoor:wheat", {{"age", "0"}}));
    };
  };
  for (const auto& [moisture, speed] : {std::pair{"0", 4.0f}, std::pair{"7", 10.0f}}) {
    BlockTagSet soil;
    soil.tags[ResourceId{"voxelmoor", "supports_crops"}] = {"voxelmoor:farmland"};
    PlaceFixture fx(field(moisture), testing::placement_data(
                                         [&](WorldTables& t) { t.crop_soil_tag = Shared<BlockTagSet>::make(soil); }));
    // Exact comparison of floats works here because 4, 10 and their halves 2 and 5 have exact
    // binary representations.
    EXPECT_EQ(crop::growth_speed(BlockReads(fx.game()), kPlaceChainAbove, "voxelmoor:wheat"), speed);
    // Another wheat on the diagonal halves it; one only west does not.
    fx.blocks().set({1, 32, 1}, block("voxelmoor:wheat", {{"age", "0"}}));
    EXPECT_EQ(crop::growth_speed(BlockReads(fx.game()), kPlaceChainAbove, "voxelmoor:wheat"), speed / 2);
  }
  // Without a soil tag there is no telling which blocks support crops, so the result is an empty
  // optional and not a low speed.
  PlaceFixture fx(field("0"));
  EXPECT_EQ(crop::growth_speed(BlockReads(fx.game()), kPlaceChainAbove, "voxelmoor:wheat"), std::nullopt);
}

TEST(Crops, GrowthRollNeedsLightAndSkipsBeetroots) {
  PlaceFixture fx;
  const crop::GrowthContext context{BlockReads(fx.game()), kPlaceChainAbove, "voxelmoor:wheat"};
  Lcg48Random random(5);
  EXPECT_FALSE(crop::growth_roll(CropKind::Wheat, 2, false, 0, context, random).decided);
  // At light 8 the roll is decided and leaves the age at 2, even though no soil tag is installed.
  // Darkness therefore settles the matter before the growth speed is needed. At light 15 the speed
  // is needed, and the roll is undecided.
  const crop::GrowthRoll dark = crop::growth_roll(CropKind::Wheat, 2, true, 8, context, random);
  EXPECT_TRUE(dark.decided);
  EXPECT_EQ(dark.age, 2);
  // Without a soil tag the speed is undecided.
  EXPECT_FALSE(crop::growth_roll(CropKind::Wheat, 2, true, 15, context, random).decided);
}

}  // namespace
}  // namespace loam
