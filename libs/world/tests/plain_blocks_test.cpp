#include "world/plain_blocks.h"

#include <gtest/gtest.h>

#include <string_view>

#include "core/ore.h"
#include "core/wood.h"
#include "world/block_world.h"

namespace loam {
namespace {

// The item rules read the id set and the demo world its kinds: every id is a plain block exactly
// when it names a demo kind, the wood table's empty forms included.
TEST(PlainBlocks, AnIdIsPlainExactlyWhenItNamesADemoKind) {
  const auto agrees = [](std::string_view id) {
    EXPECT_EQ(plain_blocks::is_plain_block_id(id), BlockKind::from_name(id).has_value()) << "'" << id << "'";
  };
  for (const std::string_view id : plain_blocks::kTerrainIds) agrees(id);
  agrees(plain_blocks::kCraftingTableId);
  for (const std::string_view id : ore::kOreIds) agrees(id);
  for (const std::string_view id : wood::kPlanksIds) agrees(id);
  for (const auto& forms : wood::kWoodBlockIds)
    for (const std::string_view id : forms) agrees(id);
  for (const std::string_view id : {"voxelmoor:grass_block", "voxelmoor:crafting_table", "voxelmoor:coal_ore",
                                    "voxelmoor:stripped_warped_hyphae", "voxelmoor:poplar_planks"}) {
    EXPECT_TRUE(plain_blocks::is_plain_block_id(id)) << id;
  }
  for (const std::string_view id : {"voxelmoor:air", "stone", "voxelmoor:glass", "", "voxelmoor:stone_slab"}) {
    EXPECT_FALSE(plain_blocks::is_plain_block_id(id)) << id;
  }
}

}  // namespace
}  // namespace loam
