#pragma once

#include <cstdint>
#include <optional>

#include "core/position.h"
#include "session/items/event_queues.h"
#include "world/block_state.h"
#include "world/fluid_sim.h"

namespace loam {

// Where lava went out, stamped with the tick it belongs to; the client plays the extinguish sound at
// each position it takes from the game's ring.
using LavaExtinguishEvent = BlockEffect;

struct BlockReads;
class BlockChangeHooks;

namespace lava_mixing {

// What the fluid block at `relative` turns into where it meets its mixing partner; none when it is no
// fluid, cannot be read or meets nothing.
std::optional<MixingResult> mixing_result(const BlockReads& reads, const IVec3& relative);

// The interned block a mixing result stands for; interning goes through the hooks, since a new state
// extends the game's per-state tables.
BlockStateId mixing_result_state(BlockChangeHooks& hooks, MixingResult result);

}  // namespace lava_mixing

}  // namespace loam
