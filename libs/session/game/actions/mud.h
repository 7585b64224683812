/*
 * Declares the handler that turns a clicked block into mud.
 */
#pragma once

#include <cstdint>

#include "session/blocks/block_uses.h"
#include "session/items/slot_clicks.h"

namespace loam {

struct LoadedGame;

bool use_on_dirt(LoadedGame& game, ItemSlotKind kind, std::uint8_t index, const RayHit& hit);

}  // namespace loam
