/*
 * Resolves button names to their table identifiers and derives the stone or wooden kind and the
 * click sound from an identifier. The lookup accepts a bare name, while the kind and sound
 * functions compare full namespaced text, so a bare name should be resolved first.
 */
#include "world/button_table.h"

namespace loam::button_table {

namespace {
constexpr std::string_view kNamespace = "voxelmoor:";
constexpr std::string_view kSuffix = "_button";
}  // namespace

std::optional<std::string_view> button_block_id(std::string_view text) {
  if (text.size() < kSuffix.size() || !text.ends_with(kSuffix)) return std::nullopt;
  for (std::string_view id : kButtonIds) {
    // Both "voxelmoor:oak_button" and "oak_button" match. The view returned points into the static
    // table, so it outlives the caller's text.
    if (text == id || text == id.substr(kNamespace.size())) return id;
  }
  return std::nullopt;
}

std::uint8_t button_kind(std::string_view id) {
  return id == "voxelmoor:stone_button" || id == "voxelmoor:polished_blackstone_button" ? 0 : 1;
}

std::string_view button_click_sounds(std::string_view id, bool pressed) {
  // The kind test comes first, which gives polished blackstone the stone sound.
  if (button_kind(id) == 0) return pressed ? "block.stone_button.click_on" : "block.stone_button.click_off";
  if (id == "voxelmoor:bamboo_button") {
    return pressed ? "block.bamboo_wood_button.click_on" : "block.bamboo_wood_button.click_off";
  }
  if (id == "voxelmoor:cherry_button") {
    return pressed ? "block.cherry_wood_button.click_on" : "block.cherry_wood_button.click_off";
  }
  if (id == "voxelmoor:crimson_button" || id == "voxelmoor:warped_button") {
    return pressed ? "block.nether_wood_button.click_on" : "block.nether_wood_button.click_off";
  }
  return pressed ? "block.wooden_button.click_on" : "block.wooden_button.click_off";
}

}  // namespace loam::button_table
