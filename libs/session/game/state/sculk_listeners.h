#pragma once

#include "core/position.h"

namespace loam {

struct LoadedGame;

// The sculk sensors of a chunk go to the listener index (the construction's last step, and each
// chunk that becomes resident).
void index_sculk_listeners(LoadedGame& game, ChunkPos pos);

}  // namespace loam
