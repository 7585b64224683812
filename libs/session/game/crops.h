#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/position.h"
#include "session/blocks/block_uses.h"

namespace loam {

struct LoadedGame;

// Planting and bone meal with the stack of a hand; true when the use was taken.
bool use_item_on_block(LoadedGame& game, std::uint8_t hand, std::uint8_t slot, const RayHit& hit);
// None while the soil, the neighbours or the tags cannot be read.
std::optional<float> crop_growth_speed(const LoadedGame& game, const IVec3& relative, std::string_view crop_name);

}  // namespace loam
