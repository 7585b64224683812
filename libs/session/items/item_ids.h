#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/dye.h"

// Classes of item and block ids decided by their text alone. Ids are compared byte for byte in their
// full "voxelmoor:" form; the tables are sorted and searched by bisection.
namespace loam {

// A block's mining code and its two parameters (0 unless the code uses them).
struct BlockMiningClass {
  std::uint8_t code = 0;
  std::uint8_t first = 0;
  std::uint8_t second = 0;

  friend bool operator==(const BlockMiningClass&, const BlockMiningClass&) = default;
};

namespace item_ids {

inline constexpr std::string_view kNamespacePrefix = "voxelmoor:";

// Ids are short, and these lookups run for every stack that is checked: comparing bytes in place is
// cheaper than a library call per comparison. Ids share their namespace and differ near the end, so
// equality compares from the back.
constexpr bool same_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) return false;
  }
  return true;
}
constexpr bool text_starts_with(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && same_text(text.substr(0, prefix.size()), prefix);
}
constexpr bool text_ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && same_text(text.substr(text.size() - suffix.size()), suffix);
}
// UTF-16 units against ASCII text, length first, then from the back as `same_text`.
constexpr bool units_eq(std::u16string_view units, std::string_view ascii) {
  if (units.size() != ascii.size()) return false;
  for (std::size_t i = ascii.size(); i-- > 0;) {
    if (units[i] != static_cast<unsigned char>(ascii[i])) return false;
  }
  return true;
}
// Byte order, as `std::string_view` compares.
struct TextLess {
  constexpr bool operator()(std::string_view a, std::string_view b) const {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
      if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    }
    return a.size() < b.size();
  }
};

inline constexpr std::size_t kDyeColorCount = dye::kDyeColourCount;
inline constexpr const auto& kDyeColors = dye::kDyeColours;

inline constexpr std::uint8_t kStairsCode = 25;
inline constexpr std::uint8_t kSlabCode = 26;

// One stairs block: the material before "_stairs", its hardness in tenths and its tool requirement
// (0 none, axe effective; 1 any pickaxe; 2 a pickaxe better than wooden and golden; 3 wool, shears).
struct StairsEntry {
  std::string_view material;
  std::uint8_t hardness_tenths;
  std::uint8_t requirement;
};

inline constexpr std::size_t kStairsCount = 97;
inline constexpr std::array<StairsEntry, kStairsCount> kStairs = {{
    {"acacia", 20, 0},
    {"andesite", 15, 1},
    {"bamboo", 20, 0},
    {"bamboo_mosaic", 20, 0},
    {"birch", 20, 0},
    {"black_concrete", 18, 1},
    {"black_wool", 8, 3},
    {"blackstone", 15, 1},
    {"blue_concrete", 18, 1},
    {"blue_wool", 8, 3},
    {"brick", 20, 1},
    {"brown_concrete", 18, 1},
    {"brown_wool", 8, 3},
    {"cherry", 20, 0},
    {"cinnabar", 15, 1},
    {"cinnabar_brick", 15, 1},
    {"cobbled_deepslate", 35, 1},
    {"cobblestone", 20, 1},
    {"crimson", 20, 0},
    {"cut_copper", 30, 2},
    {"cyan_concrete", 18, 1},
    {"cyan_wool", 8, 3},
    {"dark_oak", 20, 0},
    {"dark_prismarine", 15, 1},
    {"deepslate_brick", 35, 1},
    {"deepslate_tile", 35, 1},
    {"diorite", 15, 1},
    {"end_stone_brick", 30, 1},
    {"exposed_cut_copper", 30, 2},
    {"granite", 15, 1},
    {"gray_concrete", 18, 1},
    {"gray_wool", 8, 3},
    {"green_concrete", 18, 1},
    {"green_wool", 8, 3},
    {"jungle", 20, 0},
    {"light_blue_concrete", 18, 1},
    {"light_blue_wool", 8, 3},
    {"light_gray_concrete", 18, 1},
    {"light_gray_wool", 8, 3},
    {"lime_concrete", 18, 1},
    {"lime_wool", 8, 3},
    {"magenta_concrete", 18, 1},
    {"magenta_wool", 8, 3},
    {"mangrove", 20, 0},
    {"mossy_cobblestone", 20, 1},
    {"mossy_stone_brick", 15, 1},
    {"mud_brick", 15, 1},
    {"nether_brick", 20, 1},
    {"oak", 20, 0},
    {"orange_concrete", 18, 1},
    {"orange_wool", 8, 3},
    {"oxidized_cut_copper", 30, 2},
    {"pale_oak", 20, 0},
    {"pink_concrete", 18, 1},
    {"pink_wool", 8, 3},
    {"polished_andesite", 15, 1},
    {"polished_blackstone", 20, 1},
    {"polished_blackstone_brick", 15, 1},
    {"polished_cinnabar", 15, 1},
    {"polished_deepslate", 35, 1},
    {"polished_diorite", 15, 1},
    {"polished_granite", 15, 1},
    {"polished_sulfur", 15, 1},
    {"polished_tuff", 15, 1},
    {"poplar", 20, 0},
    {"prismarine", 15, 1},
    {"prismarine_brick", 15, 1},
    {"purple_concrete", 18, 1},
    {"purple_wool", 8, 3},
    {"purpur", 15, 1},
    {"quartz", 8, 1},
    {"red_concrete", 18, 1},
    {"red_nether_brick", 20, 1},
    {"red_sandstone", 8, 1},
    {"red_wool", 8, 3},
    {"resin_brick", 15, 1},
    {"sandstone", 8, 1},
    {"smooth_quartz", 20, 1},
    {"smooth_red_sandstone", 20, 1},
    {"smooth_sandstone", 20, 1},
    {"spruce", 20, 0},
    {"stone", 15, 1},
    {"stone_brick", 15, 1},
    {"sulfur", 15, 1},
    {"sulfur_brick", 15, 1},
    {"tuff", 15, 1},
    {"tuff_brick", 15, 1},
    {"warped", 20, 0},
    {"waxed_cut_copper", 30, 2},
    {"waxed_exposed_cut_copper", 30, 2},
    {"waxed_oxidized_cut_copper", 30, 2},
    {"waxed_weathered_cut_copper", 30, 2},
    {"weathered_cut_copper", 30, 2},
    {"white_concrete", 18, 1},
    {"white_wool", 8, 3},
    {"yellow_concrete", 18, 1},
    {"yellow_wool", 8, 3},
}};

// The path after "voxelmoor:", or none without that prefix.
constexpr std::optional<std::string_view> path_of(std::string_view id) {
  if (!text_starts_with(id, kNamespacePrefix)) return std::nullopt;
  return id.substr(kNamespacePrefix.size());
}
bool is_dye_color(std::string_view name);

bool is_banner_id(std::string_view id);
bool is_spear_id(std::string_view id);
bool is_tool_id(std::string_view id);

// True for exactly the 97 stairs ids.
bool stairs_kind(std::string_view id);
// The slab rule: a fixed set of materials is (26, 20, 1); any other "voxelmoor:<m>_slab" takes the
// parameters of "voxelmoor:<m>_stairs" with the slab code, and has no class when that is no stairs.
std::optional<BlockMiningClass> slab_kind(std::string_view id);
// loot
// The materials whose slabs take the fixed class rather than their stairs'.
std::span<const std::string_view> fixed_slab_materials();

}  // namespace item_ids

namespace tools {

// The stairs class (code 25 with the table's parameters) of a stairs id.
std::optional<BlockMiningClass> stairs_block_class(std::string_view id);

}  // namespace tools

}  // namespace loam
