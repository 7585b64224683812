/*
 * Checks how a block state's name and properties turn into a fluid state, and which names count as
 * copper grates. Water and lava read their level text, and a bad level gives an error that names
 * the block and the text. Other blocks get water from their waterlogged property or from being a
 * water plant, and otherwise give the default, dry state.
 */
#include "world/block_state.h"

#include <gtest/gtest.h>

#include <string>

namespace loam {
namespace {

using Fluid = FluidState::Fluid;

// Both arguments are taken by value and moved into the state, and leaving out the properties gives
// a state with none.
BlockState with(std::string name, std::map<std::string, std::string> properties = {}) {
  return BlockState{std::move(name), std::move(properties)};
}

TEST(FluidState, WaterAndLavaLevels) {
  struct Case {
    BlockState state;
    FluidState expected;
  };
  // A missing level counts as 0. Levels 1 to 7 give 8 minus the level, so 7 leaves 1 and lava's
  // "003" leaves 5. From 8 on the amount is 8 again with the second flag set, as "+15" shows. A
  // leading plus and leading zeros are accepted.
  const Case cases[] = {
      {with("voxelmoor:water"), {Fluid::Water, true, false, 8}},
      {with("voxelmoor:water", {{"level", "0"}}), {Fluid::Water, true, false, 8}},
      {with("voxelmoor:water", {{"level", "1"}}), {Fluid::Water, false, false, 7}},
      {with("voxelmoor:water", {{"level", "7"}}), {Fluid::Water, false, false, 1}},
      {with("voxelmoor:water", {{"level", "8"}}), {Fluid::Water, false, true, 8}},
      {with("voxelmoor:lava", {{"level", "+15"}}), {Fluid::Lava, false, true, 8}},
      {with("voxelmoor:lava", {{"level", "003"}}), {Fluid::Lava, false, false, 5}},
  };
  for (const Case& c : cases) {
    const auto result = c.state.fluid_state();
    // Stops the test on an error, since the next line reads the value.
    ASSERT_TRUE(result.has_value()) << c.state.name;
    EXPECT_EQ(*result, c.expected) << c.state.name << " " << c.state.properties.begin()->second;
  }
}

TEST(FluidState, InvalidLevelsNameTheBlockAndTheText) {
  // 16 is one past the range, and 256 would wrap to a valid 0 if it were squeezed into a byte. A
  // minus is refused even before a zero, although a plus before digits is allowed.
  for (const char* level : {"16", "-1", "+", "", "256", "1000", "7a", " 7", "-0"}) {
    const auto result = with("voxelmoor:water", {{"level", level}}).fluid_state();
    ASSERT_FALSE(result.has_value()) << level;
    EXPECT_EQ(result.error().to_string(), std::string("invalid voxelmoor:water level ") + level);
  }
  EXPECT_EQ(with("voxelmoor:lava", {{"level", "x"}}).fluid_state().error().to_string(),
            "invalid voxelmoor:lava level x");
}

TEST(FluidState, WaterloggedPlantsAndDryBlocks) {
  // A waterlogged grate sets the second flag as well, unlike the waterlogged stairs in the next
  // case.
  EXPECT_EQ(with("voxelmoor:waxed_copper_grate", {{"waterlogged", "true"}}).fluid_state(),
            (FluidState{Fluid::Water, true, true, 8}));
  EXPECT_EQ(with("voxelmoor:oak_stairs", {{"waterlogged", "true"}, {"facing", "east"}}).fluid_state(),
            (FluidState{Fluid::Water, true, false, 8}));
  EXPECT_EQ(with("voxelmoor:oak_stairs", {{"waterlogged", "false"}}).fluid_state()->fluid, Fluid::None);
  // An unknown waterlogged text counts as dry and is no error, in contrast to a bad level.
  EXPECT_EQ(with("voxelmoor:oak_stairs", {{"waterlogged", "TRUE"}}).fluid_state()->fluid, Fluid::None);
  // Kelp holds water by its name, so even a waterlogged of "false" doesn't make it dry.
  EXPECT_EQ(with("voxelmoor:kelp", {{"age", "25"}, {"waterlogged", "false"}}).fluid_state(),
            (FluidState{Fluid::Water, true, false, 8}));
  EXPECT_EQ(with("voxelmoor:bubble_column", {{"drag", "true"}}).fluid_state()->fluid, Fluid::Water);
  EXPECT_EQ(with("water").fluid_state()->fluid, Fluid::None);  // no namespace, no fluid
  EXPECT_EQ(with("voxelmoor:stone").fluid_state(), FluidState{});
}

TEST(CopperGrateName, ExactlyTheEightGrates) {
  // Four weathering stages, each plain and waxed, make the eight names.
  for (const char* id :
       {"voxelmoor:copper_grate", "voxelmoor:exposed_copper_grate", "voxelmoor:weathered_copper_grate",
        "voxelmoor:oxidized_copper_grate", "voxelmoor:waxed_copper_grate", "voxelmoor:waxed_exposed_copper_grate",
        "voxelmoor:waxed_weathered_copper_grate", "voxelmoor:waxed_oxidized_copper_grate"}) {
    EXPECT_TRUE(copper_grate_name(id)) << id;
  }
  // The whole id has to match: no missing namespace, no longer ending, no other copper block.
  for (const char* id : {"copper_grate", "voxelmoor:copper_grates", "voxelmoor:copper_block", ""}) {
    EXPECT_FALSE(copper_grate_name(id)) << id;
  }
}

}  // namespace
}  // namespace loam
