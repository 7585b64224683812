#pragma once

#include "core/position.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/growth/farmland_reads.h"
#include "session/blocks/growth/frosted_ice.h"
#include "session/blocks/growth/rain.h"
#include "session/blocks/redstone/redstone_signal.h"
#include "session/game/state/setup_state.h"
#include "session/items/raycast.h"
#include "session/residency/game_world.h"

namespace loam {

struct LoadedGame;

// The contexts the game hands its block rules, each built from the game's own sub-states.
IceReads ice_reads(const LoadedGame& game);
// The saved world as the view ray sees it: outline shapes and fluids by state.
SavedBlockView saved_block_view(const BlockReads& reads);
// The saved game's rain query at `base` (world coordinates) under `weather`: the world's heightmaps
// and chunks, the precipitation set up at opening, and whether the dimension has a sky.
RainQuery rain_query(const GameWorld& world, const SetupState& setup, bool has_skylight, const IVec3& base,
                     Rain weather);
// The blocks and the rain query under the restored weather; each block sets the query's base.
FarmlandReads farmland_reads(const LoadedGame& game);

}  // namespace loam
