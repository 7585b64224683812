#include "world/block_traits.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/dye.h"
#include "core/wood.h"

namespace loam {
namespace {

using block_traits::classify;

TEST(BlockTraits, EveryNamedBlockClassifiesToItself) {
  std::set<std::string_view> paths;
  for (std::size_t i = 1; i < kNamedBlockCount; ++i) {
    const auto block = static_cast<NamedBlock>(i);
    const std::string_view path = block_traits::named_path(block);
    ASSERT_FALSE(path.empty()) << i;
    EXPECT_TRUE(paths.insert(path).second) << "listed twice: " << path;
    EXPECT_EQ(classify("voxelmoor:" + std::string(path)).kind, block) << path;
    // Names are kept as read: without the namespace, or in another one, a name is no named block.
    EXPECT_EQ(classify(path).kind, NamedBlock::Other) << path;
    EXPECT_EQ(classify("other:" + std::string(path)).kind, NamedBlock::Other) << path;
  }
  EXPECT_EQ(block_traits::named_path(NamedBlock::Other), "");
  EXPECT_EQ(classify("voxelmoor:").kind, NamedBlock::Other);
  EXPECT_EQ(classify("").kind, NamedBlock::Other);
}

TEST(BlockTraits, GroupsOfNamedBlocks) {
  struct Case {
    std::string_view name;
    BlockFlag flag;
    bool expected;
  };
  const Case cases[] = {
      {"voxelmoor:air", BlockFlag::Air, true},
      {"voxelmoor:cave_air", BlockFlag::Air, true},
      {"voxelmoor:void_air", BlockFlag::Air, true},
      {"voxelmoor:water", BlockFlag::Air, false},
      {"air", BlockFlag::Air, false},
      {"voxelmoor:air_block", BlockFlag::Air, false},
      {"voxelmoor:chest", BlockFlag::Chest, true},
      {"voxelmoor:trapped_chest", BlockFlag::Chest, true},
      {"voxelmoor:ender_chest", BlockFlag::Chest, false},
      {"voxelmoor:water", BlockFlag::FluidBlock, true},
      {"voxelmoor:lava", BlockFlag::FluidBlock, true},
      {"voxelmoor:bubble_column", BlockFlag::FluidBlock, false},
      {"voxelmoor:beetroots", BlockFlag::Crop, true},
      {"voxelmoor:melon_stem", BlockFlag::Crop, false},
      {"voxelmoor:mycelium", BlockFlag::SnowyGround, true},
      {"voxelmoor:blue_ice", BlockFlag::Ice, true},
      {"voxelmoor:frosted_ice", BlockFlag::Ice, false},
      {"voxelmoor:soul_fire", BlockFlag::Fire, true},
      {"voxelmoor:calibrated_sculk_sensor", BlockFlag::SculkSensor, true},
  };
  for (const Case& c : cases) EXPECT_EQ(classify(c.name).has(c.flag), c.expected) << c.name;
}

TEST(BlockTraits, FamiliesFollowTheEndingOfTheWholeName) {
  struct Case {
    std::string_view name;
    std::uint32_t flags;
  };
  auto f = [](auto... flags) { return (static_cast<std::uint32_t>(flags) | ...); };
  const Case cases[] = {
      {"voxelmoor:oak_fence_gate", f(BlockFlag::FenceGate)},
      {"voxelmoor:nether_brick_fence", f(BlockFlag::Fence)},
      {"voxelmoor:cobblestone_wall", f(BlockFlag::Wall)},
      {"voxelmoor:red_wall_banner", f(BlockFlag::WallBanner)},
      {"voxelmoor:stone_slab", f(BlockFlag::Slab)},
      {"voxelmoor:oak_stairs", f(BlockFlag::Stairs)},
      {"voxelmoor:iron_door", f(BlockFlag::Door)},
      {"voxelmoor:iron_trapdoor", f(BlockFlag::Trapdoor)},
      {"voxelmoor:red_bed", f(BlockFlag::Bed)},
      {"voxelmoor:stone_button", f(BlockFlag::Button)},
      {"voxelmoor:oak_sapling", f(BlockFlag::Sapling)},
      {"voxelmoor:birch_leaves", f(BlockFlag::Leaves)},
      {"voxelmoor:stripped_oak_log", f(BlockFlag::Log)},
      {"voxelmoor:warped_hyphae", f(BlockFlag::Log)},
      {"voxelmoor:oak_wood", f(BlockFlag::Log)},
      {"voxelmoor:spruce_planks", f(BlockFlag::Planks)},
      {"voxelmoor:potted_poppy", f(BlockFlag::Potted)},
      // Named blocks keep their family flags beside their group.
      {"voxelmoor:melon_stem", f(BlockFlag::Log)},
      {"voxelmoor:straw_bed", f(BlockFlag::Bed)},
      // Families read the spelling only, in any namespace, as a test of the ending would.
      {"mod:fancy_wall", f(BlockFlag::Wall)},
      {"oak_door", f(BlockFlag::Door)},
      {"mod:potted_poppy", 0},
      {"voxelmoor:wall_torch", 0},
      {"voxelmoor:stone", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(classify(c.name).flags, c.flags) << c.name;
}

TEST(BlockTraits, DyeAndWoodNamesAreExactPaths) {
  EXPECT_EQ(dye::kDyeColours.size(), 16u);
  for (std::string_view colour : dye::kDyeColours) EXPECT_TRUE(dye::is_dye_colour(colour)) << colour;
  for (std::string_view text : {"", "Red", "voxelmoor:red", "red_", "dark_red"}) {
    EXPECT_FALSE(dye::is_dye_colour(text)) << text;
  }
  // The wood names follow the wood-type byte order of the planks.
  for (std::size_t i = 0; i < wood::kWoodTypeCount; ++i) {
    EXPECT_TRUE(wood::is_wood_name(wood::kWoodNames[i]));
    EXPECT_EQ(wood::kPlanksIds[i], "voxelmoor:" + std::string(wood::kWoodNames[i]) + "_planks");
  }
  EXPECT_FALSE(wood::is_wood_name("voxelmoor:oak"));
  EXPECT_FALSE(wood::is_wood_name("iron"));
}

}  // namespace
}  // namespace loam
