/*
 * Checks the rules that decide what a block placement does: whether the target can be replaced,
 * which way the player looks, whether the player's body is in the way, and which state the new
 * block gets. Most cases are rows of a table run through one function, with states made by `block`
 * and traits classified from them. Many functions answer in three ways, and the tests keep a
 * definite no apart from a state that cannot be judged. Some tests, such as the one for falling
 * blocks, need a world; the others work on bare states.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "session/blocks/changes/replaceable.h"
#include "session/blocks/containers/chest_placement.h"
#include "session/blocks/growth/crops.h"
#include "session/blocks/placement/fences.h"
#include "session/blocks/placement/placement.h"
#include "session/blocks/placement/slabs_stairs.h"
#include "session/blocks/placement/switches.h"
#include "session/blocks/uses/pick_block.h"
#include "testing/block_game_fixture.h"
#include "world/block_traits.h"

namespace loam {
namespace {

using testing::block;

// The name alone gives yes, no or no answer. Fire and flowing water have no answer by name, so
// callers that hold a state must ask the state rule, which accepts fire with an age.
TEST(Replaceable, NameRulesAndSnow) {
  struct Case {
    const char* name;
    OptionalBool answer;
  };
  for (const Case c :
       {Case{"voxelmoor:short_grass", OptionalBool::True}, Case{"voxelmoor:air", OptionalBool::True},
        Case{"voxelmoor:water", OptionalBool::True}, Case{"voxelmoor:oak_sapling", OptionalBool::False},
        Case{"voxelmoor:red_tulip", OptionalBool::False}, Case{"voxelmoor:poppy", OptionalBool::False},
        Case{"voxelmoor:soul_wall_torch", OptionalBool::False}, Case{"voxelmoor:sunflower", OptionalBool::None},
        Case{"voxelmoor:flowing_water", OptionalBool::None}, Case{"voxelmoor:fire", OptionalBool::None},
        // The suffix rule needs the namespace.
        Case{"oak_sapling", OptionalBool::None}, Case{"_sapling", OptionalBool::None}}) {
    EXPECT_EQ(replaceable_by_name(block_traits::classify(c.name)), c.answer) << c.name;
  }
  // The lambda has the same name as the function it wraps, so the call inside needs the namespace
  // to reach the real one.
  const auto is_replaceable_state = [](const BlockState& state) {
    return loam::is_replaceable_state(state, block_traits::classify(state));
  };
  EXPECT_EQ(is_replaceable_state(block("voxelmoor:fire", {{"age", "3"}})), OptionalBool::True);
  EXPECT_EQ(is_replaceable_state(block("voxelmoor:snow", {{"layers", "1"}})), OptionalBool::True);
  // One layer of snow gives way and two do not. Nine layers or a stray property make the state
  // malformed, which gives no answer instead of a no.
  EXPECT_EQ(is_replaceable_state(block("voxelmoor:snow", {{"layers", "2"}})), OptionalBool::False);
  EXPECT_EQ(is_replaceable_state(block("voxelmoor:snow", {{"layers", "9"}})), OptionalBool::None);
  EXPECT_EQ(is_replaceable_state(block("voxelmoor:snow", {{"layers", "1"}, {"x", "y"}})), OptionalBool::None);
}

// Falling blocks follow looser rules than placement: snow of eight layers lets them in, although a
// player's block would not replace two. Glowstone is refused without a rule that names it, while a
// sunflower and flowing water stay undecided.
TEST(Replaceable, FallingBlockEntry) {
  // The cell lies in chunk 0, 0, the same chunk whose status is lowered at the end of the test.
  constexpr IVec3 kCell{0, 40, 0};
  struct Case {
    const char* name;
    BlockState state;
    OptionalBool answer;
  };
  const Case cases[] = {
      {"air", block("voxelmoor:air"), OptionalBool::True},
      {"deep snow", block("voxelmoor:snow", {{"layers", "8"}}), OptionalBool::True},
      {"stone", block("voxelmoor:stone"), OptionalBool::False},
      {"solid block no rule names", block("voxelmoor:glowstone"), OptionalBool::False},
      {"plant outside the table", block("voxelmoor:sunflower", {{"half", "lower"}}), OptionalBool::None},
      {"flowing water", block("voxelmoor:flowing_water", {{"level", "3"}}), OptionalBool::None},
  };
  for (const Case& c : cases) {
    // A new world for each row keeps a block set by one case from reaching the next.
    testing::BlockGameFixture fx([&](testing::WorldFixture& w) { w.set(kCell, c.state); });
    EXPECT_EQ(replaceable::falling_block_can_enter(BlockReads(fx.game()), kCell), c.answer) << c.name;
  }
  // A chunk that is still at the features status gives no answer, even though the cell itself was
  // never set to a block.
  testing::BlockGameFixture fx([](testing::WorldFixture& w) { w.set_status({0, 0}, "voxelmoor:features"); });
  EXPECT_EQ(replaceable::falling_block_can_enter(BlockReads(fx.game()), kCell), OptionalBool::None);
}

// Each state is asked two questions, and the poppy is the one row where the answers differ. Snow
// shows where the line falls: one layer is replaceable and four are solid. A name without its
// namespace stays unclassified.
TEST(PlacementKind, ClassifiesByTheOrderedRules) {
  struct Case {
    BlockState state;
    // `block` is what the interaction handlers see, and `placement` is what the replacement rules
    // see.
    PlaceKind block, placement;
  };
  const Case cases[] = {
      {block("voxelmoor:wheat", {{"age", "3"}}), PlaceKind::Solid, PlaceKind::Solid},
      {block("voxelmoor:short_grass"), PlaceKind::Replaceable, PlaceKind::Replaceable},
      {block("voxelmoor:snow", {{"layers", "1"}}), PlaceKind::Replaceable, PlaceKind::Replaceable},
      {block("voxelmoor:snow", {{"layers", "4"}}), PlaceKind::Solid, PlaceKind::Solid},
      {block("voxelmoor:stone"), PlaceKind::Solid, PlaceKind::Solid},
      {block("voxelmoor:oak_slab", {{"type", "bottom"}, {"waterlogged", "false"}}), PlaceKind::Solid, PlaceKind::Solid},
      {block("voxelmoor:oak_slab", {{"type", "sideways"}}), PlaceKind::Unclassified, PlaceKind::Unclassified},
      // No sturdy top and no rule: the handlers refuse, the replacement rules decide for the rest.
      {block("voxelmoor:poppy"), PlaceKind::Unclassified, PlaceKind::Solid},
      {block("voxelmoor:sunflower", {{"half", "lower"}}), PlaceKind::Unclassified, PlaceKind::Unclassified},
      {block("stone"), PlaceKind::Unclassified, PlaceKind::Unclassified},
  };
  for (const Case& c : cases) {
    const BlockTraits traits = block_traits::classify(c.state);
    EXPECT_EQ(block_interaction_kind(c.state, traits), c.block) << c.state.name;
    EXPECT_EQ(placement_interaction_kind(c.state, traits), c.placement) << c.state.name;
  }
}

TEST(NearestLookingDirections, ViewOrderAndClickedFaceFirst) {
  // Angles are in radians, and a negative second angle looks down, so minus a quarter turn points
  // straight at the ground.
  const float down = -std::numbers::pi_v<float> / 2;
  const auto straight_down = nearest_looking_directions(0.0f, down, kUp, PlaceKind::Replaceable);
  ASSERT_TRUE(straight_down);
  EXPECT_EQ((*straight_down)[0], kDown);
  // The six directions run from the one looked along to its opposite, so up comes last when
  // looking down.
  EXPECT_EQ((*straight_down)[5], kUp);
  // Looking north and level: north first, south last.
  const auto north = nearest_looking_directions(0.0f, 0.0f, kUp, PlaceKind::Replaceable);
  ASSERT_TRUE(north);
  EXPECT_EQ((*north)[0], kNorth);
  EXPECT_EQ((*north)[5], kSouth);
  // A solid clicked block puts the direction into it first and keeps the rest in order.
  const auto against = nearest_looking_directions(0.0f, 0.0f, kEast, PlaceKind::Solid);
  ASSERT_TRUE(against);
  // The clicked face is east, so the way into the block is west. It moves to the front although
  // the view is north, and north follows it.
  EXPECT_EQ((*against)[0], kWest);
  EXPECT_EQ((*against)[1], kNorth);
  // A view angle that is not a number gives no order, and neither does a face that is not one of
  // the six axis directions.
  EXPECT_FALSE(nearest_looking_directions(NAN, 0.0f, kUp, PlaceKind::Solid));
  EXPECT_FALSE(nearest_looking_directions(0.0f, 0.0f, {1, 1, 0}, PlaceKind::Solid));
}

// The feet height decides the outcome. At 10.95 the body clears a path in the cell at 10 but still
// overlaps dirt, which reaches up to 11. At 10.9 it is low enough to overlap farmland.
TEST(PlayerBox, LowSoilIsShorterThanAFullBlock) {
  // Feet at 0.95 above the cell floor: clear of a path, inside a full block.
  const std::array<float, 3> feet{0.5f, 10.95f, 0.5f};
  EXPECT_FALSE(player_box_intersects_block(feet, Pose::Standing, {0, 10, 0}, BlockKind::of(BlockKind::kDirtPath)));
  EXPECT_TRUE(player_box_intersects_block(feet, Pose::Standing, {0, 10, 0}, BlockKind::of(BlockKind::kDirt)));
  const std::array<float, 3> lower{0.5f, 10.9f, 0.5f};
  EXPECT_TRUE(player_box_intersects_block(lower, Pose::Standing, {0, 10, 0}, BlockKind::of(BlockKind::kFarmland)));
  // A swimming player's box, like a crawling one's, is 0.6 high.
  EXPECT_FALSE(
      player_box_intersects_block({0.5f, 8.4f, 0.5f}, Pose::Swimming, {0, 9, 0}, BlockKind::of(BlockKind::kDirt)));
  // With feet at 8.4 the top of the box is at 9.0, which touches the cell at 9 without entering
  // it. At 8.5 the top is at 9.1 and the two overlap.
  EXPECT_TRUE(
      player_box_intersects_block({0.5f, 8.5f, 0.5f}, Pose::Swimming, {0, 9, 0}, BlockKind::of(BlockKind::kDirt)));
}

// The clicked face picks the attachment: a side gives wall, up gives floor and down gives ceiling.
// On a wall the switch faces the way the clicked face does; on the floor the view angle sets the
// facing, so half a turn gives south.
TEST(Switches, AttachedStateAndReleaseDelay) {
  const auto wall = attached_switch_state("voxelmoor:stone_button", kEast, 0.0f);
  ASSERT_TRUE(wall);
  EXPECT_EQ(wall->properties.at("face"), "wall");
  EXPECT_EQ(wall->properties.at("facing"), "east");
  EXPECT_EQ(wall->properties.at("powered"), "false");
  const auto floor = attached_switch_state("voxelmoor:lever", kUp, std::numbers::pi_v<float>);
  ASSERT_TRUE(floor);
  EXPECT_EQ(floor->properties.at("face"), "floor");
  EXPECT_EQ(floor->properties.at("facing"), "south");
  EXPECT_EQ(attached_switch_state("voxelmoor:lever", kDown, 0.0f)->properties.at("face"), "ceiling");
  // A floor switch needs the view angle for its facing, so an infinite angle gives no state.
  EXPECT_FALSE(attached_switch_state("voxelmoor:lever", kUp, INFINITY));
  // Both stone kinds release after 20 and the wooden one after 30, so the delay depends on the
  // button's material.
  EXPECT_EQ(button_release_delay("voxelmoor:stone_button"), 20);
  EXPECT_EQ(button_release_delay("voxelmoor:polished_blackstone_button"), 20);
  EXPECT_EQ(button_release_delay("voxelmoor:oak_button"), 30);
}

// Slab and stairs names are checked separately: smooth stone has a slab but no stairs. A name
// without its namespace is refused.
TEST(SlabsAndStairs, NameClassesAndSlabHalves) {
  EXPECT_TRUE(stairs_kind("voxelmoor:oak_stairs"));
  EXPECT_TRUE(stairs_kind("voxelmoor:yellow_wool_stairs"));
  EXPECT_FALSE(stairs_kind("voxelmoor:smooth_stone_stairs"));
  EXPECT_FALSE(stairs_kind("oak_stairs"));
  EXPECT_NE(slab_kind("voxelmoor:smooth_stone_slab"), std::nullopt);
  EXPECT_NE(slab_kind("voxelmoor:oak_slab"), std::nullopt);
  EXPECT_EQ(slab_kind("voxelmoor:glass_slab"), std::nullopt);

  struct Case {
    IVec3 face;
    double hit_y;
    const char* type;
  };
  // The block's floor is at y = 10, so the half is found from the hit height above it: 10.75 gives
  // top, while 10.25 and exactly 10.5 give bottom. A hit on the upper or lower face decides
  // without that comparison, as the lower face gives top even at 9.0.
  for (const Case c : {Case{kDown, 9.0, "top"}, Case{kUp, 10.0, "bottom"}, Case{kEast, 10.75, "top"},
                       Case{kEast, 10.5, "bottom"}, Case{kEast, 10.25, "bottom"}}) {
    const auto s = slab_placement_state("voxelmoor:stone_slab", c.face, c.hit_y, 10, false, false);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->properties.at("type"), c.type) << c.hit_y;
  }
  // The last two arguments ask for water and for a double slab. A double slab never keeps the
  // water, so `waterlogged` comes out false here, while the single slab below keeps it.
  const auto wet_double = slab_placement_state("voxelmoor:stone_slab", kUp, 10.5, 10, true, true);
  EXPECT_EQ(wet_double->properties.at("type"), "double");
  EXPECT_EQ(wet_double->properties.at("waterlogged"), "false");
  EXPECT_EQ(slab_placement_state("voxelmoor:stone_slab", kUp, 10.0, 10, true, false)->properties.at("waterlogged"),
            "true");

  const BlockState bottom = block("voxelmoor:stone_slab", {{"type", "bottom"}, {"waterlogged", "false"}});
  const BlockState top = block("voxelmoor:stone_slab", {{"type", "top"}, {"waterlogged", "false"}});
  const BlockState full = block("voxelmoor:stone_slab", {{"type", "double"}, {"waterlogged", "false"}});
  // A bottom slab is filled from above, or from the side when the hit is in the upper half: 10.7
  // merges and 10.3 does not. A top slab is filled from below in the same manner.
  EXPECT_EQ(slab_can_merge(bottom, block_traits::classify(bottom), "voxelmoor:stone_slab", true, kUp, 11.0, 10),
            OptionalBool::True);
  EXPECT_EQ(slab_can_merge(bottom, block_traits::classify(bottom), "voxelmoor:stone_slab", true, kEast, 10.7, 10),
            OptionalBool::True);
  EXPECT_EQ(slab_can_merge(bottom, block_traits::classify(bottom), "voxelmoor:stone_slab", true, kEast, 10.3, 10),
            OptionalBool::False);
  EXPECT_EQ(slab_can_merge(top, block_traits::classify(top), "voxelmoor:stone_slab", true, kDown, 10.0, 10),
            OptionalBool::True);
  // With the flag off, the top slab merges even though the hit is on its upper face.
  EXPECT_EQ(slab_can_merge(top, block_traits::classify(top), "voxelmoor:stone_slab", false, kUp, 10.0, 10),
            OptionalBool::True);
  // A slab that is already double has no free half, so the answer is a plain no. The same holds
  // for a slab of another material.
  EXPECT_EQ(slab_can_merge(full, block_traits::classify(full), "voxelmoor:stone_slab", true, kUp, 11.0, 10),
            OptionalBool::False);
  EXPECT_EQ(slab_can_merge(bottom, block_traits::classify(bottom), "voxelmoor:oak_slab", true, kUp, 11.0, 10),
            OptionalBool::False);
  // Without a type the slab's free half cannot be told, so there is no answer rather than a no.
  const BlockState bare = block("voxelmoor:stone_slab");
  EXPECT_EQ(slab_can_merge(bare, block_traits::classify(bare), "voxelmoor:stone_slab", true, kUp, 11.0, 10),
            OptionalBool::None);
}

// The new chest faces against the view, so looking south gives a chest facing north. A single
// chest of the same kind and facing beside it is the partner, and the side it stands on decides
// whether the new half is left or right.
TEST(ChestPlacementState, JoinsBySideAndSneak) {
  const BlockState single_north =
      block("voxelmoor:chest", {{"facing", "north"}, {"type", "single"}, {"waterlogged", "false"}});
  const BlockState left_north =
      block("voxelmoor:chest", {{"facing", "north"}, {"type", "left"}, {"waterlogged", "false"}});
  // Looking south (the chest faces north) with neighbours given by offset.
  const auto reader = [](std::map<IVec3, BlockState> around) -> ChestNeighbourReader {
    // The map is moved into the returned reader because the parameter ends with the call. Offsets
    // missing from the map read as air, so each case lists just the neighbours that matter.
    return [around = std::move(around)](const IVec3& offset) -> std::optional<ChestNeighbour> {
      const BlockState state = around.contains(offset) ? around.at(offset) : block("voxelmoor:air");
      return ChestNeighbour{state, block_traits::classify(state)};
    };
  };
  // A refused placement shows as "none", which keeps it apart from the type "single".
  const auto type_of = [](const std::optional<BlockState>& s) { return s ? s->properties.at("type") : "none"; };
  EXPECT_EQ(
      type_of(chest_placement_state("voxelmoor:chest", kSouth, kUp, false, false, reader({{kEast, single_north}}))),
      "left");
  EXPECT_EQ(
      type_of(chest_placement_state("voxelmoor:chest", kSouth, kUp, false, false, reader({{kWest, single_north}}))),
      "right");
  // With a partner on both sides the east one wins, giving left. The order in which the two sides
  // are tried is therefore part of the rule.
  EXPECT_EQ(type_of(chest_placement_state("voxelmoor:chest", kSouth, kUp, false, false,
                                          reader({{kWest, single_north}, {kEast, single_north}}))),
            "left");
  // A chest that is already half of a pair cannot take a third, so the new one stays single.
  EXPECT_EQ(type_of(chest_placement_state("voxelmoor:chest", kSouth, kUp, false, false, reader({{kEast, left_north}}))),
            "single");
  // A trapped chest and a normal chest are different blocks and do not join.
  EXPECT_EQ(type_of(chest_placement_state("voxelmoor:trapped_chest", kSouth, kUp, false, false,
                                          reader({{kEast, single_north}}))),
            "single");
  // Sneaking on the east face of a chest facing north joins it whatever way the player looks.
  const auto sneak_east =
      chest_placement_state("voxelmoor:chest", kEast, kEast, true, false, reader({{kWest, single_north}}));
  ASSERT_TRUE(sneak_east);
  EXPECT_EQ(sneak_east->properties.at("type"), "right");
  EXPECT_EQ(sneak_east->properties.at("facing"), "north");
  // The mirrored case: the clicked face is west, the partner stands to the east, and the new half
  // is left.
  const auto sneak_west =
      chest_placement_state("voxelmoor:chest", kEast, kWest, true, false, reader({{kEast, single_north}}));
  EXPECT_EQ(type_of(sneak_west), "left");
  // Sneaking on the top face finds no partner to the side, so the chest below is not joined. The
  // facing falls back to the view, where looking east gives west, and the last flag sets the
  // water.
  const auto sneak_top =
      chest_placement_state("voxelmoor:chest", kEast, kUp, true, true, reader({{kDown, single_north}}));
  EXPECT_EQ(type_of(sneak_top), "single");
  EXPECT_EQ(sneak_top->properties.at("facing"), "west");
  EXPECT_EQ(sneak_top->properties.at("waterlogged"), "true");
  // An unreadable neighbour the type rule looks at refuses the placement.
  const ChestNeighbourReader unreadable = [](const IVec3&) -> std::optional<ChestNeighbour> { return std::nullopt; };
  EXPECT_FALSE(chest_placement_state("voxelmoor:chest", kSouth, kUp, false, false, unreadable));

  const BlockState right_north =
      block("voxelmoor:chest", {{"facing", "north"}, {"type", "right"}, {"waterlogged", "true"}});
  const BlockTraits chest = block_traits::classify(right_north);
  // The offset leads from this half to the place of its partner and is worked out once for the
  // three checks.
  const std::optional<IVec3> offset = collision::chest_props(right_north, chest);
  // A partner must be a left half with the same facing; a single chest or one facing south fails.
  // Water does not matter, as the two halves here differ in it and still match.
  EXPECT_TRUE(is_matching_left_half(right_north, chest, offset, left_north));
  EXPECT_FALSE(is_matching_left_half(right_north, chest, offset, single_north));
  EXPECT_FALSE(is_matching_left_half(
      right_north, chest, offset,
      block("voxelmoor:chest", {{"facing", "south"}, {"type", "left"}, {"waterlogged", "false"}})));
}

// A neighbour either connects, does not connect, or has a state that cannot be judged, which is an
// error with an exact text. Melons, shulker boxes and leaves do not connect although stone does.
TEST(Fences, ConnectionTest) {
  BlockTagSet tags;
  // Oak is in both fence tags and nether brick in the general one alone. That difference is what
  // keeps the two from connecting.
  tags.tags[ResourceId{"voxelmoor", "fences"}] = {"voxelmoor:oak_fence", "voxelmoor:nether_brick_fence"};
  tags.tags[ResourceId{"voxelmoor", "wooden_fences"}] = {"voxelmoor:oak_fence"};
  tags.tags[ResourceId{"voxelmoor", "shulker_boxes"}] = {"voxelmoor:shulker_box"};
  const BlockState fence =
      block("voxelmoor:oak_fence",
            {{"north", "false"}, {"east", "false"}, {"south", "false"}, {"west", "false"}, {"waterlogged", "false"}});
  BlockState brick = fence;
  // The properties stay the same as on the oak fence, so the name and its tags are what change the
  // answer.
  brick.name = "voxelmoor:nether_brick_fence";
  // A gate connects to fences at its two ends and not at its front. One that faces north therefore
  // joins a fence along the east-west line but not along the north-south line.
  const auto gate = [](const char* facing) {
    return block("voxelmoor:oak_fence_gate",
                 {{"facing", facing}, {"in_wall", "false"}, {"open", "false"}, {"powered", "false"}});
  };
  struct Case {
    const char* name;
    BlockState neighbour;
    IVec3 direction;
    // Empty when the call must fail; the error text is compared in that case.
    std::optional<bool> connects;
    const char* error = "";
  };
  const Case cases[] = {
      {"wooden fence", fence, kEast, true},
      {"wooden and other fence", brick, kEast, false},
      {"gate facing north to the east", gate("north"), kEast, true},
      {"gate facing north to the north", gate("north"), kNorth, false},
      {"stone", block("voxelmoor:stone"), kEast, true},
      {"melon", block("voxelmoor:melon"), kEast, false},
      {"shulker box", block("voxelmoor:shulker_box", {{"facing", "up"}}), kEast, false},
      {"leaves", block("voxelmoor:oak_leaves", {{"distance", "3"}, {"persistent", "false"}, {"waterlogged", "false"}}),
       kEast, false},
      {"gate without power",
       block("voxelmoor:oak_fence_gate", {{"facing", "north"}, {"in_wall", "false"}, {"open", "x"}}), kEast,
       std::nullopt, "invalid fence gate state"},
      {"gate facing up", gate("up"), kEast, std::nullopt, "invalid fence gate facing"},
      {"leaves without distance",
       block("voxelmoor:oak_leaves", {{"persistent", "false"}, {"waterlogged", "false"}, {"x", "1"}}), kEast,
       std::nullopt, "missing leaf distance"},
      {"leaves at 07",
       block("voxelmoor:oak_leaves", {{"distance", "07"}, {"persistent", "false"}, {"waterlogged", "false"}}), kEast,
       std::nullopt, "invalid leaf distance"},
      {"leaves at 8",
       block("voxelmoor:oak_leaves", {{"distance", "8"}, {"persistent", "false"}, {"waterlogged", "false"}}), kEast,
       std::nullopt, "invalid leaf distance"},
      {"leaves with two", block("voxelmoor:oak_leaves", {{"distance", "1"}}), kEast, std::nullopt,
       "invalid generated leaf state"},
  };
  // Leaves must give their distance in plain form: 3 is read, while 07 and 8 are refused. The row
  // without a distance still has three properties and reports the missing one, whereas leaves with
  // nothing but a distance report an invalid state.
  for (const Case& c : cases) {
    const Result<bool> answer =
        fences::connects(tags, fence, c.neighbour, block_traits::classify(c.neighbour), c.direction);
    if (c.connects) {
      ASSERT_TRUE(answer) << c.name << ": " << answer.error().to_string();
      EXPECT_EQ(*answer, *c.connects) << c.name;
    } else {
      ASSERT_FALSE(answer) << c.name;
      EXPECT_EQ(answer.error().to_string(), c.error) << c.name;
    }
  }
}

// The update returns a whole new fence state when the arm toward the neighbour has to change, and
// nothing when it is already right. Callers can thus skip a write that would change nothing.
TEST(Fences, ArmUpdateTurnsOnlyTheSideThatDisagrees) {
  BlockTagSet tags;
  tags.tags[ResourceId{"voxelmoor", "fences"}] = {"voxelmoor:oak_fence"};
  tags.tags[ResourceId{"voxelmoor", "wooden_fences"}] = {"voxelmoor:oak_fence"};
  tags.tags[ResourceId{"voxelmoor", "shulker_boxes"}] = {};
  const auto fence = [](const char* east) {
    return block("voxelmoor:oak_fence",
                 {{"north", "false"}, {"east", east}, {"south", "false"}, {"west", "false"}, {"waterlogged", "false"}});
  };
  const BlockState stone = block("voxelmoor:stone");
  const BlockState melon = block("voxelmoor:melon");
  // This gate faces up and lacks the other gate properties, so the connection test fails on it.
  // The update treats that failure as no change and does not pass it on.
  const BlockState bad_gate = block("voxelmoor:oak_fence_gate", {{"facing", "up"}});
  struct Case {
    const char* name;
    BlockState fence;
    BlockState neighbour;
    IVec3 direction;
    std::optional<BlockState> changed;
  };
  const Case cases[] = {
      {"stone raises the east arm", fence("false"), stone, kEast, fence("true")},
      {"a melon lowers it", fence("true"), melon, kEast, fence("false")},
      {"an arm already standing so is no change", fence("true"), stone, kEast, std::nullopt},
      {"above has no arm", fence("false"), stone, IVec3{0, 1, 0}, std::nullopt},
      {"below has no arm", fence("false"), stone, IVec3{0, -1, 0}, std::nullopt},
      {"a neighbour that cannot be told leaves it", fence("false"), bad_gate, kEast, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fences::arm_update(tags, c.fence, c.neighbour, block_traits::classify(c.neighbour), c.direction),
              c.changed)
        << c.name;
  }
  // The other arms and the water are carried over, so the expected state differs from the start in
  // the west arm alone.
  BlockState west = fence("false");
  west.properties["west"] = "true";
  EXPECT_EQ(fences::arm_update(tags, fence("false"), stone, block_traits::classify(stone), kWest), west);
}

// Each crop has its own top age: wheat reaches 7 and beetroots stop at 3, so age 4 is valid for
// one and not for the other. A leading zero, a plus sign, an extra property or a missing namespace
// is refused.
TEST(Crops, ReadersAcceptOnlyCanonicalStates) {
  struct Case {
    BlockState state;
    std::optional<CropInfo> crop;
  };
  const Case cases[] = {
      {block("voxelmoor:wheat", {{"age", "7"}}), CropInfo{CropKind::Wheat, 7}},
      {block("voxelmoor:beetroots", {{"age", "3"}}), CropInfo{CropKind::Beetroots, 3}},
      {block("voxelmoor:beetroots", {{"age", "4"}}), std::nullopt},
      {block("voxelmoor:wheat", {{"age", "07"}}), std::nullopt},
      {block("voxelmoor:wheat", {{"age", "+3"}}), std::nullopt},
      {block("voxelmoor:wheat", {{"age", "8"}}), std::nullopt},
      {block("voxelmoor:wheat", {{"age", "1"}, {"x", "1"}}), std::nullopt},
      {block("wheat", {{"age", "1"}}), std::nullopt},
  };
  // The first property value is the failure label, so a row added here needs at least one
  // property.
  for (const Case& c : cases) EXPECT_EQ(crop_kind_and_age(c.state), c.crop) << c.state.properties.begin()->second;
  const auto farmland_moisture = [](const BlockState& state) {
    return loam::farmland_moisture(state, block_traits::classify(state));
  };
  // Moisture is read less strictly than a crop's age: a plus sign before the digit is allowed, but
  // one without a digit is not. The value must still be in range, so 8 is refused.
  EXPECT_EQ(farmland_moisture(block("voxelmoor:farmland", {{"moisture", "+7"}})), 7);
  EXPECT_EQ(farmland_moisture(block("voxelmoor:farmland", {{"moisture", "8"}})), std::nullopt);
  EXPECT_EQ(farmland_moisture(block("voxelmoor:farmland", {{"moisture", "+"}})), std::nullopt);
  EXPECT_EQ(farmland_moisture(block("voxelmoor:farmland", {{"moisture", ""}})), std::nullopt);
}

// The rows cover the different ways to an answer. Grass, ore and logs are plain ids and pass
// whatever their properties; the lamp and snow pass by a check of their state; the lodestone fails
// because it must have no properties. The poppy and the torch match no rule.
TEST(PickBlock, StacksForKnownBlocksOnly) {
  struct Case {
    BlockState state;
    const char* item;  // empty: nothing
    std::uint32_t max = 64;
  };
  const Case cases[] = {
      {block("voxelmoor:grass_block", {{"snowy", "false"}}), "voxelmoor:grass_block"},
      {block("voxelmoor:iron_ore"), "voxelmoor:iron_ore"},
      {block("voxelmoor:oak_log", {{"axis", "x"}}), "voxelmoor:oak_log"},
      {block("voxelmoor:redstone_lamp", {{"lit", "true"}}), "voxelmoor:redstone_lamp"},
      {block("voxelmoor:snow", {{"layers", "5"}}), "voxelmoor:snow"},
      {block("voxelmoor:lodestone", {{"lit", "true"}}), ""},
      {block("voxelmoor:poppy"), ""},
      {block("voxelmoor:torch"), ""},
      {block("voxelmoor:oak_slab", {{"type", "top"}, {"waterlogged", "false"}}), "voxelmoor:oak_slab"},
      {block("voxelmoor:oak_slab", {{"type", "nope"}, {"waterlogged", "false"}}), ""},
  };
  for (const Case& c : cases) {
    const std::optional<ItemStack> stack = pick_block_stack(c.state, block_traits::classify(c.state));
    // An empty item name marks a row that must give no stack, and there are no fields to compare
    // after that.
    if (std::string_view(c.item).empty()) {
      EXPECT_FALSE(stack) << c.state.name;
      continue;
    }
    ASSERT_TRUE(stack) << c.state.name;
    EXPECT_EQ(stack->id, c.item);
    EXPECT_EQ(stack->count, 1);
    // The maximum is checked because it comes from two places: a fixed 64 for plain ids and the
    // item's default for the rest.
    EXPECT_EQ(stack->max_stack_size, c.max) << c.state.name;
  }
}

}  // namespace
}  // namespace loam
