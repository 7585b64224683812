#pragma once

#include "session/blocks/block_uses.h"

namespace loam {

struct LoadedGame;

// Links of the place chain for slabs (merging into a double slab) and stairs.
namespace slabs_stairs {

PlaceAnswer place_slab(LoadedGame& game, PlaceAnswer previous, const RayHit& hit);
PlaceAnswer place_stairs(LoadedGame& game, PlaceAnswer previous, const RayHit& hit);

}  // namespace slabs_stairs
}  // namespace loam
