#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace loam::ore {

// Ore kinds are stored as a byte (for example in the demo world's block kinds); the order is fixed.
inline constexpr std::size_t kOreCount = 18;

inline constexpr std::array<std::string_view, kOreCount> kOreIds = {
    "voxelmoor:coal_ore",        "voxelmoor:deepslate_coal_ore",
    "voxelmoor:iron_ore",        "voxelmoor:deepslate_iron_ore",
    "voxelmoor:copper_ore",      "voxelmoor:deepslate_copper_ore",
    "voxelmoor:gold_ore",        "voxelmoor:deepslate_gold_ore",
    "voxelmoor:diamond_ore",     "voxelmoor:deepslate_diamond_ore",
    "voxelmoor:emerald_ore",     "voxelmoor:deepslate_emerald_ore",
    "voxelmoor:lapis_ore",       "voxelmoor:deepslate_lapis_ore",
    "voxelmoor:redstone_ore",    "voxelmoor:deepslate_redstone_ore",
    "voxelmoor:nether_gold_ore", "voxelmoor:nether_quartz_ore",
};

// The ore whose identifier is exactly `id` (namespace included).
std::optional<std::uint8_t> ore_kind_from_id(std::string_view id);

// "coal_ore.png" and so on: the identifier without its namespace plus ".png". A kind past the table
// is an internal fault and stops the program.
std::string ore_texture_file_name(std::uint8_t kind);

// The same file name under the name the texture loaders use.
inline std::string ore_block_id(std::uint8_t kind) { return ore_texture_file_name(kind); }

}  // namespace loam::ore
