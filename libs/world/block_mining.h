#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// The mining class of a block by its name: the code that stands in for its hardness and the tool it
// wants, with the stairs and slab tables it is partly built from. The block traits keep each state's
// class, so rules that hold an id read it there; these lookups serve callers that hold a name.
namespace loam {

// A block's mining code and its two parameters (0 unless the code uses them).
struct BlockMiningClass {
  std::uint8_t code = 0;
  std::uint8_t first = 0;
  std::uint8_t second = 0;

  friend bool operator==(const BlockMiningClass&, const BlockMiningClass&) = default;
};

namespace block_mining {

inline constexpr std::uint8_t kStairsCode = 25;
inline constexpr std::uint8_t kSlabCode = 26;

// What breaking a stairs or slab block asks of the tool, kept as the second byte of its mining class:
// no tool, with an axe effective; any pickaxe; a pickaxe better than wooden and golden; none for wool,
// which shears cut.
enum class StairsTool : std::uint8_t { Axe = 0, AnyPickaxe = 1, StrongPickaxe = 2, Shears = 3 };

// One stairs block: the material before "_stairs", its hardness in tenths and its tool requirement.
struct StairsEntry {
  std::string_view material;
  std::uint8_t hardness_tenths;
  StairsTool requirement;

  // The mining class of the stairs (or of the slab of the same material) under `code`.
  constexpr BlockMiningClass mining_class(std::uint8_t code) const {
    return BlockMiningClass{code, hardness_tenths, static_cast<std::uint8_t>(requirement)};
  }
};

inline constexpr std::size_t kStairsCount = 97;
inline constexpr std::array<StairsEntry, kStairsCount> kStairs = {{
    {"acacia", 20, StairsTool::Axe},
    {"andesite", 15, StairsTool::AnyPickaxe},
    {"bamboo", 20, StairsTool::Axe},
    {"bamboo_mosaic", 20, StairsTool::Axe},
    {"birch", 20, StairsTool::Axe},
    {"black_concrete", 18, StairsTool::AnyPickaxe},
    {"black_wool", 8, StairsTool::Shears},
    {"blackstone", 15, StairsTool::AnyPickaxe},
    {"blue_concrete", 18, StairsTool::AnyPickaxe},
    {"blue_wool", 8, StairsTool::Shears},
    {"brick", 20, StairsTool::AnyPickaxe},
    {"brown_concrete", 18, StairsTool::AnyPickaxe},
    {"brown_wool", 8, StairsTool::Shears},
    {"cherry", 20, StairsTool::Axe},
    {"cinnabar", 15, StairsTool::AnyPickaxe},
    {"cinnabar_brick", 15, StairsTool::AnyPickaxe},
    {"cobbled_deepslate", 35, StairsTool::AnyPickaxe},
    {"cobblestone", 20, StairsTool::AnyPickaxe},
    {"crimson", 20, StairsTool::Axe},
    {"cut_copper", 30, StairsTool::StrongPickaxe},
    {"cyan_concrete", 18, StairsTool::AnyPickaxe},
    {"cyan_wool", 8, StairsTool::Shears},
    {"dark_oak", 20, StairsTool::Axe},
    {"dark_prismarine", 15, StairsTool::AnyPickaxe},
    {"deepslate_brick", 35, StairsTool::AnyPickaxe},
    {"deepslate_tile", 35, StairsTool::AnyPickaxe},
    {"diorite", 15, StairsTool::AnyPickaxe},
    {"end_stone_brick", 30, StairsTool::AnyPickaxe},
    {"exposed_cut_copper", 30, StairsTool::StrongPickaxe},
    {"granite", 15, StairsTool::AnyPickaxe},
    {"gray_concrete", 18, StairsTool::AnyPickaxe},
    {"gray_wool", 8, StairsTool::Shears},
    {"green_concrete", 18, StairsTool::AnyPickaxe},
    {"green_wool", 8, StairsTool::Shears},
    {"jungle", 20, StairsTool::Axe},
    {"light_blue_concrete", 18, StairsTool::AnyPickaxe},
    {"light_blue_wool", 8, StairsTool::Shears},
    {"light_gray_concrete", 18, StairsTool::AnyPickaxe},
    {"light_gray_wool", 8, StairsTool::Shears},
    {"lime_concrete", 18, StairsTool::AnyPickaxe},
    {"lime_wool", 8, StairsTool::Shears},
    {"magenta_concrete", 18, StairsTool::AnyPickaxe},
    {"magenta_wool", 8, StairsTool::Shears},
    {"mangrove", 20, StairsTool::Axe},
    {"mossy_cobblestone", 20, StairsTool::AnyPickaxe},
    {"mossy_stone_brick", 15, StairsTool::AnyPickaxe},
    {"mud_brick", 15, StairsTool::AnyPickaxe},
    {"nether_brick", 20, StairsTool::AnyPickaxe},
    {"oak", 20, StairsTool::Axe},
    {"orange_concrete", 18, StairsTool::AnyPickaxe},
    {"orange_wool", 8, StairsTool::Shears},
    {"oxidized_cut_copper", 30, StairsTool::StrongPickaxe},
    {"pale_oak", 20, StairsTool::Axe},
    {"pink_concrete", 18, StairsTool::AnyPickaxe},
    {"pink_wool", 8, StairsTool::Shears},
    {"polished_andesite", 15, StairsTool::AnyPickaxe},
    {"polished_blackstone", 20, StairsTool::AnyPickaxe},
    {"polished_blackstone_brick", 15, StairsTool::AnyPickaxe},
    {"polished_cinnabar", 15, StairsTool::AnyPickaxe},
    {"polished_deepslate", 35, StairsTool::AnyPickaxe},
    {"polished_diorite", 15, StairsTool::AnyPickaxe},
    {"polished_granite", 15, StairsTool::AnyPickaxe},
    {"polished_sulfur", 15, StairsTool::AnyPickaxe},
    {"polished_tuff", 15, StairsTool::AnyPickaxe},
    {"poplar", 20, StairsTool::Axe},
    {"prismarine", 15, StairsTool::AnyPickaxe},
    {"prismarine_brick", 15, StairsTool::AnyPickaxe},
    {"purple_concrete", 18, StairsTool::AnyPickaxe},
    {"purple_wool", 8, StairsTool::Shears},
    {"purpur", 15, StairsTool::AnyPickaxe},
    {"quartz", 8, StairsTool::AnyPickaxe},
    {"red_concrete", 18, StairsTool::AnyPickaxe},
    {"red_nether_brick", 20, StairsTool::AnyPickaxe},
    {"red_sandstone", 8, StairsTool::AnyPickaxe},
    {"red_wool", 8, StairsTool::Shears},
    {"resin_brick", 15, StairsTool::AnyPickaxe},
    {"sandstone", 8, StairsTool::AnyPickaxe},
    {"smooth_quartz", 20, StairsTool::AnyPickaxe},
    {"smooth_red_sandstone", 20, StairsTool::AnyPickaxe},
    {"smooth_sandstone", 20, StairsTool::AnyPickaxe},
    {"spruce", 20, StairsTool::Axe},
    {"stone", 15, StairsTool::AnyPickaxe},
    {"stone_brick", 15, StairsTool::AnyPickaxe},
    {"sulfur", 15, StairsTool::AnyPickaxe},
    {"sulfur_brick", 15, StairsTool::AnyPickaxe},
    {"tuff", 15, StairsTool::AnyPickaxe},
    {"tuff_brick", 15, StairsTool::AnyPickaxe},
    {"warped", 20, StairsTool::Axe},
    {"waxed_cut_copper", 30, StairsTool::StrongPickaxe},
    {"waxed_exposed_cut_copper", 30, StairsTool::StrongPickaxe},
    {"waxed_oxidized_cut_copper", 30, StairsTool::StrongPickaxe},
    {"waxed_weathered_cut_copper", 30, StairsTool::StrongPickaxe},
    {"weathered_cut_copper", 30, StairsTool::StrongPickaxe},
    {"white_concrete", 18, StairsTool::AnyPickaxe},
    {"white_wool", 8, StairsTool::Shears},
    {"yellow_concrete", 18, StairsTool::AnyPickaxe},
    {"yellow_wool", 8, StairsTool::Shears},
}};

// None for a block the class rules do not know. Ids are compared byte for byte in their full
// "voxelmoor:" form; buttons are known without their namespace too.
std::optional<BlockMiningClass> block_mining_class(std::string_view id);
// The class the rules list by name for a plain "voxelmoor:" block; none for every other name, even
// one that has a class by its family.
std::optional<BlockMiningClass> listed_class(std::string_view id);
std::span<const std::string_view> listed_names();

// The stairs class (code 25 with the table's parameters) of a stairs id.
std::optional<BlockMiningClass> stairs_block_class(std::string_view id);
// True for exactly the 97 stairs ids.
bool stairs_kind(std::string_view id);
// The slab rule: a fixed set of materials is (26, 20, 1); any other "voxelmoor:<m>_slab" takes the
// parameters of "voxelmoor:<m>_stairs" with the slab code, and has no class when that is no stairs.
std::optional<BlockMiningClass> slab_kind(std::string_view id);
// The materials whose slabs take the fixed class rather than their stairs'.
std::span<const std::string_view> fixed_slab_materials();

}  // namespace block_mining
}  // namespace loam
