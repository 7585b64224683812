/*
 * Classifies item ids as banners, spears or tools by cutting the path into a material or color and
 * a kind, then looking up the parts in short name lists. An id that path_of does not accept
 * belongs to none of these groups.
 */
#include "session/items/item_ids.h"

#include <algorithm>
#include <array>
#include <span>

namespace loam::item_ids {

namespace {

constexpr std::array<std::string_view, 7> kWeaponMaterials = {"wooden", "stone",   "copper",   "iron",
                                                              "golden", "diamond", "netherite"};
// Spears are absent on purpose of the split: is_tool_id answers false for them and is_spear_id
// handles them.
constexpr std::array<std::string_view, 5> kToolKinds = {"axe", "hoe", "sword", "shovel", "pickaxe"};

bool contains(std::span<const std::string_view> names, std::string_view name) {
  return std::ranges::any_of(names, [&](std::string_view n) { return same_text(n, name); });
}

// The material of "voxelmoor:<material><suffix>".
std::optional<std::string_view> material_before(std::string_view id, std::string_view suffix) {
  const auto path = path_of(id);
  if (!path || !text_ends_with(*path, suffix)) return std::nullopt;
  // For the path "red_banner" and the suffix "_banner" this leaves "red"; the caller still has to
  // check that name.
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
  // No material contains an underscore, so the first one ends the material, and all that follows
  // must be a tool kind.
  const auto underscore = path->find('_');
  if (underscore == std::string_view::npos) return false;
  return contains(kWeaponMaterials, path->substr(0, underscore)) && contains(kToolKinds, path->substr(underscore + 1));
}

}  // namespace loam::item_ids
