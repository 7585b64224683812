/*
 * Tests the readers that turn a block state into light data: opacity, emission and a 16 by 16 mask
 * of closed cells for each face. The long tables go through expect_behaviours, which asks for the
 * list's answer and then checks that the full record agrees with it. States the list leaves
 * undecided get their own test, as their light comes from the collision shape. The registry test
 * applies the same rules to a whole interned world through the lookup table. Expected faces are
 * written with the small mask builders at the top.
 */
#include "world/light_properties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "light_test_util.h"
#include "testing/world_fixture.h"
#include "world/collision.h"
#include "world/light_block.h"

namespace loam {
namespace {

// The readers with the traits a state gets when it is interned.
std::optional<LightProperties> light_properties(const BlockState& s) {
  // Wraps a plain record, so the optional is always filled. In these tests an unqualified call
  // means this wrapper, while light:: reaches the reader that takes traits.
  return light::light_properties(s, block_traits::classify(s));
}
// Drops the masks, because the list states only opacity and emission.
LightBehaviour behaviour_of(const LightProperties& p) { return LightBehaviour{p.opacity, p.emission}; }

using testing::block;

// A set bit is a closed cell. On X faces the row is the height and the bit is z; on Z faces the
// row is x and the bit is the height; on Y faces the row is x and the bit is z.
constexpr FaceMask kLightPropertiesFull = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                           0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
constexpr FaceMask kOpen{};

// Sets the same bits in the rows from "from" up to but not including "to" and leaves the others
// open. rows(0xFFFF, 0, 8) is the lower half of an X face, and rows(0x00FF, 0, 16) the lower half
// of a Z face. Both bounds must lie within 0 to 16.
FaceMask rows(std::uint16_t bits, int from, int to) {
  FaceMask mask{};
  for (int r = from; r < to; ++r) mask[static_cast<std::size_t>(r)] = bits;
  return mask;
}

// An empty expected value means the list does not decide the state, which is not the same as
// deciding it as opacity 0 and emission 0.
struct Case {
  BlockState state;
  std::optional<LightBehaviour> expected;
};

// The order is opacity, then emission: lb(15, 9) is an opaque block that glows at 9.
std::optional<LightBehaviour> lb(std::uint8_t opacity, std::uint8_t emission) {
  return LightBehaviour{opacity, emission};
}

// Builds the label printed with a failing case, such as "voxelmoor:snow layers=1".
std::string light_properties_describe(const BlockState& s) {
  std::string text = s.name;
  for (const auto& [k, v] : s.properties) text += " " + k + "=" + v;
  return text;
}

// Runs both readers on each case, so a listed answer that never reaches the full record is caught
// as well. The opacity of an undecided state is not compared here; the shape test further down
// does that for chosen blocks.
void expect_behaviours(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const auto got = light::light_behaviour(c.state, block_traits::classify(c.state));
    EXPECT_EQ(got, c.expected) << light_properties_describe(c.state);
    // The record follows the list where the list decides; elsewhere only emission is sure: none.
    const LightProperties properties = light::light_properties(c.state, block_traits::classify(c.state));
    if (c.expected) {
      EXPECT_EQ(behaviour_of(properties), *c.expected) << light_properties_describe(c.state);
    } else {
      EXPECT_EQ(properties.emission, 0) << light_properties_describe(c.state);
    }
  }
}

// A state is decided only when namespace, name and properties all match. Air with an extra
// property, a name without its namespace and a name with a capital letter are each left undecided.
// An unknown value such as "maybe" has the same effect as leaving the properties out.
TEST(LightBehaviour, SimpleBlocksAndMushroomBlocks) {
  // Five sides are fixed and only down varies, so the undecided row can be traced to that one
  // value.
  const auto sides = [](std::string_view down) {
    return block(
        "voxelmoor:mushroom_stem",
        {{"up", "true"}, {"down", down}, {"north", "false"}, {"south", "true"}, {"east", "false"}, {"west", "true"}});
  };
  expect_behaviours({
      {block("voxelmoor:air"), lb(0, 0)},
      {block("voxelmoor:void_air"), lb(0, 0)},
      {block("voxelmoor:light_gray_carpet"), lb(0, 0)},
      {block("voxelmoor:potted_red_mushroom"), lb(0, 0)},
      {block("voxelmoor:air", {{"x", "1"}}), std::nullopt},
      {block("air"), std::nullopt},
      {block("othergame:stone"), std::nullopt},
      {block("voxelmoor:Stone"), std::nullopt},
      {sides("false"), lb(15, 0)},
      {sides("maybe"), std::nullopt},
      {block("voxelmoor:red_mushroom_block"), std::nullopt},
  });
}

// Opacity follows the type first and water second: a double slab is 15, a dry half slab 0 and a
// waterlogged one 1. An unknown material or a malformed waterlogged value leaves the state
// undecided. Smooth stone is decided as a slab but not as stairs, so a material known for one
// ending may be unknown for the other.
TEST(LightBehaviour, SlabsAndStairsDecideTheirOwnStep) {
  const auto slab = [](std::string_view name, std::string_view type, std::string_view waterlogged) {
    return block(name, {{"type", type}, {"waterlogged", waterlogged}});
  };
  const auto stairs = block("voxelmoor:cobbled_deepslate_stairs",
                            {{"facing", "east"}, {"half", "top"}, {"shape", "straight"}, {"waterlogged", "true"}});
  expect_behaviours({
      {slab("voxelmoor:oak_slab", "bottom", "false"), lb(0, 0)},
      {slab("voxelmoor:oak_slab", "top", "true"), lb(1, 0)},
      {slab("voxelmoor:oak_slab", "double", "false"), lb(15, 0)},
      {slab("voxelmoor:oak_slab", "bottom", "yes"), std::nullopt},
      {slab("voxelmoor:smooth_stone_slab", "bottom", "false"), lb(0, 0)},
      {slab("voxelmoor:lime_wool_slab", "top", "false"), lb(0, 0)},
      {slab("voxelmoor:unknown_slab", "bottom", "false"), std::nullopt},
      {stairs, lb(1, 0)},
      {block("voxelmoor:smooth_stone_stairs",
             {{"facing", "east"}, {"half", "top"}, {"shape", "straight"}, {"waterlogged", "false"}}),
       std::nullopt},
      {block("voxelmoor:oak_stairs"), std::nullopt},
  });
  // Here classify gets the name alone. The namespace is required, the part before _slab must not
  // be empty, and petrified_oak is known as a slab but not as stairs.
  EXPECT_TRUE(block_traits::classify("voxelmoor:waxed_oxidized_cut_copper_stairs").known_slab_or_stairs);
  EXPECT_TRUE(block_traits::classify("voxelmoor:petrified_oak_slab").known_slab_or_stairs);
  EXPECT_FALSE(block_traits::classify("voxelmoor:petrified_oak_stairs").known_slab_or_stairs);
  EXPECT_FALSE(block_traits::classify("oak_slab").known_slab_or_stairs);
  EXPECT_FALSE(block_traits::classify("voxelmoor:_slab").known_slab_or_stairs);
}

// Apart from the jigsaw, a full cube at 15, the decided blocks here cost nothing by themselves and
// 1 when waterlogged. The gate, door and bed rows have no waterlogged property and give 0. A
// barrier, fence or trapdoor without its properties is undecided and does not fall back to a dry
// default.
TEST(LightBehaviour, ShapeFamilies) {
  expect_behaviours({
      {block("voxelmoor:jigsaw", {{"orientation", "north_up"}}), lb(15, 0)},
      {block("voxelmoor:jigsaw", {{"orientation", "sideways"}}), std::nullopt},
      {block("voxelmoor:barrier", {{"waterlogged", "true"}}), lb(1, 0)},
      {block("voxelmoor:barrier"), std::nullopt},
      {block("voxelmoor:oak_fence",
             {{"north", "true"}, {"south", "false"}, {"east", "false"}, {"west", "true"}, {"waterlogged", "true"}}),
       lb(1, 0)},
      {block("voxelmoor:oak_fence"), std::nullopt},
      {block("voxelmoor:oak_fence_gate",
             {{"facing", "north"}, {"in_wall", "false"}, {"open", "true"}, {"powered", "false"}}),
       lb(0, 0)},
      {block("voxelmoor:oak_door",
             {{"facing", "north"}, {"half", "upper"}, {"hinge", "left"}, {"open", "true"}, {"powered", "false"}}),
       lb(0, 0)},
      {block("voxelmoor:oak_trapdoor",
             {{"facing", "north"}, {"half", "top"}, {"open", "false"}, {"powered", "false"}, {"waterlogged", "true"}}),
       lb(1, 0)},
      {block("voxelmoor:oak_trapdoor"), std::nullopt},
      {block("voxelmoor:red_bed", {{"facing", "north"}, {"part", "head"}, {"occupied", "false"}}), lb(0, 0)},
  });
}

// Numeric properties are accepted up to the block's own limit: 8 snow layers, moisture 7, age 25.
// One more is undecided, not clamped. The eighth snow layer fills the cube and moves opacity from
// 0 to 15. Opacity and emission are independent, so lit redstone ore is opaque and still gives 9.
TEST(LightBehaviour, NamedBlocksWithProperties) {
  expect_behaviours({
      {block("voxelmoor:snow", {{"layers", "1"}}), lb(0, 0)},
      {block("voxelmoor:snow", {{"layers", "7"}}), lb(0, 0)},
      {block("voxelmoor:snow", {{"layers", "8"}}), lb(15, 0)},
      {block("voxelmoor:snow", {{"layers", "9"}}), std::nullopt},
      {block("voxelmoor:snow", {{"depth", "1"}}), std::nullopt},
      {block("voxelmoor:rail", {{"shape", "north_east"}, {"waterlogged", "true"}}), lb(1, 0)},
      {block("voxelmoor:rail", {{"shape", "up"}, {"waterlogged", "true"}}), std::nullopt},
      {block("voxelmoor:trapped_chest", {{"facing", "west"}, {"type", "left"}, {"waterlogged", "false"}}), lb(0, 0)},
      {block("voxelmoor:chest", {{"facing", "west"}, {"type", "double"}, {"waterlogged", "false"}}), std::nullopt},
      {block("voxelmoor:farmland", {{"moisture", "7"}}), lb(0, 0)},
      {block("voxelmoor:farmland", {{"moisture", "8"}}), std::nullopt},
      {block("voxelmoor:dirt_path"), lb(0, 0)},
      {block("voxelmoor:cave_vines", {{"age", "25"}, {"berries", "true"}}), lb(0, 14)},
      {block("voxelmoor:cave_vines", {{"age", "26"}, {"berries", "true"}}), std::nullopt},
      {block("voxelmoor:cave_vines_plant", {{"berries", "false"}}), lb(0, 0)},
      {block("voxelmoor:redstone_ore", {{"lit", "true"}}), lb(15, 9)},
      {block("voxelmoor:deepslate_redstone_ore", {{"lit", "false"}}), lb(15, 0)},
      {block("voxelmoor:redstone_lamp", {{"lit", "true"}}), lb(15, 15)},
      {block("voxelmoor:redstone_block"), lb(15, 0)},
      {block("voxelmoor:big_dripleaf", {{"facing", "north"}, {"tilt", "full"}, {"waterlogged", "true"}}), lb(1, 0)},
      {block("voxelmoor:big_dripleaf", {{"facing", "north"}, {"tilt", "half"}, {"waterlogged", "true"}}), std::nullopt},
      {block("voxelmoor:big_dripleaf_stem", {{"facing", "south"}, {"waterlogged", "false"}}), lb(0, 0)},
      {block("voxelmoor:small_dripleaf", {{"facing", "east"}, {"half", "upper"}, {"waterlogged", "false"}}), lb(0, 0)},
  });
}

TEST(LightBehaviour, ButtonsTorchesCandlesFluids) {
  // Each lit candle adds 3, so three give 9 and four give 12; a count of 5 is undecided. Water
  // changes the opacity and not the glow, so the lit waterlogged row keeps 9.
  const auto candle = [](std::string_view name, std::string_view count, std::string_view lit,
                         std::string_view waterlogged) {
    return block(name, {{"candles", count}, {"lit", lit}, {"waterlogged", waterlogged}});
  };
  // Wall torches and ladders do not accept "up" as a facing. Water costs 1 at level 0 and at level
  // 15 alike, and lava costs the same 1 but gives 15.
  expect_behaviours({
      {block("voxelmoor:lever", {{"face", "wall"}, {"facing", "north"}, {"powered", "false"}}), lb(0, 0)},
      {block("voxelmoor:oak_button", {{"face", "floor"}, {"facing", "east"}, {"powered", "true"}}), lb(0, 0)},
      {block("voxelmoor:oak_button"), std::nullopt},
      {block("voxelmoor:torch"), lb(0, 14)},
      {block("voxelmoor:wall_torch", {{"facing", "south"}}), lb(0, 14)},
      {block("voxelmoor:soul_wall_torch", {{"facing", "up"}}), std::nullopt},
      {block("voxelmoor:soul_torch"), lb(0, 10)},
      {block("voxelmoor:lantern", {{"hanging", "false"}, {"waterlogged", "true"}}), lb(1, 15)},
      {block("voxelmoor:soul_lantern", {{"hanging", "true"}, {"waterlogged", "false"}}), lb(0, 10)},
      {block("voxelmoor:redstone_torch", {{"lit", "true"}}), lb(0, 7)},
      {block("voxelmoor:redstone_wall_torch", {{"facing", "east"}, {"lit", "false"}}), lb(0, 0)},
      {candle("voxelmoor:candle", "3", "true", "false"), lb(0, 9)},
      {candle("voxelmoor:candle", "3", "false", "false"), lb(0, 0)},
      {candle("voxelmoor:candle", "3", "true", "true"), lb(1, 9)},
      {candle("voxelmoor:purple_candle", "4", "true", "false"), lb(0, 12)},
      {candle("voxelmoor:candle", "5", "true", "false"), std::nullopt},
      {block("voxelmoor:water", {{"level", "0"}}), lb(1, 0)},
      {block("voxelmoor:water", {{"level", "15"}}), lb(1, 0)},
      {block("voxelmoor:water", {{"level", "07"}}), std::nullopt},
      {block("voxelmoor:water", {{"level", "+0"}}), std::nullopt},
      {block("voxelmoor:water", {{"level", "16"}}), std::nullopt},
      {block("voxelmoor:lava", {{"level", "3"}}), lb(1, 15)},
      {block("voxelmoor:ladder", {{"facing", "north"}, {"waterlogged", "true"}}), lb(1, 0)},
      {block("voxelmoor:ladder", {{"facing", "up"}, {"waterlogged", "true"}}), std::nullopt},
  });
}

TEST(LightBehaviour, GlassPlantsBarsSolidsAndWood) {
  // Some blocks cost 1 while dry: cobweb, leaves and mangrove roots. Kelp costs 1 without having a
  // waterlogged property that says so. A log needs a valid axis and planks must have none, so both
  // oak rows at the end are undecided for opposite reasons.
  expect_behaviours({
      {block("voxelmoor:glass"), lb(0, 0)},
      {block("voxelmoor:cyan_stained_glass"), lb(0, 0)},
      {block("voxelmoor:black_terracotta"), lb(15, 0)},
      {block("voxelmoor:lily_of_the_valley"), lb(0, 0)},
      {block("voxelmoor:peony", {{"half", "lower"}}), lb(0, 0)},
      {block("voxelmoor:wheat", {{"age", "7"}}), lb(0, 0)},
      {block("voxelmoor:beetroots", {{"age", "4"}}), std::nullopt},
      {block("voxelmoor:cactus", {{"age", "15"}}), lb(0, 0)},
      {block("voxelmoor:cherry_sapling", {{"stage", "1"}}), lb(0, 0)},
      {block("voxelmoor:firefly_bush"), lb(0, 2)},
      {block("voxelmoor:brown_mushroom"), lb(0, 1)},
      {block("voxelmoor:iron_chain", {{"axis", "y"}, {"waterlogged", "true"}}), lb(1, 0)},
      {block("voxelmoor:medium_amethyst_bud", {{"facing", "down"}, {"waterlogged", "false"}}), lb(0, 2)},
      {block("voxelmoor:amethyst_cluster", {{"facing", "up"}, {"waterlogged", "true"}}), lb(1, 5)},
      {light_test::glow_lichen("false"), lb(0, 0)},
      {light_test::glow_lichen("true"), lb(0, 7)},
      {block("voxelmoor:iron_bars",
             {{"north", "true"}, {"south", "false"}, {"east", "false"}, {"west", "true"}, {"waterlogged", "true"}}),
       lb(1, 0)},
      {block("voxelmoor:stone"), lb(15, 0)},
      {block("voxelmoor:stone", {{"snowy", "true"}}), std::nullopt},
      {block("voxelmoor:deepslate_emerald_ore"), lb(15, 0)},
      {block("voxelmoor:shroomlight"), lb(15, 15)},
      {block("voxelmoor:magma_block"), lb(15, 3)},
      {block("voxelmoor:cobweb"), lb(1, 0)},
      {block("voxelmoor:deepslate", {{"axis", "z"}}), lb(15, 0)},
      {block("voxelmoor:grass_block", {{"snowy", "false"}}), lb(15, 0)},
      {block("voxelmoor:vine",
             {{"north", "true"}, {"south", "false"}, {"east", "false"}, {"west", "false"}, {"up", "true"}}),
       lb(0, 0)},
      {block("voxelmoor:kelp", {{"age", "25"}}), lb(1, 0)},
      {block("voxelmoor:frosted_ice", {{"age", "3"}}), lb(1, 0)},
      {block("voxelmoor:potent_sulfur", {{"potent_sulfur_state", "erupting"}}), lb(15, 0)},
      {block("voxelmoor:mangrove_roots", {{"waterlogged", "false"}}), lb(1, 0)},
      {block("voxelmoor:jack_o_lantern", {{"facing", "north"}}), lb(15, 15)},
      {block("voxelmoor:leaf_litter", {{"facing", "north"}, {"segment_amount", "4"}}), lb(0, 0)},
      {block("voxelmoor:pale_oak_leaves", {{"distance", "7"}, {"persistent", "true"}, {"waterlogged", "false"}}),
       lb(1, 0)},
      {block("voxelmoor:pointed_dripstone",
             {{"thickness", "tip"}, {"vertical_direction", "down"}, {"waterlogged", "true"}}),
       lb(1, 0)},
      {block("voxelmoor:poplar_planks"), lb(15, 0)},
      {block("voxelmoor:stripped_warped_hyphae", {{"axis", "x"}}), lb(15, 0)},
      {block("voxelmoor:oak_log", {{"axis", "w"}}), std::nullopt},
      {block("voxelmoor:oak_planks", {{"axis", "x"}}), std::nullopt},
  });
}

TEST(LightBehaviour, IntegerPropertiesMustBeCanonical) {
  // Only the plain decimal spelling counts, so "07" and "+7" are rejected although they read as 7,
  // and so is a trailing space. "256" would become 0 if it were cut to eight bits, and must be
  // rejected all the same.
  for (const auto& [text, ok] : std::vector<std::pair<std::string, bool>>{{"0", true},
                                                                          {"25", true},
                                                                          {"26", false},
                                                                          {"07", false},
                                                                          {"+7", false},
                                                                          {"-1", false},
                                                                          {"", false},
                                                                          {"256", false},
                                                                          {"7 ", false}}) {
    EXPECT_EQ(light::int_property_within(block("voxelmoor:kelp", {{"age", text}}), "age", 25), ok) << text;
  }
  // A missing property fails; it is not taken as 0.
  EXPECT_FALSE(light::int_property_within(block("voxelmoor:kelp"), "age", 25));
}

TEST(LightProperties, FaceMasksOfCutBlocks) {
  const auto bottom = light_properties(block("voxelmoor:oak_slab", {{"type", "bottom"}, {"waterlogged", "false"}}));
  ASSERT_TRUE(bottom);
  EXPECT_EQ(bottom->opacity, 0);
  // The slab fills the lower 8 of 16 sixteenths. That is rows 0 to 7 on the X faces, but bits 0 to
  // 7 (0x00FF) in each row of the Z faces, where height runs along the bits. Mixing up the two
  // layouts would turn a lower half into a left or right half.
  EXPECT_EQ(bottom->faces[kFacePosX], rows(0xFFFF, 0, 8));
  EXPECT_EQ(bottom->faces[kFaceNegX], rows(0xFFFF, 0, 8));
  // The slab's upper surface lies at half height and not on the block's boundary, so it closes
  // nothing of the +Y face.
  EXPECT_EQ(bottom->faces[kFacePosY], kOpen);
  EXPECT_EQ(bottom->faces[kFaceNegY], kLightPropertiesFull);
  EXPECT_EQ(bottom->faces[kFacePosZ], rows(0x00FF, 0, 16));
  EXPECT_EQ(bottom->faces[kFaceNegZ], rows(0x00FF, 0, 16));
  EXPECT_TRUE(bottom->has_occlusion);

  const auto wet = light_properties(block("voxelmoor:oak_slab", {{"type", "bottom"}, {"waterlogged", "true"}}));
  ASSERT_TRUE(wet);
  EXPECT_EQ(wet->opacity, 1);
  // Water costs 1 but closes nothing, so the masks equal those of the dry slab.
  EXPECT_EQ(wet->faces, bottom->faces);

  const auto top = light_properties(block("voxelmoor:oak_slab", {{"type", "top"}, {"waterlogged", "false"}}));
  ASSERT_TRUE(top);
  EXPECT_EQ(top->faces[kFacePosX], rows(0xFFFF, 8, 16));
  EXPECT_EQ(top->faces[kFacePosY], kLightPropertiesFull);
  EXPECT_EQ(top->faces[kFaceNegY], kOpen);
  EXPECT_EQ(top->faces[kFacePosZ], rows(0xFF00, 0, 16));

  const auto doubled = light_properties(block("voxelmoor:oak_slab", {{"type", "double"}, {"waterlogged", "false"}}));
  ASSERT_TRUE(doubled);
  // A double slab stops light through opacity alone and is treated like stone, without occlusion.
  EXPECT_EQ(doubled->opacity, 15);
  EXPECT_FALSE(doubled->has_occlusion);

  const auto snow1 = light_properties(block("voxelmoor:snow", {{"layers", "1"}}));
  ASSERT_TRUE(snow1);
  EXPECT_EQ(snow1->opacity, 0);
  EXPECT_EQ(snow1->faces[kFaceNegY], kLightPropertiesFull);
  EXPECT_EQ(snow1->faces[kFacePosY], kOpen);
  // One layer is 2 sixteenths high: rows 0 and 1 on the X faces, bits 0 and 1 (0x0003) on the Z
  // faces.
  EXPECT_EQ(snow1->faces[kFacePosX], rows(0xFFFF, 0, 2));
  EXPECT_EQ(snow1->faces[kFaceNegX], rows(0xFFFF, 0, 2));
  EXPECT_EQ(snow1->faces[kFacePosZ], rows(0x0003, 0, 16));
  EXPECT_EQ(snow1->faces[kFaceNegZ], rows(0x0003, 0, 16));

  const auto snow8 = light_properties(block("voxelmoor:snow", {{"layers", "8"}}));
  ASSERT_TRUE(snow8);
  // Eight layers of 2 sixteenths reach the full 16, so the top closes as well and the block
  // becomes opaque.
  EXPECT_EQ(snow8->opacity, 15);
  for (const FaceMask& face : snow8->faces) EXPECT_EQ(face, kLightPropertiesFull);

  const auto farmland = light_properties(block("voxelmoor:farmland", {{"moisture", "0"}}));
  ASSERT_TRUE(farmland);
  // Farmland is 15 sixteenths high. The missing sixteenth leaves the whole +Y face open, while the
  // +X face lacks just row 15.
  EXPECT_EQ(farmland->faces[kFacePosY], kOpen);
  EXPECT_EQ(farmland->faces[kFaceNegY], kLightPropertiesFull);
  EXPECT_EQ(farmland->faces[kFacePosX], rows(0xFFFF, 0, 15));

  // Stairs: the bottom half fills the whole -Y face and the step closes half of +Y.
  const auto stairs = light_properties(
      block("voxelmoor:stone_stairs",
            {{"facing", "east"}, {"half", "bottom"}, {"shape", "straight"}, {"waterlogged", "false"}}));
  ASSERT_TRUE(stairs);
  EXPECT_EQ(stairs->faces[kFaceNegY], kLightPropertiesFull);
  // The step stands on the east side, so +X is closed over its full height and -X only in its
  // lower half. From above, the step covers the rows where x is 8 to 15.
  EXPECT_EQ(stairs->faces[kFacePosX], kLightPropertiesFull);
  EXPECT_EQ(stairs->faces[kFaceNegX], rows(0xFFFF, 0, 8));
  EXPECT_EQ(stairs->faces[kFacePosY], rows(0xFFFF, 8, 16));
}

TEST(LightProperties, FullAndOpenBlocksHaveNoMasks) {
  // Stone stops light through its opacity, so its masks are as empty as those of air or a torch.
  // Code that looks at masks alone would take it for an open block.
  for (const BlockState& s : {block("voxelmoor:air"), block("voxelmoor:stone"), block("voxelmoor:torch")}) {
    const auto p = light_properties(s);
    EXPECT_FALSE(p->has_occlusion) << s.name;
    for (const FaceMask& face : p->faces) EXPECT_EQ(face, kOpen) << s.name;
  }
}

TEST(LightProperties, SkyLightIgnoresEmission) {
  const auto unlit = block("voxelmoor:redstone_torch", {{"lit", "false"}});
  const auto lit = block("voxelmoor:redstone_torch", {{"lit", "true"}});
  // The two records differ in emission, and the sky comparison has to leave that field out.
  EXPECT_NE(light::light_properties(unlit, block_traits::classify(unlit)),
            light::light_properties(lit, block_traits::classify(lit)));
  EXPECT_FALSE(
      light::sky_light_properties_differ(&unlit, block_traits::classify(unlit), lit, block_traits::classify(lit)));
  // Without an old state there is nothing to compare with, so the answer is that they differ.
  EXPECT_TRUE(light::sky_light_properties_differ(nullptr, BlockTraits{}, lit, block_traits::classify(lit)));
  const auto stone = block("voxelmoor:stone");
  EXPECT_TRUE(
      light::sky_light_properties_differ(&unlit, block_traits::classify(unlit), stone, block_traits::classify(stone)));
  const auto bottom = block("voxelmoor:oak_slab", {{"type", "bottom"}, {"waterlogged", "false"}});
  const auto top = block("voxelmoor:oak_slab", {{"type", "top"}, {"waterlogged", "false"}});
  // Both slabs have opacity 0; only their faces tell them apart.
  EXPECT_TRUE(
      light::sky_light_properties_differ(&bottom, block_traits::classify(bottom), top, block_traits::classify(top)));
  // An unknown block counts as opaque, so the opacity goes from 0 to 15.
  EXPECT_TRUE(light::sky_light_properties_differ(&unlit, block_traits::classify(unlit), block("voxelmoor:nonsense"),
                                                 block_traits::classify("voxelmoor:nonsense")));
}

// Blocks the list has no row for, and listed names whose properties it does not expect, are judged by
// their collision shape: a full cube (or a shape nobody knows, which movement takes for one) stops
// light as stone does; any other shape closes what its boxes cover. None of them gives off light.
TEST(LightProperties, StatesTheListDoesNotDescribeTakeTheirLightFromTheirShape) {
  struct Expected {
    BlockState state;
    std::uint8_t opacity;
    std::array<FaceMask, kLightDirections> faces;
  };
  const std::array<FaceMask, kLightDirections> open{};
  const auto shaped = [](std::initializer_list<std::pair<std::size_t, FaceMask>> closed) {
    // Faces that are not named stay open, which lets a case state only what its shape closes.
    std::array<FaceMask, kLightDirections> faces{};
    for (const auto& [face, mask] : closed) faces[face] = mask;
    return faces;
  };
  // A box on the whole floor, `height` sixteenths high.
  const auto low_box = [&](int height) {
    // Height is counted in rows on the X faces and in bits on the Z faces: a height of 9 gives
    // rows 0 to 8 and (1 << 9) - 1 = 0x01FF. The +Y face is left open, so this fits boxes lower
    // than a full block.
    const FaceMask side = rows(0xFFFF, 0, height);
    const FaceMask end = rows(static_cast<std::uint16_t>((1u << height) - 1), 0, 16);
    return shaped(
        {{kFacePosX, side}, {kFaceNegX, side}, {kFaceNegY, kLightPropertiesFull}, {kFacePosZ, end}, {kFaceNegZ, end}});
  };
  // These states reach the shape rule in different ways: a name without a row, a foreign
  // namespace, or stone with a property it does not have. For the brewing stand, 0x7FFE sets bits
  // 1 to 14 and rows 1 to 14 are filled, which leaves a rim one cell wide open.
  const std::vector<Expected> cases = {
      {block("voxelmoor:furnace", {{"facing", "south"}, {"lit", "false"}}), 15, open},
      {block("voxelmoor:furnace", {{"facing", "south"}, {"lit", "true"}}), 15, open},
      {block("voxelmoor:bookshelf"), 15, open},
      {block("voxelmoor:bricks"), 15, open},
      {block("voxelmoor:barrel", {{"facing", "up"}, {"open", "false"}}), 15, open},
      {block("voxelmoor:white_wool"), 15, open},
      {block("voxelmoor:red_concrete"), 15, open},
      {block("othergame:machine"), 15, open},
      {block("voxelmoor:stone", {{"snowy", "true"}}), 15, open},
      // A stonecutter's top is open above its nine sixteenths.
      {block("voxelmoor:stonecutter", {{"facing", "north"}}), 0, low_box(9)},
      // A lit campfire holding water: water's cost, and its light is not the list's to give.
      {block("voxelmoor:campfire",
             {{"facing", "east"}, {"lit", "true"}, {"signal_fire", "false"}, {"waterlogged", "true"}}),
       1, low_box(7)},
      // The brewing stand's base plate stands one sixteenth in from every side.
      {block("voxelmoor:brewing_stand",
             {{"has_bottle_0", "true"}, {"has_bottle_1", "false"}, {"has_bottle_2", "false"}}),
       0, shaped({{kFaceNegY, rows(0x7FFE, 1, 15)}})},
  };
  for (const Expected& c : cases) {
    SCOPED_TRACE(light_properties_describe(c.state));
    // If the list gained a row for one of these states, the checks below would no longer exercise
    // the shape rule, so this fails first.
    EXPECT_EQ(light::light_behaviour(c.state, block_traits::classify(c.state)), std::nullopt) << "listed after all";
    const auto p = light_properties(c.state);
    EXPECT_EQ(p->opacity, c.opacity);
    EXPECT_EQ(p->emission, 0);
    EXPECT_EQ(p->faces, c.faces);
    // The flag has to be true exactly when some face has a closed cell. Light rules that skip the
    // face comparison when neither block sets the flag would otherwise let light through a closed
    // joint.
    EXPECT_EQ(p->has_occlusion, c.faces != open);
  }
}

// Over every state of a varied registry: the list's opacity and emission where it decides, light given
// off by listed blocks only, and no face closed where the block's shape leaves it open.
TEST(LightProperties, EveryStateOfARegistryHasThem) {
  LoadedWorld world;
  // Interning hands out the ids that the loop below walks from 0 to the count, so the whole
  // registry goes in first.
  for (const BlockState& state : light_test::varied_registry()) world.intern_state(state);
  // Guards against an empty or much smaller registry, with which the loop would pass while testing
  // little.
  ASSERT_GT(world.block_states.size(), 400u);
  LightPropertiesTable table;
  for (BlockStateId id = 0; id < world.block_states.size(); ++id) {
    const BlockState& state = *world.state(id);
    const BlockTraits& traits = world.traits(id);
    SCOPED_TRACE(light_properties_describe(state));
    // The result is a position in the table, so kMissing has to be ruled out before it is used to
    // index it.
    const std::uint32_t index = table.find(world, id);
    ASSERT_NE(index, LightPropertiesTable::kMissing);
    const LightProperties& p = table[index];
    EXPECT_LE(p.opacity, kMaxLightLevel);
    // A listed state is settled by the list and skips the rest; the checks below hold for states
    // judged by their shape.
    if (const auto listed = light::light_behaviour(state, traits)) {
      EXPECT_EQ(behaviour_of(p), *listed);
      continue;
    }
    EXPECT_EQ(p.emission, 0);
    const auto shape = collision::collision_shape(state, traits);
    // The empty case must be tested first, because the shape may be dereferenced only when
    // present. Both an unknown shape and a full cube rely on opacity 15 and carry no occlusion.
    if (!shape || collision::boxes_equal(*shape, collision::full_block_shape())) {
      EXPECT_EQ(p.opacity, kMaxLightLevel);
      EXPECT_FALSE(p.has_occlusion);
      continue;
    }
    // What remains is a partial shape, which costs 0, or 1 as the campfire holding water does
    // above.
    EXPECT_LE(p.opacity, 1);
    // Each closed cell of the -Y face lies under some box that stands on the block's floor.
    for (std::size_t row = 0; row < 16; ++row) {
      for (std::size_t bit = 0; bit < 16; ++bit) {
        if ((p.faces[kFaceNegY][row] >> bit & 1u) == 0) continue;
        // The row is x and the bit is z, each cell one sixteenth wide. A single box must cover the
        // cell completely and reach down to the floor: a plate starting at x = 1/16 covers row 1
        // but not row 0, since 1 <= 0 is false. The check runs one way, from a closed cell to a
        // box above it.
        const bool covered = std::any_of(shape->begin(), shape->end(), [&](const ShapeBox& b) {
          return b.min_y <= 0.0f && b.min_x * 16 <= row && b.max_x * 16 >= row + 1 && b.min_z * 16 <= bit &&
                 b.max_z * 16 >= bit + 1;
        });
        EXPECT_TRUE(covered) << "cell " << row << ", " << bit << " of the floor";
      }
    }
  }
}

// The two masks are joined bit by bit and each row must come out as 0xFFFF. A lower and an upper
// half fill all 16 rows, while two lower halves leave rows 8 to 15 empty. 0x00FF and 0xFF00
// complete each other within every row, so the split may run along either axis.
TEST(LightProperties, FacesCloseGapNeedsEveryRow) {
  EXPECT_TRUE(light::faces_close_gap(rows(0xFFFF, 0, 8), rows(0xFFFF, 8, 16)));
  EXPECT_FALSE(light::faces_close_gap(rows(0xFFFF, 0, 8), rows(0xFFFF, 0, 8)));
  EXPECT_TRUE(light::faces_close_gap(rows(0x00FF, 0, 16), rows(0xFF00, 0, 16)));
  EXPECT_FALSE(light::faces_close_gap(kOpen, kOpen));
}

}  // namespace
}  // namespace loam
