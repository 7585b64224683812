#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace loam::wood {

// Wood types are stored as a byte (for example in the demo world's block kinds); the order is fixed.
inline constexpr std::size_t kWoodTypeCount = 13;

// The wood names that prefix every wooden block ("<wood>_fence", "<wood>_door"), in wood-type order.
inline constexpr std::array<std::string_view, kWoodTypeCount> kWoodNames = {
    "oak",    "spruce",   "birch",  "jungle",  "acacia", "dark_oak", "mangrove",
    "cherry", "pale_oak", "bamboo", "crimson", "warped", "poplar",
};

inline constexpr std::array<std::string_view, kWoodTypeCount> kPlanksIds = {
    "voxelmoor:oak_planks",      "voxelmoor:spruce_planks",   "voxelmoor:birch_planks",    "voxelmoor:jungle_planks",
    "voxelmoor:acacia_planks",   "voxelmoor:dark_oak_planks", "voxelmoor:mangrove_planks", "voxelmoor:cherry_planks",
    "voxelmoor:pale_oak_planks", "voxelmoor:bamboo_planks",   "voxelmoor:crimson_planks",  "voxelmoor:warped_planks",
    "voxelmoor:poplar_planks",
};

// Per wood type, indexed by stripped * 2 + wood. Empty entries (bamboo has no wood form) match nothing.
inline constexpr std::array<std::array<std::string_view, 4>, kWoodTypeCount> kWoodBlockIds = {{
    {"voxelmoor:oak_log", "voxelmoor:oak_wood", "voxelmoor:stripped_oak_log", "voxelmoor:stripped_oak_wood"},
    {"voxelmoor:spruce_log", "voxelmoor:spruce_wood", "voxelmoor:stripped_spruce_log",
     "voxelmoor:stripped_spruce_wood"},
    {"voxelmoor:birch_log", "voxelmoor:birch_wood", "voxelmoor:stripped_birch_log", "voxelmoor:stripped_birch_wood"},
    {"voxelmoor:jungle_log", "voxelmoor:jungle_wood", "voxelmoor:stripped_jungle_log",
     "voxelmoor:stripped_jungle_wood"},
    {"voxelmoor:acacia_log", "voxelmoor:acacia_wood", "voxelmoor:stripped_acacia_log",
     "voxelmoor:stripped_acacia_wood"},
    {"voxelmoor:dark_oak_log", "voxelmoor:dark_oak_wood", "voxelmoor:stripped_dark_oak_log",
     "voxelmoor:stripped_dark_oak_wood"},
    {"voxelmoor:mangrove_log", "voxelmoor:mangrove_wood", "voxelmoor:stripped_mangrove_log",
     "voxelmoor:stripped_mangrove_wood"},
    {"voxelmoor:cherry_log", "voxelmoor:cherry_wood", "voxelmoor:stripped_cherry_log",
     "voxelmoor:stripped_cherry_wood"},
    {"voxelmoor:pale_oak_log", "voxelmoor:pale_oak_wood", "voxelmoor:stripped_pale_oak_log",
     "voxelmoor:stripped_pale_oak_wood"},
    {"voxelmoor:bamboo_block", "", "voxelmoor:stripped_bamboo_block", ""},
    {"voxelmoor:crimson_stem", "voxelmoor:crimson_hyphae", "voxelmoor:stripped_crimson_stem",
     "voxelmoor:stripped_crimson_hyphae"},
    {"voxelmoor:warped_stem", "voxelmoor:warped_hyphae", "voxelmoor:stripped_warped_stem",
     "voxelmoor:stripped_warped_hyphae"},
    {"voxelmoor:poplar_log", "voxelmoor:poplar_wood", "voxelmoor:stripped_poplar_log",
     "voxelmoor:stripped_poplar_wood"},
}};

// A log, wood, stem or hyphae block: the byte order is part of the interface.
struct WoodBlock {
  std::uint8_t stripped = 0;
  std::uint8_t wood = 0;
  std::uint8_t wood_type = 0;

  friend bool operator==(const WoodBlock&, const WoodBlock&) = default;
};

// The log, wood, stripped log and stripped wood of every wood type, in wood-type order, as full ids;
// bamboo has no wood forms, so it gives two names and the family fifty.
std::vector<std::string_view> family_variants();

// Exact, without a namespace.
bool is_wood_name(std::string_view text);

std::optional<std::uint8_t> wood_type_from_planks(std::string_view id);
// True when `name` is the wood part of a planks id ("oak" for "voxelmoor:oak_planks").
bool is_planks_wood_type(std::string_view name);
std::optional<WoodBlock> wood_block_from_name(std::string_view id);

}  // namespace loam::wood
