#pragma once

// Loading a world's block and block-interaction loot tables from its data packs.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/dye.h"
#include "core/error.h"
#include "gamedata/loot/block_loot.h"
#include "resources/game_resources.h"
#include "resources/resource_id.h"

namespace loam::loot_json {

// The blocks that play breaks, in load order, before the buttons, planks and wood family are added.
inline constexpr std::array<std::string_view, 62> kBaseBlocks = {
    "grass_block",
    "dirt",
    "sand",
    "red_sand",
    "gravel",
    "stone",
    "stone_bricks",
    "cobblestone",
    "coarse_dirt",
    "rooted_dirt",
    "podzol",
    "mycelium",
    "dirt_path",
    "farmland",
    "wheat",
    "carrots",
    "potatoes",
    "beetroots",
    "redstone_block",
    "lodestone",
    "redstone_lamp",
    "lever",
    "ladder",
    "coal_ore",
    "deepslate_coal_ore",
    "iron_ore",
    "deepslate_iron_ore",
    "copper_ore",
    "deepslate_copper_ore",
    "gold_ore",
    "deepslate_gold_ore",
    "diamond_ore",
    "deepslate_diamond_ore",
    "emerald_ore",
    "deepslate_emerald_ore",
    "lapis_ore",
    "deepslate_lapis_ore",
    "redstone_ore",
    "deepslate_redstone_ore",
    "nether_gold_ore",
    "nether_quartz_ore",
    "chest",
    "trapped_chest",
    "snow",
    "snow_block",
    "honey_block",
    "short_grass",
    "fern",
    "dead_bush",
    "fire",
    "soul_fire",
    "oak_leaves",
    "spruce_leaves",
    "birch_leaves",
    "jungle_leaves",
    "acacia_leaves",
    "dark_oak_leaves",
    "mangrove_leaves",
    "cherry_leaves",
    "pale_oak_leaves",
    "azalea_leaves",
    "flowering_azalea_leaves",
};

// Sorted; the slabs follow them, one per stairs block.
inline constexpr std::array<std::string_view, 97> kStairsBlocks = {
    "acacia_stairs",
    "andesite_stairs",
    "bamboo_mosaic_stairs",
    "bamboo_stairs",
    "birch_stairs",
    "black_concrete_stairs",
    "black_wool_stairs",
    "blackstone_stairs",
    "blue_concrete_stairs",
    "blue_wool_stairs",
    "brick_stairs",
    "brown_concrete_stairs",
    "brown_wool_stairs",
    "cherry_stairs",
    "cinnabar_brick_stairs",
    "cinnabar_stairs",
    "cobbled_deepslate_stairs",
    "cobblestone_stairs",
    "crimson_stairs",
    "cut_copper_stairs",
    "cyan_concrete_stairs",
    "cyan_wool_stairs",
    "dark_oak_stairs",
    "dark_prismarine_stairs",
    "deepslate_brick_stairs",
    "deepslate_tile_stairs",
    "diorite_stairs",
    "end_stone_brick_stairs",
    "exposed_cut_copper_stairs",
    "granite_stairs",
    "gray_concrete_stairs",
    "gray_wool_stairs",
    "green_concrete_stairs",
    "green_wool_stairs",
    "jungle_stairs",
    "light_blue_concrete_stairs",
    "light_blue_wool_stairs",
    "light_gray_concrete_stairs",
    "light_gray_wool_stairs",
    "lime_concrete_stairs",
    "lime_wool_stairs",
    "magenta_concrete_stairs",
    "magenta_wool_stairs",
    "mangrove_stairs",
    "mossy_cobblestone_stairs",
    "mossy_stone_brick_stairs",
    "mud_brick_stairs",
    "nether_brick_stairs",
    "oak_stairs",
    "orange_concrete_stairs",
    "orange_wool_stairs",
    "oxidized_cut_copper_stairs",
    "pale_oak_stairs",
    "pink_concrete_stairs",
    "pink_wool_stairs",
    "polished_andesite_stairs",
    "polished_blackstone_brick_stairs",
    "polished_blackstone_stairs",
    "polished_cinnabar_stairs",
    "polished_deepslate_stairs",
    "polished_diorite_stairs",
    "polished_granite_stairs",
    "polished_sulfur_stairs",
    "polished_tuff_stairs",
    "poplar_stairs",
    "prismarine_brick_stairs",
    "prismarine_stairs",
    "purple_concrete_stairs",
    "purple_wool_stairs",
    "purpur_stairs",
    "quartz_stairs",
    "red_concrete_stairs",
    "red_nether_brick_stairs",
    "red_sandstone_stairs",
    "red_wool_stairs",
    "resin_brick_stairs",
    "sandstone_stairs",
    "smooth_quartz_stairs",
    "smooth_red_sandstone_stairs",
    "smooth_sandstone_stairs",
    "spruce_stairs",
    "stone_brick_stairs",
    "stone_stairs",
    "sulfur_brick_stairs",
    "sulfur_stairs",
    "tuff_brick_stairs",
    "tuff_stairs",
    "warped_stairs",
    "waxed_cut_copper_stairs",
    "waxed_exposed_cut_copper_stairs",
    "waxed_oxidized_cut_copper_stairs",
    "waxed_weathered_cut_copper_stairs",
    "weathered_cut_copper_stairs",
    "white_concrete_stairs",
    "white_wool_stairs",
    "yellow_concrete_stairs",
    "yellow_wool_stairs",
};

inline constexpr std::array<std::string_view, 4> kFurtherSlabs = {"cut_red_sandstone_slab", "cut_sandstone_slab",
                                                                  "petrified_oak_slab", "smooth_stone_slab"};
inline constexpr const auto& kBannerColours = dye::kDyeColours;
inline constexpr std::size_t kBlockTableCount = 355;

// The block names whose tables are requested, in load order.
std::vector<std::string> block_table_names();

// The block tables of every built-in name; a missing or unreadable table becomes a message. Only a failed
// data read ends the load.
Result<BlockLootTables> block_tables(const GameResources& resources);
// Reads the table of one block name into `tables` as `block_tables` reads each (a missing or unreadable
// table becomes a message), for a caller that needs one block's table rather than all of them.
Result<void> block_table(BlockLootTables& tables, const GameResources& resources, std::string_view name);
// Adds the tables of the given ids (each once, in id order) and their messages.
Result<void> interaction_tables(BlockLootTables& tables, const GameResources& resources,
                                const std::vector<ResourceId>& ids);

}  // namespace loam::loot_json
