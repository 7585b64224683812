#pragma once

#include <cstdint>

#include "world/block_state.h"

namespace loam::redstone_lamp {

inline constexpr std::string_view kLampName = "voxelmoor:redstone_lamp";

// 1 lit, 0 unlit, 2 not a lamp (another block, or a lamp with other or more properties).
std::uint8_t redstone_lamp_lit_state(const BlockState& state);

}  // namespace loam::redstone_lamp
