#pragma once

#include <cstdint>

#include "world/block_state.h"

namespace loam {

class BlockChangeHooks;

namespace lava_mixing {

// The interned block a mixing result stands for; interning goes through the hooks, since a new state
// extends the game's per-state tables.
BlockStateId mixing_result_state(BlockChangeHooks& hooks, std::uint8_t result);

}  // namespace lava_mixing
}  // namespace loam
