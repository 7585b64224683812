#pragma once

#include <array>
#include <string_view>

namespace loam::plain_blocks {

// The terrain blocks that need no state beyond their name, in the order of the demo world's kind
// bytes, which are built from this table.
inline constexpr std::array<std::string_view, 14> kTerrainIds = {
    "voxelmoor:grass_block",  "voxelmoor:dirt",        "voxelmoor:sand",        "voxelmoor:red_sand",
    "voxelmoor:gravel",       "voxelmoor:coarse_dirt", "voxelmoor:rooted_dirt", "voxelmoor:podzol",
    "voxelmoor:mycelium",     "voxelmoor:dirt_path",   "voxelmoor:farmland",    "voxelmoor:stone",
    "voxelmoor:stone_bricks", "voxelmoor:cobblestone",
};
inline constexpr std::string_view kCraftingTableId = "voxelmoor:crafting_table";

// Whether `id` names a plain block: a terrain block above, the crafting table, an ore, a log or wood
// of the wood table, or planks. The item rules read it to tell block items from other items.
bool is_plain_block_id(std::string_view id);

}  // namespace loam::plain_blocks
