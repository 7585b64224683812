/*
 * Pins which block states the collision readers accept and what they return for them. Readers that
 * also need traits are called through one-argument wrappers that classify the state first, or, in
 * the table test, through a function pointer with the traits worked out in the loop. A refused
 * state shows up as an empty optional, OptionalBool::None or plain false, depending on the
 * reader's return type. Many refusals differ from an accepted state in a single name or property,
 * so a failure points at the one rule that changed.
 */
#include <gtest/gtest.h>

#include "shape_test_util.h"
#include "world/block_properties.h"
#include "world/collision.h"

namespace loam {
namespace {

// The readers with the traits a state gets when it is interned.
std::optional<CandleProps> candle_props(const BlockState& s) {
  // The traits come from the very state being read, so a case can't pair a state with another
  // block's traits. The collision:: qualifier is needed because the wrapper has the same name as
  // the reader it calls.
  return collision::candle_props(s, block_traits::classify(s));
}
std::optional<std::string> banner_props(const BlockState& s) {
  return collision::banner_props(s, block_traits::classify(s));
}
// The result is a view that owns no text. The tests compare it inside the expression that builds
// the state, so a temporary state is still alive at that point.
std::optional<std::string_view> bed_props(const BlockState& s) {
  return collision::bed_props(s, block_traits::classify(s));
}
// The answer has three values: a state that is refused gives None, which must stay distinct from a
// valid state whose answer is False.
OptionalBool trapdoor_props(const BlockState& s) { return collision::trapdoor_props(s, block_traits::classify(s)); }
std::optional<WallProps> wall_family(const BlockState& s) {
  return collision::wall_family(s, block_traits::classify(s));
}
// A plain bool can't tell a wrong name from wrong properties; both come back as false.
bool is_glass_or_stained_glass(const BlockState& s) {
  return collision::is_glass_or_stained_glass(s, block_traits::classify(s));
}
bool crop_age_valid(const BlockState& s) { return collision::crop_age_valid(s, block_traits::classify(s)); }
bool is_terracotta_or_dyed(const BlockState& s) {
  return collision::is_terracotta_or_dyed(s, block_traits::classify(s));
}

using shape_test::describe;
using shape_test::state;

// The check asks that each listed name is present and holds a boolean text. Which boolean it holds
// doesn't matter: powered is "false" and still passes.
TEST(PropertiesContainAll, EveryNameMustHoldABoolean) {
  // "open" is present with a text that is no boolean, while "lit", asked for below, is absent. The
  // two ways to fail are thus tested apart.
  const PropertyMap props{{"in_wall", "true"}, {"powered", "false"}, {"open", "yes"}};
  const std::string_view both[] = {"in_wall", "powered"};
  const std::string_view with_open[] = {"in_wall", "open"};
  const std::string_view missing[] = {"powered", "lit"};
  EXPECT_TRUE(properties_contain_all(both, props));
  EXPECT_FALSE(properties_contain_all(with_open, props));
  EXPECT_FALSE(properties_contain_all(missing, props));
  // An empty list asks for nothing, so it holds for whatever map is given.
  EXPECT_TRUE(properties_contain_all({}, props));
}

TEST(ShapeFamilyReaders, LaddersCandlesSnowAndJigsaws) {
  EXPECT_EQ(collision::ladder_props(state("voxelmoor:ladder", {{"facing", "west"}, {"waterlogged", "true"}})),
            (LadderProps{"west", true}));
  // "up" is a direction, but not one a ladder can face.
  EXPECT_FALSE(collision::ladder_props(state("voxelmoor:ladder", {{"facing", "up"}, {"waterlogged", "true"}})));
  // The property set must match exactly: one additional property refuses a ladder whose own two
  // properties are valid.
  EXPECT_FALSE(collision::ladder_props(
      state("voxelmoor:ladder", {{"facing", "west"}, {"waterlogged", "true"}, {"lit", "false"}})));
  // Values are compared with their case, so "West" is not "west".
  EXPECT_FALSE(collision::ladder_props(state("voxelmoor:ladder", {{"facing", "West"}, {"waterlogged", "true"}})));

  // The expected fields run lit, candles, waterlogged, which is not the order of the properties in
  // the state.
  EXPECT_EQ(candle_props(state("voxelmoor:candle", {{"candles", "3"}, {"lit", "true"}, {"waterlogged", "false"}})),
            (CandleProps{true, 3, false}));
  // 0 and 5 fall outside the accepted counts, and " 1" shows that the text is not trimmed before
  // it is read.
  for (const char* count : {"0", "5", " 1"}) {
    EXPECT_FALSE(
        candle_props(state("voxelmoor:lime_candle", {{"candles", count}, {"lit", "true"}, {"waterlogged", "false"}})))
        << count;
  }
  // The properties would suit a candle, so the refusal comes from the name: the cake's name starts
  // like a dyed candle's but goes on after it.
  EXPECT_FALSE(
      candle_props(state("voxelmoor:lime_candle_cake", {{"candles", "1"}, {"lit", "true"}, {"waterlogged", "false"}})));

  EXPECT_EQ(collision::snow_layers(state("voxelmoor:snow", {{"layers", "8"}})), 8);
  EXPECT_FALSE(collision::snow_layers(state("voxelmoor:snow", {{"layers", "0"}})));
  // The order of the two words matters: the vertical direction comes first, so the same words
  // swapped are refused.
  EXPECT_TRUE(collision::orientation_props(state("voxelmoor:jigsaw", {{"orientation", "down_west"}})));
  EXPECT_FALSE(collision::orientation_props(state("voxelmoor:jigsaw", {{"orientation", "west_down"}})));
}

TEST(ShapeFamilyReaders, BannersBedsTrapdoorsWallsAndStairs) {
  // A wall banner gives the id of the standing banner of its colour, so both forms of one colour
  // compare equal. The wall form is read with a facing, the standing form with a rotation.
  EXPECT_EQ(banner_props(state("voxelmoor:red_wall_banner", {{"facing", "east"}})), "voxelmoor:red_banner");
  EXPECT_EQ(banner_props(state("voxelmoor:red_banner", {{"rotation", "15"}})), "voxelmoor:red_banner");
  // The colour itself holds an underscore, so it has to be taken whole and not cut at the first
  // one. Rotations 0 and 15 are both accepted.
  EXPECT_EQ(banner_props(state("voxelmoor:light_gray_banner", {{"rotation", "0"}})), "voxelmoor:light_gray_banner");
  // 16 is one past the highest accepted rotation. "07" and "+1" would be in range as numbers, but
  // their spelling is refused, so a lenient number parser would fail here.
  for (const char* rotation : {"16", "07", "+1", ""}) {
    EXPECT_FALSE(banner_props(state("voxelmoor:red_banner", {{"rotation", rotation}}))) << rotation;
  }
  // A wall-banner suffix without a colour is not reread as a standing banner.
  EXPECT_FALSE(banner_props(state("voxelmoor:plain_wall_banner", {{"rotation", "1"}})));
  // The colour is valid here, but a wall banner needs a facing, and the standing banner's rotation
  // doesn't replace it.
  EXPECT_FALSE(banner_props(state("voxelmoor:red_wall_banner", {{"rotation", "1"}})));

  // The foot part answers with the opposite of its facing, east to west, while the head part below
  // answers with its facing unchanged.
  EXPECT_EQ(bed_props(state("voxelmoor:cyan_bed", {{"facing", "east"}, {"occupied", "false"}, {"part", "foot"}})),
            "west");
  EXPECT_EQ(bed_props(state("voxelmoor:cyan_bed", {{"facing", "north"}, {"occupied", "true"}, {"part", "head"}})),
            "north");
  // This differs from the accepted head part in its name alone: "straw" is no dye colour.
  EXPECT_FALSE(bed_props(state("voxelmoor:straw_bed", {{"facing", "north"}, {"occupied", "true"}, {"part", "head"}})));

  // Shared by the four trapdoors below, so that their names alone decide. Of its three booleans
  // just "open" is true, so a True answer can't have been read from "powered" or "waterlogged".
  const PropertyMap trapdoor{
      {"facing", "south"}, {"half", "top"}, {"open", "true"}, {"powered", "false"}, {"waterlogged", "false"}};
  EXPECT_EQ(trapdoor_props(BlockState{"voxelmoor:poplar_trapdoor", trapdoor}), OptionalBool::True);
  EXPECT_EQ(trapdoor_props(BlockState{"voxelmoor:oxidized_copper_trapdoor", trapdoor}), OptionalBool::True);
  // Copper takes the weathering words in its name, but "waxed" before iron makes no known
  // trapdoor, and neither does stone.
  EXPECT_EQ(trapdoor_props(BlockState{"voxelmoor:waxed_iron_trapdoor", trapdoor}), OptionalBool::None);
  EXPECT_EQ(trapdoor_props(BlockState{"voxelmoor:stone_trapdoor", trapdoor}), OptionalBool::None);

  // North and west hold different heights, so a reader that mixed up those two sides would fail
  // the comparison.
  const PropertyMap wall{{"up", "true"},    {"north", "low"}, {"east", "none"},
                         {"south", "none"}, {"west", "tall"}, {"waterlogged", "false"}};
  EXPECT_EQ(wall_family(BlockState{"voxelmoor:polished_blackstone_brick_wall", wall}),
            (WallProps{true, WallSide::Low, WallSide::None, WallSide::None, WallSide::Tall, false}));
  // Taking out "up" and adding "extra" keeps the count at six. A reader that checked just the
  // number of properties would let this wall through.
  PropertyMap no_up = wall;
  no_up.erase("up");
  no_up["extra"] = "x";
  EXPECT_FALSE(wall_family(BlockState{"voxelmoor:tuff_wall", no_up}));

  // This reader looks at neither the block's name nor additional properties; it needs a valid
  // facing and half. West becomes the unit step -1 on x.
  EXPECT_EQ(
      collision::stairs_facing_half(state("voxelmoor:anything", {{"facing", "west"}, {"half", "top"}, {"x", "y"}})),
      (StairsFacingHalf{{-1, 0, 0}, StairHalf::Top}));
  // A real stairs name doesn't help when the half is a word other than the accepted ones.
  EXPECT_FALSE(collision::stairs_facing_half(state("voxelmoor:oak_stairs", {{"facing", "west"}, {"half", "lower"}})));

  EXPECT_TRUE(is_glass_or_stained_glass(state("voxelmoor:glass")));
  EXPECT_TRUE(is_glass_or_stained_glass(state("voxelmoor:purple_stained_glass")));
  // "tinted" is not a dye colour, and in the next case even plain glass is refused once it carries
  // a property.
  EXPECT_FALSE(is_glass_or_stained_glass(state("voxelmoor:tinted_glass")));
  EXPECT_FALSE(is_glass_or_stained_glass(state("voxelmoor:glass", {{"x", "y"}})));
}

TEST(ShapeFamilyReaders, BooleanHelpers) {
  // "False" with a capital is present but not a boolean. It must read as None, the same answer as
  // for the absent "open".
  const PropertyMap props{{"lit", "true"}, {"powered", "False"}, {"waterlogged", "false"}};
  EXPECT_EQ(collision::bool_property(props, "lit"), OptionalBool::True);
  EXPECT_EQ(collision::bool_property(props, "powered"), OptionalBool::None);
  EXPECT_EQ(collision::bool_property(props, "open"), OptionalBool::None);
  EXPECT_EQ(collision::waterlogged_property(props), OptionalBool::False);
  // The numeric value of None is pinned. As it is not zero, a cast to bool would turn None into
  // true, so callers have to compare with the enumerators.
  EXPECT_EQ(static_cast<int>(OptionalBool::None), 2);
  const std::string_view good[] = {"lit", "waterlogged"};
  const std::string_view bad[] = {"lit", "powered", "waterlogged"};
  // One bad entry is enough for a true answer, here the middle one of three, so the scan can't
  // stop at the first good name. An empty list has no bad entry and gives false.
  EXPECT_FALSE(collision::any_not_boolean(good, props));
  EXPECT_TRUE(collision::any_not_boolean(bad, props));
  EXPECT_FALSE(collision::any_not_boolean({}, props));
}

TEST(FamilyReaders, OptionalBooleanResults) {
  // barrier_props takes no traits, so this adapts it to the signature of the table. The lambda has
  // to stay without captures, or it would no longer convert to the function pointer.
  const auto barrier = [](const BlockState& s, const BlockTraits&) { return collision::barrier_props(s); };
  // Shared by the fences, panes and bars below, so a different answer between them comes from the
  // name.
  const PropertyMap sides{
      {"north", "true"}, {"east", "false"}, {"south", "false"}, {"west", "true"}, {"waterlogged", "true"}};
  // True or False is the value read from an accepted state and None is a refusal. The copper door
  // is closed but powered and expects False, so the answer follows "open". For slabs and stairs
  // True means recognised: the oak slab expects it although its waterlogged is "false".
  const struct {
    BlockState state;
    OptionalBool (*reader)(const BlockState&, const BlockTraits&);
    OptionalBool expected;
  } cases[] = {
      {state("voxelmoor:oak_fence_gate",
             {{"facing", "north"}, {"in_wall", "false"}, {"open", "true"}, {"powered", "false"}}),
       collision::fence_gate_props, OptionalBool::True},
      {state("voxelmoor:oak_fence_gate", {{"facing", "north"}, {"in_wall", "false"}, {"open", "true"}}),
       collision::fence_gate_props, OptionalBool::None},
      {state("voxelmoor:nether_brick_fence_gate",
             {{"facing", "north"}, {"in_wall", "false"}, {"open", "true"}, {"powered", "false"}}),
       collision::fence_gate_props, OptionalBool::None},
      {state("voxelmoor:waxed_weathered_copper_door",
             {{"facing", "east"}, {"half", "upper"}, {"hinge", "left"}, {"open", "false"}, {"powered", "true"}}),
       collision::door_props, OptionalBool::False},
      {state("voxelmoor:oak_door",
             {{"facing", "east"}, {"half", "bottom"}, {"hinge", "left"}, {"open", "false"}, {"powered", "true"}}),
       collision::door_props, OptionalBool::None},
      {BlockState{"voxelmoor:nether_brick_fence", sides}, collision::fence_family, OptionalBool::True},
      {BlockState{"voxelmoor:stone_fence", sides}, collision::fence_family, OptionalBool::None},
      {BlockState{"voxelmoor:white_stained_glass_pane", sides}, collision::bars_family, OptionalBool::True},
      {BlockState{"voxelmoor:waxed_oxidized_copper_bars", sides}, collision::bars_family, OptionalBool::True},
      {BlockState{"voxelmoor:gold_bars", sides}, collision::bars_family, OptionalBool::None},
      {state("voxelmoor:barrier", {{"waterlogged", "false"}}), barrier, OptionalBool::False},
      {state("voxelmoor:barrier", {{"waterlogged", "false"}, {"x", "y"}}), barrier, OptionalBool::None},
      {state("voxelmoor:oak_slab", {{"type", "double"}, {"waterlogged", "false"}}), collision::is_slab_or_stairs,
       OptionalBool::True},
      {state("voxelmoor:oak_slab", {{"type", "double"}, {"waterlogged", "false"}, {"x", "y"}}),
       collision::is_slab_or_stairs, OptionalBool::None},
      {state("voxelmoor:oak_stairs",
             {{"facing", "east"}, {"half", "top"}, {"shape", "inner_left"}, {"waterlogged", "true"}}),
       collision::is_slab_or_stairs, OptionalBool::True},
      {state("voxelmoor:oak_stairs",
             {{"facing", "east"}, {"half", "top"}, {"shape", "curved"}, {"waterlogged", "true"}}),
       collision::is_slab_or_stairs, OptionalBool::None},
  };
  // Each state is classified just before its reader runs, and a failure prints the whole state, as
  // several rows share a name.
  for (const auto& c : cases)
    EXPECT_EQ(c.reader(c.state, block_traits::classify(c.state)), c.expected) << describe(c.state);
}

TEST(FamilyReaders, ChestsCropsLitterAndTerracotta) {
  // The waterlogged text has a default so that a single case can pass a bad one.
  auto chest = [](const char* facing, const char* type, const char* waterlogged = "false") {
    return state("voxelmoor:chest", {{"facing", facing}, {"type", type}, {"waterlogged", waterlogged}});
  };
  // The chests below share one name, so the traits of the single chest serve for the left and
  // right ones too.
  const BlockTraits chest_traits = block_traits::classify(chest("north", "single"));
  // The result is the step to the other half. For a left chest it is the facing turned a quarter
  // clockwise seen from above: north gives +x, east gives +z. A right chest reverses it, so north
  // gives -x.
  EXPECT_EQ(collision::chest_props(chest("north", "left"), chest_traits), (IVec3{1, 0, 0}));
  EXPECT_EQ(collision::chest_props(chest("north", "right"), chest_traits), (IVec3{-1, 0, 0}));
  EXPECT_EQ(collision::chest_props(chest("east", "left"), chest_traits), (IVec3{0, 0, 1}));
  // A single chest has no other half and so no step, although its properties are valid.
  EXPECT_FALSE(collision::chest_props(chest("north", "single"), chest_traits));
  // The step doesn't depend on waterlogged, yet a bad text there still refuses the whole state.
  EXPECT_FALSE(collision::chest_props(chest("north", "left", "no"), chest_traits));

  // The highest age depends on the crop: wheat is valid at 7, while beetroots stop at 3.
  EXPECT_TRUE(crop_age_valid(state("voxelmoor:wheat", {{"age", "7"}})));
  EXPECT_TRUE(crop_age_valid(state("voxelmoor:beetroots", {{"age", "3"}})));
  EXPECT_FALSE(crop_age_valid(state("voxelmoor:beetroots", {{"age", "4"}})));
  // Twenty nines are more than 64 bits can hold. The reader has to refuse the overflow and not
  // wrap it round into a valid age.
  EXPECT_FALSE(crop_age_valid(state("voxelmoor:carrots", {{"age", "99999999999999999999"}})));
  EXPECT_FALSE(crop_age_valid(state("voxelmoor:carrots", {{"age", ""}})));

  // The amount starts at 1; the same litter with 0 is refused.
  EXPECT_TRUE(
      collision::leaf_litter_valid(state("voxelmoor:leaf_litter", {{"facing", "north"}, {"segment_amount", "1"}})));
  EXPECT_FALSE(
      collision::leaf_litter_valid(state("voxelmoor:leaf_litter", {{"facing", "north"}, {"segment_amount", "0"}})));

  EXPECT_TRUE(is_terracotta_or_dyed(state("voxelmoor:terracotta")));
  EXPECT_TRUE(is_terracotta_or_dyed(state("voxelmoor:orange_terracotta")));
  // The colour and the ending are both right, but "glazed" stands between them, so an ending test
  // alone would accept it wrongly.
  EXPECT_FALSE(is_terracotta_or_dyed(state("voxelmoor:orange_glazed_terracotta")));
  EXPECT_TRUE(collision::is_dye_colour_name("light_blue"));
  // "light" merely starts some colour names; the whole name has to match.
  EXPECT_FALSE(collision::is_dye_colour_name("light"));
}

}  // namespace
}  // namespace loam
