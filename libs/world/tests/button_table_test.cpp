/*
 * Checks the lookups that turn a button name into its full id, its kind number and its click
 * sound. The id lookup accepts short names and rejects unknown ones, while the kind and sound
 * lookups take a full id and fall back to the wooden defaults.
 */
#include "world/button_table.h"

#include <gtest/gtest.h>

#include <string>

namespace loam {
namespace {

TEST(Button, CanonicalIdWithOrWithoutNamespace) {
  EXPECT_EQ(button_table::button_block_id("oak_button"), "voxelmoor:oak_button");
  EXPECT_EQ(button_table::button_block_id("voxelmoor:oak_button"), "voxelmoor:oak_button");
  EXPECT_EQ(button_table::button_block_id("voxelmoor:poplar_button"), "voxelmoor:poplar_button");
  // A "_button" suffix is not enough: the part before it must be a known material, and a foreign
  // namespace is refused even when the rest matches.
  EXPECT_EQ(button_table::button_block_id("gold_button"), std::nullopt);
  EXPECT_EQ(button_table::button_block_id("_button"), std::nullopt);
  EXPECT_EQ(button_table::button_block_id("button"), std::nullopt);
  EXPECT_EQ(button_table::button_block_id("othergame:oak_button"), std::nullopt);
}

TEST(Button, KindsAndSounds) {
  EXPECT_EQ(button_table::button_kind("voxelmoor:stone_button"), 0);
  EXPECT_EQ(button_table::button_kind("voxelmoor:polished_blackstone_button"), 0);
  EXPECT_EQ(button_table::button_kind("voxelmoor:oak_button"), 1);
  // Unknown names count as kind 1, the same as wood, so this lookup does not validate its input.
  EXPECT_EQ(button_table::button_kind("whatever"), 1);
  EXPECT_EQ(button_table::button_click_sounds("voxelmoor:polished_blackstone_button", true),
            "block.stone_button.click_on");
  EXPECT_EQ(button_table::button_click_sounds("voxelmoor:bamboo_button", false), "block.bamboo_wood_button.click_off");
  EXPECT_EQ(button_table::button_click_sounds("voxelmoor:cherry_button", true), "block.cherry_wood_button.click_on");
  EXPECT_EQ(button_table::button_click_sounds("voxelmoor:warped_button", false), "block.nether_wood_button.click_off");
  EXPECT_EQ(button_table::button_click_sounds("voxelmoor:oak_button", true), "block.wooden_button.click_on");
  // Without the namespace the bamboo entry does not match, so the plain wooden sound comes back.
  // Normalise the name with button_block_id first.
  EXPECT_EQ(button_table::button_click_sounds("bamboo_button", true), "block.wooden_button.click_on");
}

}  // namespace
}  // namespace loam
