#include "session/blocks/block_use_tools.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "session/items/item_defaults.h"
#include "testing/snbt_text.h"
#include "testing/world_fixture.h"
#include "world/block_traits.h"

namespace loam {
namespace {

using testing::block;

// A tool with its own tool component, which the tool check refuses.
NbtTag own_tool_component() { return testing::snbt("{'voxelmoor:tool':{rules:[]}}"); }

// A stack with the item's own maximum, as the game's producers make it.
ItemStack stack(std::string item, NbtTag components = NbtCompound{}) {
  const std::uint32_t max = item_defaults::default_max_stack_size(item).value_or(64);
  return *ItemStack::make(std::move(item), 1, max, std::move(components));
}

BlockState ore(std::string_view lit) { return block("voxelmoor:redstone_ore", {{"lit", lit}}); }

std::uint8_t ore_lit_state(const BlockState& state) {
  return redstone_ore_lit_state(state, block_traits::classify(state));
}

TEST(RedstoneOreLitState, OnlyWellFormedOre) {
  EXPECT_EQ(ore_lit_state(ore("true")), 1);
  EXPECT_EQ(ore_lit_state(ore("false")), 0);
  EXPECT_EQ(ore_lit_state(block("voxelmoor:deepslate_redstone_ore", {{"lit", "true"}})), 1);
  EXPECT_EQ(ore_lit_state(ore("yes")), 2);
  EXPECT_EQ(ore_lit_state(block("voxelmoor:redstone_ore")), 2);
  EXPECT_EQ(ore_lit_state(block("voxelmoor:redstone_ore", {{"lit", "true"}, {"x", "1"}})), 2);
  EXPECT_EQ(ore_lit_state(block("voxelmoor:stone")), 2);
}

TEST(HeldToolCandidates, MainFirstAndNoTableBesideAnOddOffhand) {
  PlayerInventory inventory;
  inventory.selected_slot = 0;
  inventory.main[0] = stack("voxelmoor:iron_hoe");
  inventory.offhand = stack("voxelmoor:iron_axe");
  auto candidates = held_tool_candidates(inventory, false);
  EXPECT_EQ(candidates[0], (ToolCandidate{ItemSlotKind::Main, 0, 2}));
  EXPECT_EQ(candidates[1], (ToolCandidate{ItemSlotKind::Offhand, 0, 0}));
  // A tool the tool check refuses (one with its own tool component) has no table.
  inventory.main[0] = stack("voxelmoor:iron_hoe", own_tool_component());
  candidates = held_tool_candidates(inventory, false);
  EXPECT_FALSE(candidates[0].table);
  // An offhand stack that is not plain hides both tables unless the player sneaks.
  inventory.main[0] = stack("voxelmoor:iron_hoe");
  inventory.offhand->max_stack_size = 7;
  EXPECT_FALSE(held_tool_candidates(inventory, false)[0].table);
  EXPECT_EQ(held_tool_candidates(inventory, true)[0].table, std::optional<std::uint8_t>(2));
}

TEST(TransformedBlockKind, ReadsTheKindProperties) {
  EXPECT_EQ(transformed_block_kind(block("voxelmoor:farmland", {{"moisture", "3"}})),
            BlockKind::of(BlockKind::kFarmland, 3));
  EXPECT_FALSE(transformed_block_kind(block("voxelmoor:farmland", {{"moisture", "9"}})));
  EXPECT_EQ(transformed_block_kind(block("voxelmoor:dirt_path")), BlockKind::of(BlockKind::kDirtPath));
  EXPECT_FALSE(transformed_block_kind(block("voxelmoor:lever")));
}

// The hoe's table of one entry that tills the clicked block from any face but below; `edit` changes
// the entry and `change` the rest of the tables.
}  // namespace
}  // namespace loam
