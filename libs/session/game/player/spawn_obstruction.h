#pragma once

// The saved entities' verdicts with the saved game's own records: whether an entity the game does not
// simulate may stand where the spawn search would put the player, or where a replace-disk effect would
// put a block.

#include <cstdint>

#include "core/error.h"
#include "core/position.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/movement/location_effects.h"
#include "session/entities/entity_obstruction.h"
#include "session/entities/falling_block.h"
#include "session/entities/player_state.h"
#include "session/residency/residency_state.h"
#include "session/residency/world_tables.h"

namespace loam {

// Whether no saved entity of the chunks round column (x, z) may stand in the player's way; computes
// (and keeps) the collision verdict of each chunk on first use.
SpawnResult<void> spawn_entities_clear(const WorldTables& installed, ResidencyState& residency, std::int32_t x,
                                       std::int32_t z);

namespace replace_disk {

// What the placement check reads: the blocks, the player's box, the falling blocks and the parked
// chunks' saved entities, whose verdicts it keeps per chunk.
struct DiskContext {
  BlockReads reads;
  const PlayerState& player;
  const FallingBlockStore& falling;
  const ResidencyState& residency;
  DiskVerdicts& verdicts;
};

// Whether the block at `position` (world coordinates) may be placed: not inside the player, not
// where a simulated entity is, and no saved entity nearby that may stand there.
Result<bool> placement_clear_of_entities(DiskContext& disk, const IVec3& position);

}  // namespace replace_disk
}  // namespace loam
