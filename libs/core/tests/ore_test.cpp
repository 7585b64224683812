/*
 * Checks that full ore ids map to kind numbers and kinds to texture names, with nullopt for an id
 * lacking its namespace.
 */
#include "core/ore.h"

#include <gtest/gtest.h>

#include <string>

namespace loam {
namespace {

TEST(Ore, KindsAndTextureNames) {
  EXPECT_EQ(ore::ore_kind_from_id("voxelmoor:coal_ore"), 0);
  EXPECT_EQ(ore::ore_kind_from_id("voxelmoor:deepslate_redstone_ore"), 15);
  EXPECT_EQ(ore::ore_kind_from_id("voxelmoor:nether_quartz_ore"), 17);
  EXPECT_EQ(ore::ore_kind_from_id("coal_ore"), std::nullopt);
  EXPECT_EQ(ore::ore_texture_file_name(0), "coal_ore.png");
  EXPECT_EQ(ore::ore_texture_file_name(17), "nether_quartz_ore.png");
  EXPECT_EQ(ore::ore_block_id(3), "deepslate_iron_ore.png");
  // Each index must survive the round trip; an id listed twice would fail for one of its kinds.
  for (std::uint8_t kind = 0; kind < ore::kOreCount; ++kind) {
    EXPECT_EQ(ore::ore_kind_from_id(ore::kOreIds[kind]), kind);
  }
}

// The call dies in a child process whose error output must contain the text.
TEST(OreDeathTest, KindPastTableStops) { EXPECT_DEATH(ore::ore_texture_file_name(18), "ore kind"); }

}  // namespace
}  // namespace loam
