#pragma once

#include <cstdint>
#include <optional>

#include "core/position.h"
#include "session/blocks/lava_mixing.h"
#include "session/game/state/frame_driver.h"
#include "session/items/event_queues.h"
#include "world/block_state.h"

namespace loam {

struct LoadedGame;

class BlockChangeHooks;

namespace lava_mixing {

// The interned block a mixing result stands for; interning goes through the hooks, since a new state
// extends the game's per-state tables.
BlockStateId mixing_result_state(BlockChangeHooks& hooks, std::uint8_t result);

// Replaces lava touched by water (or on soul soil beside blue ice); true when it was replaced.
bool mix_lava_and_water(LoadedGame& game, const IVec3& relative);
// Queues the extinguish sound at `absolute`; the record dropped to make room comes back.
std::optional<LavaExtinguishEvent> push_lava_extinguish(const DriverState& driver, EventQueues& queues,
                                                        const IVec3& absolute);

}  // namespace lava_mixing
}  // namespace loam
