#pragma once

#include "session/blocks/block_uses.h"

namespace loam {

struct LoadedGame;

namespace chest_placement {

// A link of the place chain: a chest, joined to a matching single chest beside it, with an empty
// record of its own. Positions are relative to the world origin.
PlaceAnswer place_chest(LoadedGame& game, PlaceAnswer previous, const RayHit& hit);

}  // namespace chest_placement
}  // namespace loam
