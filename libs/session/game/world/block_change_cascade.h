#pragma once

#include <cstdint>

#include "core/position.h"
#include "session/blocks/changes/block_reads.h"
#include "session/game/world/tick_probes.h"
#include "world/block_state.h"
#include "world/collision.h"

namespace loam {

struct LoadedGame;

// Runs the consequences of the queued changes (positions relative to the origin) in order, each of
// which may queue more; a call made while they run returns at once and leaves the rest to the running
// one.
void drain_block_changes(LoadedGame& game);

// The crop rule at `position` with the light read there; undecided where soil or light cannot be read.
OptionalBool crop_can_survive(const BlockReads& reads, const TickProbeReads& probes, const IVec3& position);

}  // namespace loam
