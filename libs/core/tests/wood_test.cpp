/*
 * Checks the lookups between wooden block ids and wood types, with attention to bamboo, whose two
 * wood forms are empty strings in the id table. The expected numbers are positions in that table,
 * so reordering the wood types breaks these tests.
 */
#include "core/wood.h"

#include <gtest/gtest.h>

#include <string>

namespace loam {
namespace {

TEST(Wood, PlanksNeedTheNamespace) {
  EXPECT_EQ(wood::wood_type_from_planks("voxelmoor:oak_planks"), 0);
  EXPECT_EQ(wood::wood_type_from_planks("voxelmoor:poplar_planks"), 12);
  EXPECT_EQ(wood::wood_type_from_planks("oak_planks"), std::nullopt);
  EXPECT_EQ(wood::wood_type_from_planks(""), std::nullopt);
}

TEST(Wood, BlockNamesGiveFlagsAndType) {
  struct Case {
    const char* id;
    std::optional<wood::WoodBlock> expected;
  };
  // The braces hold stripped, wood and wood_type in that order: stripped dark oak wood is 1, 1 and
  // type 5.
  const Case cases[] = {
      {"voxelmoor:oak_log", wood::WoodBlock{0, 0, 0}},
      {"voxelmoor:stripped_dark_oak_wood", wood::WoodBlock{1, 1, 5}},
      {"voxelmoor:bamboo_block", wood::WoodBlock{0, 0, 9}},
      {"voxelmoor:stripped_bamboo_block", wood::WoodBlock{1, 0, 9}},
      {"voxelmoor:warped_hyphae", wood::WoodBlock{0, 1, 11}},
      {"voxelmoor:stripped_poplar_log", wood::WoodBlock{1, 0, 12}},
      {"", std::nullopt},  // bamboo's empty wood forms must not match
      {"oak_log", std::nullopt},
      {"voxelmoor:oak_planks", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(wood::wood_block_from_name(c.id), c.expected) << c.id;
}

TEST(Wood, FamilyVariantsSkipBamboosWoodForms) {
  const std::vector<std::string_view> names = wood::family_variants();
  // Twelve types give four names and bamboo gives two: 12 * 4 + 2 = 50. A wrong size must stop the
  // test, since the checks below index up to 49.
  ASSERT_EQ(names.size(), 50u);
  EXPECT_EQ(names[0], "voxelmoor:oak_log");
  EXPECT_EQ(names[3], "voxelmoor:stripped_oak_wood");
  // Nine types of four names come before bamboo, so its first name is at 36.
  EXPECT_EQ(names[36], "voxelmoor:bamboo_block");
  EXPECT_EQ(names[37], "voxelmoor:stripped_bamboo_block");
  EXPECT_EQ(names[38], "voxelmoor:crimson_stem");
  EXPECT_EQ(names[49], "voxelmoor:stripped_poplar_wood");
}

TEST(IsPlanksWoodType, OnlyTheWoodPartOfAPlanksId) {
  EXPECT_TRUE(wood::is_planks_wood_type("oak"));
  EXPECT_TRUE(wood::is_planks_wood_type("dark_oak"));
  // "ak" occurs inside "oak_planks" but is not its whole wood part.
  EXPECT_FALSE(wood::is_planks_wood_type("ak"));
  EXPECT_FALSE(wood::is_planks_wood_type("oak_planks"));
  EXPECT_FALSE(wood::is_planks_wood_type(""));
}

}  // namespace
}  // namespace loam
