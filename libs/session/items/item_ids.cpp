#include "session/items/item_ids.h"

#include <algorithm>
#include <span>

namespace loam::item_ids {

namespace {

constexpr std::string_view kStairsSuffix = "_stairs";
constexpr std::string_view kSlabSuffix = "_slab";

static_assert(std::ranges::is_sorted(kStairs, {}, &StairsEntry::material));

constexpr std::size_t kFixedSlabCount = 12;
constexpr std::array<std::string_view, kFixedSlabCount> kFixedSlabMaterials = {
    "blackstone",
    "cut_red_sandstone",
    "cut_sandstone",
    "petrified_oak",
    "polished_blackstone_brick",
    "purpur",
    "quartz",
    "red_sandstone",
    "sandstone",
    "smooth_stone",
    "stone",
    "stone_brick",
};
static_assert(std::ranges::is_sorted(kFixedSlabMaterials));
constexpr BlockMiningClass kFixedSlabClass{kSlabCode, 20, static_cast<std::uint8_t>(StairsTool::AnyPickaxe)};

constexpr std::array<std::string_view, 7> kWeaponMaterials = {"wooden", "stone",   "copper",   "iron",
                                                              "golden", "diamond", "netherite"};
constexpr std::array<std::string_view, 5> kToolKinds = {"axe", "hoe", "sword", "shovel", "pickaxe"};

bool contains(std::span<const std::string_view> names, std::string_view name) {
  return std::ranges::any_of(names, [&](std::string_view n) { return same_text(n, name); });
}

const StairsEntry* stairs_of_material(std::string_view material) {
  const auto it = std::ranges::lower_bound(kStairs, material, TextLess{}, &StairsEntry::material);
  return it != kStairs.end() && same_text(it->material, material) ? &*it : nullptr;
}

// The material of "voxelmoor:<material><suffix>".
std::optional<std::string_view> material_before(std::string_view id, std::string_view suffix) {
  const auto path = path_of(id);
  if (!path || !text_ends_with(*path, suffix)) return std::nullopt;
  return path->substr(0, path->size() - suffix.size());
}

}  // namespace

bool is_dye_color(std::string_view name) { return contains(kDyeColors, name); }

bool is_banner_id(std::string_view id) {
  const auto color = material_before(id, "_banner");
  return color && is_dye_color(*color);
}

bool is_spear_id(std::string_view id) {
  const auto material = material_before(id, "_spear");
  return material && contains(kWeaponMaterials, *material);
}

bool is_tool_id(std::string_view id) {
  const auto path = path_of(id);
  if (!path) return false;
  const auto underscore = path->find('_');
  if (underscore == std::string_view::npos) return false;
  return contains(kWeaponMaterials, path->substr(0, underscore)) && contains(kToolKinds, path->substr(underscore + 1));
}

bool stairs_kind(std::string_view id) { return tools::stairs_block_class(id).has_value(); }

std::span<const std::string_view> fixed_slab_materials() { return kFixedSlabMaterials; }

std::optional<BlockMiningClass> slab_kind(std::string_view id) {
  const auto material = material_before(id, kSlabSuffix);
  if (!material) return std::nullopt;
  if (std::ranges::binary_search(kFixedSlabMaterials, *material, TextLess{})) return kFixedSlabClass;
  const StairsEntry* stairs = stairs_of_material(*material);
  if (!stairs) return std::nullopt;
  return stairs->mining_class(kSlabCode);
}

}  // namespace loam::item_ids

namespace loam::tools {

std::optional<BlockMiningClass> stairs_block_class(std::string_view id) {
  const auto material = item_ids::material_before(id, item_ids::kStairsSuffix);
  if (!material) return std::nullopt;
  const auto* stairs = item_ids::stairs_of_material(*material);
  if (!stairs) return std::nullopt;
  return stairs->mining_class(item_ids::kStairsCode);
}

}  // namespace loam::tools
