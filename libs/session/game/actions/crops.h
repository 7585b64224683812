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

}  // namespace loam
