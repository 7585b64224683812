#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace loam::button_table {

// The buttons, numbered as the block traits number them (`BlockTraits::button`).
inline constexpr std::size_t kButtonCount = 15;

inline constexpr std::array<std::string_view, kButtonCount> kButtonIds = {
    "voxelmoor:stone_button",    "voxelmoor:polished_blackstone_button",
    "voxelmoor:oak_button",      "voxelmoor:spruce_button",
    "voxelmoor:birch_button",    "voxelmoor:jungle_button",
    "voxelmoor:acacia_button",   "voxelmoor:dark_oak_button",
    "voxelmoor:pale_oak_button", "voxelmoor:mangrove_button",
    "voxelmoor:cherry_button",   "voxelmoor:bamboo_button",
    "voxelmoor:crimson_button",  "voxelmoor:warped_button",
    "voxelmoor:poplar_button",
};

// The canonical identifier of a button, given either whole or without its "voxelmoor:" namespace.
std::optional<std::string_view> button_block_id(std::string_view text);

// 0 for the stone buttons, 1 (wooden) for every other text.
std::uint8_t button_kind(std::string_view id);

// The click sound event of a button being pressed or released; unknown texts sound wooden.
std::string_view button_click_sounds(std::string_view id, bool pressed);

}  // namespace loam::button_table
