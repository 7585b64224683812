/*
 * Checks how block ids map to mining classes, both through the complete lookup and through the
 * separate stairs, slab and listed-name lookups behind it. Some tests compare hand-picked ids with
 * literal classes; others loop over the shared stairs, dye, button and wood tables, so entries
 * added there are covered without new cases. The three numbers of a class are compared as a whole,
 * and an empty optional means the id has no class. The last test also ties the lookup to
 * block_traits::classify, so both must change together.
 */
#include "world/block_mining.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "core/dye.h"
#include "core/wood.h"
#include "world/block_traits.h"
#include "world/button_table.h"

namespace loam::block_mining {
namespace {

// Stone separates two slab rules: its stairs have hardness 15, while its slab has the fixed 20.
// White wool has no fixed slab, so its slab shares the 8 and 3 of wool stairs. Obsidian is no
// known material, and plaid is no dye colour, so a familiar suffix alone gives no class.
TEST(BlockMining, ClassesFollowTheMatchOrder) {
  struct Case {
    std::string_view id;
    std::optional<BlockMiningClass> expected;
  };
  const Case cases[] = {
      {"voxelmoor:cobblestone_slab", BlockMiningClass{26, 20, 1}},
      {"voxelmoor:cobblestone_stairs", BlockMiningClass{25, 20, 1}},
      {"voxelmoor:stone_slab", BlockMiningClass{26, 20, 1}},
      {"voxelmoor:stone_stairs", BlockMiningClass{25, 15, 1}},
      {"voxelmoor:white_wool_slab", BlockMiningClass{26, 8, 3}},
      {"voxelmoor:obsidian_slab", std::nullopt},
      {"voxelmoor:red_wall_banner", BlockMiningClass{23, 0, 0}},
      {"voxelmoor:red_banner", BlockMiningClass{23, 0, 0}},
      {"voxelmoor:plaid_wall_banner", std::nullopt},
      {"voxelmoor:stone", BlockMiningClass{9, 0, 0}},
      {"voxelmoor:deepslate_iron_ore", BlockMiningClass{18, 1, 1}},
      {"voxelmoor:diamond_ore", BlockMiningClass{18, 2, 0}},
      {"voxelmoor:bedrock", BlockMiningClass{27, 0, 0}},
      {"voxelmoor:polished_blackstone_button", BlockMiningClass{11, 0, 0}},
      {"voxelmoor:cherry_button", BlockMiningClass{12, 0, 0}},
      {"cherry_button", BlockMiningClass{12, 0, 0}},
      {"stone", std::nullopt},  // the class table's names need the namespace
      {"voxelmoor:stripped_oak_wood", BlockMiningClass{19, 0, 0}},
      {"voxelmoor:warped_planks", BlockMiningClass{20, 0, 0}},
      {"voxelmoor:obsidian", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(block_mining_class(c.id), c.expected) << c.id;
}

// The lookup is one hash table over every id a rule knows: each family comes out whole, and ids
// that differ from a known one by a byte, a case or a length have no class.
TEST(BlockMining, EveryKnownFamilyIsFoundAndNearMissesAreNot) {
  const auto ns = [](std::string_view path) { return "voxelmoor:" + std::string(path); };
  for (const StairsEntry& stairs : kStairs) {
    const std::string material(stairs.material);
    EXPECT_EQ(block_mining_class(ns(material + "_stairs")),
              (BlockMiningClass{25, stairs.hardness_tenths, static_cast<std::uint8_t>(stairs.requirement)}))
        << material;
    // The fixed slab list takes precedence over the stairs entry; a material outside it passes its
    // own hardness and requirement on to the slab.
    const auto fixed = fixed_slab_materials();
    const bool fixed_slab = std::ranges::find(fixed, stairs.material) != fixed.end();
    const BlockMiningClass slab =
        fixed_slab ? BlockMiningClass{26, 20, 1}
                   : BlockMiningClass{26, stairs.hardness_tenths, static_cast<std::uint8_t>(stairs.requirement)};
    EXPECT_EQ(block_mining_class(ns(material + "_slab")), slab) << material;
  }
  // Goes through the fixed list itself, so a material that has no stairs entry is checked too.
  for (const std::string_view material : fixed_slab_materials()) {
    EXPECT_EQ(block_mining_class(ns(std::string(material) + "_slab")), (BlockMiningClass{26, 20, 1}));
  }
  for (const std::string_view colour : dye::kDyeColours) {
    EXPECT_EQ(block_mining_class(ns(std::string(colour) + "_banner")), (BlockMiningClass{23, 0, 0}));
    EXPECT_EQ(block_mining_class(ns(std::string(colour) + "_wall_banner")), (BlockMiningClass{23, 0, 0}));
    // Banners need the namespace, unlike the buttons below.
    EXPECT_FALSE(block_mining_class(std::string(colour) + "_banner")) << colour;
  }
  for (const std::string_view button : button_table::kButtonIds) {
    const std::optional<BlockMiningClass> found = block_mining_class(button);
    // Stops here if the class is absent, because two empty results would compare equal on the next
    // line. The class itself is not spelled out, since buttons fall into more than one: polished
    // blackstone has 11, cherry 12.
    ASSERT_TRUE(found) << button;
    // The prefix "voxelmoor:" is 10 characters long, so this looks up the bare name and expects
    // the same class.
    EXPECT_EQ(block_mining_class(button.substr(10)), found) << button;
  }
  for (const auto& forms : wood::kWoodBlockIds) {
    for (const std::string_view form : forms) {
      // The table may hold empty strings in place of forms, and these are no ids to look up.
      if (!form.empty()) {
        EXPECT_EQ(block_mining_class(form), (BlockMiningClass{19, 0, 0})) << form;
      }
    }
  }
  for (const std::string_view planks : wood::kPlanksIds)
    EXPECT_EQ(block_mining_class(planks), (BlockMiningClass{20, 0, 0}));

  // An id of 82 bytes with a valid prefix and suffix, so just the colour part is unknown.
  const std::string long_wall = ns(std::string(60, 'x') + "_wall_banner");
  // The misses cover empty and bare-prefix input, one letter added, dropped or replaced, changed
  // case, and a trailing space. The explicit length 16 keeps the NUL after the 15 visible
  // characters, which a plain C string would lose.
  for (const std::string& miss :
       {std::string(), std::string("voxelmoor:"), std::string("a"), std::string("stone_slab"), ns("stone_slabs"),
        ns("stone_sla"), ns("Stone"), ns("stone") + " ", std::string("voxelmoor:stone\0", 16),
        std::string("VOXELMOOR:stone"), ns("stonf"), long_wall, ns("oak_planks_stairs")}) {
    EXPECT_FALSE(block_mining_class(miss)) << miss;
  }
  // Many unknown ids make it likely that some share a hash slot with a known one, so a lookup that
  // did not compare the id itself would show up here.
  for (int i = 0; i < 1000; ++i) EXPECT_FALSE(block_mining_class(ns("unknown_block_" + std::to_string(i))));
}

TEST(BlockMining, StairsAndSlabClasses) {
  // Pins the table size, so adding or removing a stairs material means updating this number.
  EXPECT_EQ(kStairs.size(), 97u);
  EXPECT_TRUE(stairs_kind("voxelmoor:waxed_weathered_cut_copper_stairs"));
  EXPECT_FALSE(stairs_kind("stone_stairs"));
  EXPECT_FALSE(stairs_kind("voxelmoor:obsidian_stairs"));
  EXPECT_EQ(stairs_block_class("voxelmoor:stone_stairs"), (BlockMiningClass{25, 15, 1}));
  EXPECT_EQ(stairs_block_class("voxelmoor:lime_wool_stairs"), (BlockMiningClass{25, 8, 3}));
  EXPECT_EQ(slab_kind("voxelmoor:stone_slab"), (BlockMiningClass{26, 20, 1}));
  EXPECT_EQ(slab_kind("voxelmoor:cobblestone_slab"), (BlockMiningClass{26, 20, 1}));
  EXPECT_EQ(slab_kind("voxelmoor:deepslate_tile_slab"), (BlockMiningClass{26, 35, 1}));
  // Oak has the same hardness as the fixed slabs but requirement 0, which shows that its class
  // comes from the stairs entry.
  EXPECT_EQ(slab_kind("voxelmoor:oak_slab"), (BlockMiningClass{26, 20, 0}));
  EXPECT_FALSE(slab_kind("voxelmoor:smooth_stone_stairs"));
  // The suffix with no material in front of it must not match.
  EXPECT_FALSE(slab_kind("voxelmoor:_slab"));
  EXPECT_FALSE(slab_kind("stone_slab"));
}

// listed_class answers for its own table alone: ids that other tables resolve, such as oak planks
// or the stone button, are absent here although block_mining_class knows them. Another namespace
// or a bare name is absent as well.
TEST(BlockMining, ListedClassesHoldExactGameNames) {
  struct Case {
    std::string_view name;
    std::optional<BlockMiningClass> mining;
  };
  const Case cases[] = {
      {"voxelmoor:grass_block", BlockMiningClass{0, 0, 0}},
      {"voxelmoor:deepslate_gold_ore", BlockMiningClass{18, 2, 1}},
      {"voxelmoor:copper_ore", BlockMiningClass{18, 1, 0}},
      {"voxelmoor:test_instance_block", BlockMiningClass{27, 0, 0}},
      {"voxelmoor:oak_planks", std::nullopt},  // the wood table, the buttons and the families answer apart
      {"voxelmoor:stone_button", std::nullopt},
      {"voxelmoor:stone_slab", std::nullopt},
      {"mod:grass_block", std::nullopt},
      {"grass_block", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(listed_class(c.name), c.mining) << c.name;
  // No earlier step of the match order takes a listed name, and its state's traits keep the class.
  for (std::string_view name : listed_names()) {
    // Must come first: with an empty result, the two comparisons below could pass on two empty
    // optionals.
    ASSERT_TRUE(listed_class(name)) << name;
    EXPECT_EQ(block_mining_class(name), listed_class(name)) << name;
    EXPECT_EQ(block_traits::classify(name).mining, listed_class(name)) << name;
  }
}

}  // namespace
}  // namespace loam::block_mining
