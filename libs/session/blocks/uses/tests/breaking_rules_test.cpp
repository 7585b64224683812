#include <gtest/gtest.h>

#include <optional>

#include "session/blocks/uses/block_breaking.h"
#include "session/residency/world_tables.h"
#include "testing/snbt_text.h"

namespace loam {
namespace {

// Which of the three ways a held stack is rated: the tool rules for a stack with a tool component,
// the mining tags for any other, or the class alone while no tags are installed.
TEST(EvaluateHeldTool, RatesByToolComponentTagsOrClass) {
  const BlockMiningClass stone_class{1, 0, 0};
  const std::optional<ItemStack> hand;
  const std::optional<ItemStack> pickaxe = ItemStack{"voxelmoor:wooden_pickaxe", NbtTag{NbtCompound{}}, 1, 1};
  const std::optional<ItemStack> custom =
      ItemStack{"voxelmoor:stick", testing::snbt(R"({"voxelmoor:tool": {rules: []}})"), 1, 1};

  WorldTables bare;
  EXPECT_EQ(block_breaking::evaluate_held_tool(bare, "voxelmoor:stone", hand, std::nullopt), std::nullopt)
      << "a block without a class is not rated";
  EXPECT_EQ(block_breaking::evaluate_held_tool(bare, "voxelmoor:stone", hand, stone_class),
            tools::mining_speed(stone_class, nullptr));
  EXPECT_EQ(block_breaking::evaluate_held_tool(bare, "voxelmoor:stone", custom, stone_class), std::nullopt)
      << "the tool rules need the mining tags";

  MiningTags tags;
  tags.block_flags.emplace("voxelmoor:stone", std::uint16_t{1});
  WorldTables installed;
  installed.mining_tags = Shared<MiningTags>::make(tags);
  EXPECT_EQ(block_breaking::evaluate_held_tool(installed, "voxelmoor:stone", pickaxe, stone_class),
            tools::mining_evaluation(stone_class, &*pickaxe, 1));
  EXPECT_EQ(block_breaking::evaluate_held_tool(installed, "voxelmoor:dirt", pickaxe, stone_class), std::nullopt)
      << "a block the tags do not know is not rated";
  EXPECT_EQ(block_breaking::evaluate_held_tool(installed, "voxelmoor:stone", custom, stone_class),
            tools::tool_rule_speed(stone_class, *custom, "voxelmoor:stone", tags));
}

}  // namespace
}  // namespace loam
