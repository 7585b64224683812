#pragma once

#include <string>
#include <vector>

#include "core/position.h"

namespace loam {

struct GameWorld;
struct SculkIndex;

// The sculk sensors of a chunk go to the listener index (the construction's last step, and each
// chunk that becomes resident).
// Unreadable sensors are reported to `diagnostics` and left out.
void index_sculk_listeners(const GameWorld& world, SculkIndex& sculk, std::vector<std::string>& diagnostics,
                           ChunkPos pos);

}  // namespace loam
