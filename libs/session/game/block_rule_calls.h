#pragma once

#include <cstdint>

#include "core/position.h"
#include "session/blocks/frosted_ice.h"
#include "session/blocks/redstone_signal.h"
#include "session/blocks/state_caches.h"

namespace loam {

struct LoadedGame;

// The contexts the game hands its block rules, each built from the game's own sub-states.
IceReads ice_reads(const LoadedGame& game);
SignalReads signal_reads(const LoadedGame& game);
// The saved game's rain query at `base` (world coordinates) under `weather` (0 dry, 1 raining, 2 unknown).
RainQuery rain_query(const LoadedGame& game, const IVec3& base, std::uint8_t weather);

}  // namespace loam
