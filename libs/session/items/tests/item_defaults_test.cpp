/*
 * Checks the built-in item values that apply when a stack's patch does not set its own: stack
 * maximum, durability and equipment slot, together with the id classes for banners, spears and
 * tools. The lookups take a full id as text and answer with an empty optional when no rule covers
 * it, so the tables pair accepted ids with near misses. Armour is answered by `special_equippable`
 * and not by the two plain lookups, so its durability is tested there.
 */
#include "session/items/item_defaults.h"

#include <gtest/gtest.h>

#include "session/items/item_ids.h"

namespace loam {
namespace {

using item_defaults::default_max_damage;
using item_defaults::default_max_stack_size;
using item_defaults::special_equippable;

// The near misses matter as much as the hits, since a rule that matched on the ending alone would
// accept them. `voxelmoor:oak_planks` gives 64 but `voxelmoor:stripped_spruce_planks` gives
// nothing, and `voxelmoor:iron_axe` gives 1 but `voxelmoor:iron_pick_axe` gives nothing. The
// namespace is part of the match, so `stone` and `othergame:stone` have no default either.
TEST(ItemDefaults, DefaultMaxStackSizeFollowsTheFirstRuleThatApplies) {
  struct Case {
    std::string_view id;
    // Empty means that no default is known, which differs from a maximum of 1.
    std::optional<std::uint32_t> max;
  };
  const Case cases[] = {
      {"voxelmoor:white_banner", 16},
      {"voxelmoor:light_gray_banner", 16},
      {"voxelmoor:potion", 1},
      {"voxelmoor:bucket", 16},
      {"voxelmoor:water_bucket", 1},
      {"voxelmoor:golden_spear", 1},
      {"voxelmoor:diamond_nautilus_armor", 1},
      {"voxelmoor:stone_stairs", 64},
      {"voxelmoor:red_wool_stairs", 64},
      {"voxelmoor:cobblestone_slab", 64},
      {"voxelmoor:smooth_stone_slab", 64},
      {"voxelmoor:obsidian_slab", std::nullopt},
      {"voxelmoor:poplar_button", 64},
      {"stone", std::nullopt},
      {"oak_button", std::nullopt},
      {"voxelmoor:iron_helmet", std::nullopt},
      {"voxelmoor:oak_door", 64},
      {"voxelmoor:bamboo_fence_gate", 64},
      {"voxelmoor:waxed_oxidized_copper_trapdoor", 64},
      {"voxelmoor:iron_door", 64},
      {"voxelmoor:iron_fence", std::nullopt},
      {"voxelmoor:nether_brick_fence", 64},
      {"voxelmoor:stripped_spruce_wood", 64},
      {"voxelmoor:stripped_oak_log", 64},
      {"voxelmoor:oak_planks", 64},
      {"voxelmoor:stripped_spruce_planks", std::nullopt},
      {"voxelmoor:crimson_stem", 64},
      {"voxelmoor:stone", 64},
      {"voxelmoor:deepslate_redstone_ore", 64},
      {"voxelmoor:snowball", 16},
      {"voxelmoor:honey_bottle", 16},
      {"voxelmoor:name_tag", 64},
      {"voxelmoor:golden_carrot", 64},
      {"voxelmoor:netherite_pickaxe", 1},
      {"voxelmoor:netherite_spade", std::nullopt},
      {"voxelmoor:wooden_sword", 1},
      {"voxelmoor:obsidian", std::nullopt},
      {"othergame:stone", std::nullopt},
      // Paths shorter than, as long as and longer than a word of the lookup's hash, and a path that
      // shares its length and first and last eight bytes with a listed one.
      {"voxelmoor:tnt", 64},
      {"voxelmoor:cod", 64},
      {"voxelmoor:charcoal", 64},
      {"voxelmoor:charcoa", std::nullopt},
      {"voxelmoor:charcoall", std::nullopt},
      {"voxelmoor:deepslate_bedstone_ore", std::nullopt},
      {"voxelmoor:", std::nullopt},
      // Each rule by the last word of its ids.
      {"voxelmoor:oak_fence", 64},
      {"voxelmoor:oak_fence_gate", 64},
      {"voxelmoor:birch_gate", std::nullopt},
      {"voxelmoor:oak_trapdoor", 64},
      {"voxelmoor:oak_wood", 64},
      {"voxelmoor:golden_hoe", 1},
      {"voxelmoor:stone_shovel", 1},
      {"voxelmoor:iron_axe", 1},
      {"voxelmoor:iron_pick_axe", std::nullopt},
      {"voxelmoor:pickaxe", std::nullopt},
      {"voxelmoor:cherry_button", 64},
      {"voxelmoor:stone_banner", std::nullopt},
  };
  // The id is streamed into the message because the failing line is the same for the whole table.
  for (const auto& c : cases) EXPECT_EQ(default_max_stack_size(c.id), c.max) << c.id;
}

// The material decides the number for the tools and spears listed, from 32 for gold to 2031 for
// netherite, while shears and wolf armour have values of their own. A material in the name is not
// enough: `voxelmoor:iron_ingot` has no durability, and neither has `voxelmoor:iron_helmet`
// through this lookup.
TEST(ItemDefaults, DurabilityOfToolsShearsAndWolfArmour) {
  struct Case {
    std::string_view id;
    std::optional<std::uint32_t> durability;
  };
  const Case cases[] = {
      {"voxelmoor:golden_spear", 32},      {"voxelmoor:wooden_pickaxe", 59},
      {"voxelmoor:stone_axe", 131},        {"voxelmoor:copper_hoe", 190},
      {"voxelmoor:iron_shovel", 250},      {"voxelmoor:diamond_sword", 1561},
      {"voxelmoor:netherite_spear", 2031}, {"voxelmoor:shears", 238},
      {"voxelmoor:wolf_armor", 64},        {"voxelmoor:iron_helmet", std::nullopt},
      {"voxelmoor:stone", std::nullopt},   {"voxelmoor:iron_ingot", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(default_max_damage(c.id), c.durability) << c.id;
}

TEST(ItemDefaults, SpecialEquippablesAndArmour) {
  // The prototype holds the stack maximum, the slot and the durability, so armour gets its three
  // values from one call.
  EXPECT_EQ(special_equippable("voxelmoor:diamond_chestplate"), (EquippablePrototype{1, EquipmentSlot::Chest, 528}));
  EXPECT_EQ(special_equippable("voxelmoor:leather_boots"), (EquippablePrototype{1, EquipmentSlot::Feet, 65}));
  EXPECT_EQ(special_equippable("voxelmoor:chainmail_leggings"), (EquippablePrototype{1, EquipmentSlot::Legs, 225}));
  EXPECT_EQ(special_equippable("voxelmoor:iron_helmet"), (EquippablePrototype{1, EquipmentSlot::Head, 165}));
  EXPECT_EQ(special_equippable("voxelmoor:shield"), (EquippablePrototype{1, EquipmentSlot::Offhand, 336}));
  // Can be worn on the head yet stacks to 64 and does not wear out, so the durability is empty
  // instead of 0.
  EXPECT_EQ(special_equippable("voxelmoor:carved_pumpkin"),
            (EquippablePrototype{64, EquipmentSlot::Head, std::nullopt}));
  // A tool, an armour piece in a material that has none, and an id without its namespace are
  // refused in turn.
  EXPECT_FALSE(special_equippable("voxelmoor:iron_sword"));
  EXPECT_FALSE(special_equippable("voxelmoor:wooden_helmet"));
  EXPECT_FALSE(special_equippable("iron_helmet"));
}

TEST(ItemIds, BannerSpearAndToolClasses) {
  EXPECT_TRUE(item_ids::is_banner_id("voxelmoor:black_banner"));
  // What stands before `_banner` has to be a colour, so `black_wall` fails, and so does a bare
  // `banner`.
  EXPECT_FALSE(item_ids::is_banner_id("voxelmoor:black_wall_banner"));
  EXPECT_FALSE(item_ids::is_banner_id("voxelmoor:banner"));
  EXPECT_TRUE(item_ids::is_spear_id("voxelmoor:copper_spear"));
  // Chainmail is a material for armour, as the leggings above show, but not for spears.
  EXPECT_FALSE(item_ids::is_spear_id("voxelmoor:chainmail_spear"));
  EXPECT_TRUE(item_ids::is_tool_id("voxelmoor:golden_shovel"));
  // Spears form a class of their own, so code that means both must ask both questions. The tool
  // word must also end the id, which rules out `golden_pickaxe_head`.
  EXPECT_FALSE(item_ids::is_tool_id("voxelmoor:golden_spear"));
  EXPECT_FALSE(item_ids::is_tool_id("voxelmoor:golden_pickaxe_head"));
  EXPECT_FALSE(item_ids::is_tool_id("golden_shovel"));
}

}  // namespace
}  // namespace loam
