/*
 * Checks which hand and which tool table a block use picks, and how ore and soil states are read.
 * The inventories are built by hand, with the main hand, offhand and selected slot set per case,
 * and the chosen hands are compared as whole values. Tools carrying their own tool component
 * appear throughout as the stacks that look like tools by name but must not count as such.
 */
#include "session/blocks/uses/block_use_tools.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "session/items/item_defaults.h"
#include "session/items/tests/inventory_test_support.h"
#include "testing/snbt_text.h"
#include "testing/world_fixture.h"
#include "world/block_kind_states.h"
#include "world/block_traits.h"

namespace loam {
namespace {

using testing::block;

// A tool with its own tool component, which the tool check refuses.
NbtTag own_tool_component() { return testing::snbt("{'voxelmoor:tool':{rules:[]}}"); }

// A stack with the item's own maximum, as the game's producers make it.
ItemStack stack(std::string item, NbtTag components = NbtCompound{}) {
  // The maximum has to be read before `item` is moved into the stack. Items without a default
  // maximum get 64.
  const std::uint32_t max = item_defaults::default_max_stack_size(item).value_or(64);
  return *ItemStack::make(std::move(item), 1, max, std::move(components));
}

BlockState ore(std::string_view lit) { return block("voxelmoor:redstone_ore", {{"lit", lit}}); }

// Classifies the state it passes on, so that the traits and the state agree as the function
// requires.
std::uint8_t ore_lit_state(const BlockState& state) {
  return redstone_ore_lit_state(state, block_traits::classify(state));
}

// A well-formed ore has `lit` as its one property with the value true or false. Another value, a
// missing `lit`, an extra property or another block gives 2.
TEST(RedstoneOreLitState, OnlyWellFormedOre) {
  EXPECT_EQ(ore_lit_state(ore("true")), 1);
  EXPECT_EQ(ore_lit_state(ore("false")), 0);
  EXPECT_EQ(ore_lit_state(block("voxelmoor:deepslate_redstone_ore", {{"lit", "true"}})), 1);
  EXPECT_EQ(ore_lit_state(ore("yes")), 2);
  EXPECT_EQ(ore_lit_state(block("voxelmoor:redstone_ore")), 2);
  EXPECT_EQ(ore_lit_state(block("voxelmoor:redstone_ore", {{"lit", "true"}, {"x", "1"}})), 2);
  EXPECT_EQ(ore_lit_state(block("voxelmoor:stone")), 2);
}

// The array order is fixed: entry 0 is the main hand and entry 1 the offhand, even when an entry
// has no table.
TEST(HeldToolCandidates, MainFirstAndNoTableBesideAnOddOffhand) {
  PlayerInventory inventory;
  inventory.selected_slot = 0;
  inventory.main[0] = stack("voxelmoor:iron_hoe");
  inventory.offhand = stack("voxelmoor:iron_axe");
  auto candidates = held_tool_candidates(inventory, false);
  EXPECT_EQ(candidates[0], (ToolCandidate{ItemSlotKind::Main, 0, ToolKind::Hoe}));
  EXPECT_EQ(candidates[1], (ToolCandidate{ItemSlotKind::Offhand, 0, ToolKind::Axe}));
  // A tool the tool check refuses (one with its own tool component) has no table.
  inventory.main[0] = stack("voxelmoor:iron_hoe", own_tool_component());
  candidates = held_tool_candidates(inventory, false);
  EXPECT_FALSE(candidates[0].table);
  // An offhand stack that is not plain hides both tables unless the player sneaks.
  inventory.main[0] = stack("voxelmoor:iron_hoe");
  // The axe's own maximum is not 7, so the stack disagrees with its prototype and is no longer
  // plain. The main-hand hoe loses its table although nothing about it changed.
  inventory.offhand->max_stack_size = 7;
  EXPECT_FALSE(held_tool_candidates(inventory, false)[0].table);
  EXPECT_EQ(held_tool_candidates(inventory, true)[0].table, std::optional<ToolKind>(ToolKind::Hoe));
}

// Farmland carries its moisture into the kind, so moisture 3 gives farmland 3, while 9 is out of
// range and gives none. A dirt path needs no property, and a lever has no kind here.
TEST(TransformedBlockKind, ReadsTheKindProperties) {
  EXPECT_EQ(transformed_block_kind(block("voxelmoor:farmland", {{"moisture", "3"}})),
            BlockKind::of(BlockKind::kFarmland, 3));
  EXPECT_FALSE(transformed_block_kind(block("voxelmoor:farmland", {{"moisture", "9"}})));
  EXPECT_EQ(transformed_block_kind(block("voxelmoor:dirt_path")), BlockKind::of(BlockKind::kDirtPath));
  EXPECT_FALSE(transformed_block_kind(block("voxelmoor:lever")));
}

// The hoe's table of one entry that tills the clicked block from any face but below; `edit` changes
// the entry and `change` the rest of the tables.

// A tool carrying its own tool component fails the tool check.
ItemStack stack_with_own_tool_rules(std::string id) {
  return testing::checked_stack(id, testing::snbt("{'voxelmoor:tool':{rules:[]}}"));
}

// No case fills the offhand, so the answer rests on the main hand alone. A stick and a compass
// count as tool-like, while a hoe with its own tool component stays in the main hand just as stone
// does.
TEST(HeldItemIsToolLike, ToolLikeAndEmptyMainHandsGiveWayToTheOffhand) {
  const HandChoice offhand{ItemSlotKind::Offhand, 0};
  struct Case {
    std::optional<std::string> held;
    bool picks_offhand;
    bool own_tool_component = false;
  };
  const Case cases[] = {
      {"voxelmoor:wooden_sword", true},      {"voxelmoor:stone_pickaxe", true}, {"voxelmoor:stick", true},
      {"voxelmoor:compass", true},           {"voxelmoor:iron_shovel", true},   {"voxelmoor:golden_hoe", true},
      {"voxelmoor:golden_hoe", false, true}, {"voxelmoor:stone", false},        {std::nullopt, true},
  };
  for (const Case& c : cases) {
    PlayerInventory inventory = PlayerInventory::make();
    // A slot other than 0 shows that the result carries the selected index and not a default.
    inventory.selected_slot = 4;
    if (c.held)
      inventory.main[4] = c.own_tool_component ? stack_with_own_tool_rules(*c.held) : testing::plain(*c.held, 1);
    const HandChoice expected = c.picks_offhand ? offhand : HandChoice{ItemSlotKind::Main, 4};
    EXPECT_EQ(held_item_is_tool_like(inventory), expected)
        << c.held.value_or("empty") << (c.own_tool_component ? " with a tool component" : "");
  }
  // Slot 9 lies outside the hotbar, so no main-hand stack can be chosen and the offhand is taken.
  PlayerInventory unselected = PlayerInventory::make();
  unselected.selected_slot = 9;
  EXPECT_EQ(held_item_is_tool_like(unselected), offhand);
}

// The choice holds up to two hands and their count, with unused entries left at their defaults.
// Tools go into main slot 0, so the cases rely on a fresh inventory having that slot selected.
TEST(ToolHandsForBlockUse, MainHandFirstThenTheOffhandWhenItQualifies) {
  const auto choose = [&](std::optional<std::string> main, std::optional<std::string> off, bool sneaking) {
    PlayerInventory inventory = PlayerInventory::make();
    if (main) inventory.main[0] = testing::plain(*main, 1);
    if (off) inventory.offhand = testing::plain(*off, 1);
    return tool_hands_for_block_use(inventory, sneaking);
  };
  const ToolHand main_axe{ItemSlotKind::Main, 0, ToolKind::Axe};
  const ToolHand off_shovel{ItemSlotKind::Offhand, 0, ToolKind::Shovel};
  EXPECT_EQ(choose("voxelmoor:iron_axe", std::nullopt, false), (ToolChoice{{main_axe, {}}, 1}));
  EXPECT_EQ(choose("voxelmoor:iron_axe", "voxelmoor:iron_shovel", false), (ToolChoice{{main_axe, off_shovel}, 2}));
  EXPECT_EQ(choose(std::nullopt, "voxelmoor:iron_shovel", false), (ToolChoice{{off_shovel, {}}, 1}));
  EXPECT_EQ(choose("voxelmoor:stick", "voxelmoor:iron_shovel", false), (ToolChoice{{off_shovel, {}}, 1}));
  // Stone is no tool and is not tool-like, so it keeps the shovel in the offhand from being
  // chosen. An empty main hand or a stick lets the shovel through.
  EXPECT_EQ(choose("voxelmoor:stone", "voxelmoor:iron_shovel", false), ToolChoice{});
  // A tool that fails the tool check does not qualify.
  PlayerInventory refused = PlayerInventory::make();
  refused.main[0] = stack_with_own_tool_rules("voxelmoor:golden_axe");
  EXPECT_EQ(tool_hands_for_block_use(refused, false), ToolChoice{});
}

}  // namespace
}  // namespace loam
