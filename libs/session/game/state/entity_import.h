#pragma once

#include <vector>

#include "core/shared.h"
#include "session/entities/item_store.h"

namespace loam {

struct LoadedGame;

namespace entity_import {

// Brings the saved dropped items, experience orbs and falling blocks of the resident chunks into play,
// each chunk and kind once; what cannot be imported becomes a diagnostic.
void import_saved_entities(LoadedGame& game);

// The falling blocks inside resident chunks, for the client.
Shared<std::vector<FallingBlockView>> falling_block_views(const LoadedGame& game);

}  // namespace entity_import
}  // namespace loam
