#pragma once

#include <optional>

#include "core/position.h"

namespace loam {

struct LoadedGame;

namespace landing {

// The block the player stands on (origin-relative): 0.2 below the feet in the column of the
// supporting block, or the fence, wall or gate below when that cell is empty.
std::optional<IVec3> on_block_pos(const LoadedGame& game);

// The fall distance, the block underfoot and what landing on it does.
void run(LoadedGame& game);

}  // namespace landing
}  // namespace loam
