#pragma once

#include <vector>

#include "session/residency/chunk_slots.h"
#include "session/residency/residency.h"

namespace loam {

struct LoadedGame;

namespace chunk_deliveries {

// The step of the residency update that takes the waiting deliveries in: each is committed against its
// read ticket, then installed as a new chunk or as side documents when the windows accept it; what
// went wrong becomes a diagnostic once the world handle is released.
void take_deliveries(LoadedGame& game, ResidencyFlags& flags);

}  // namespace chunk_deliveries
}  // namespace loam
