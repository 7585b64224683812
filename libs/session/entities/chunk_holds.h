#pragma once

#include "core/position.h"
#include "session/entities/falling_block.h"
#include "session/entities/items.h"
#include "session/entities/orbs.h"
#include "session/items/inventory_screens.h"
#include "session/residency/residency_state.h"

namespace loam {

// What keeps a chunk resident outside the player's window.

// Pinned by the residency or holding a chest the open screen shows.
bool chunk_pinned(const ResidencyState& residency, const InventoryScreen& screen, ChunkPos chunk);

// Whether the chunk holds entities the game tracks: an imported entity chunk that lists any, a dropped
// item, an experience orb or a falling block. A chunk whose entity slot is missing or still wanted
// tracks none.
bool chunk_has_tracked_entities(const ResidencyState& residency, const ItemStore& items, const OrbStore& orbs,
                                const FallingBlockStore& falling, ChunkPos chunk);

}  // namespace loam
