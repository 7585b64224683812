#pragma once

// The world spawn search over the saved game's world: the candidate walk and the vertical
// adjustment read the resident and parked chunks, the collision shapes and the saved entities, and
// keep their state in the game.

#include <array>
#include <concepts>
#include <cstdint>
#include <optional>

#include "core/position.h"
#include "session/blocks/changes/block_reads.h"
#include "session/entities/entity_obstruction.h"
#include "session/entities/world_spawn.h"
#include "session/game/state/frame_driver.h"
#include "session/game/state/setup_state.h"
#include "session/residency/residency_state.h"
#include "session/residency/spawn_heightmaps.h"
#include "world/block_state.h"
#include "world/loaded.h"

namespace loam {

struct LoadedGame;

// What the spawn search reads: the blocks, the resident and parked chunks and the heightmap
// behaviour of each state. The residency is writable only because the saved entities' collision
// verdicts are kept there as the search computes them.
struct SpawnSearchReads {
  BlockReads reads;
  ResidencyState& residency;
  const HeightmapState& heightmap;

  SpawnSearchReads(const BlockReads& reads, ResidencyState& residency, const HeightmapState& heightmap)
      : reads(reads), residency(residency), heightmap(heightmap) {}
  // From whatever holds these sub-states under these names, as `BlockReads` is built.
  template <class Holder>
  requires requires(Holder& h) {
    { h.residency } -> std::convertible_to<ResidencyState&>;
    { h.heightmap } -> std::convertible_to<const HeightmapState&>;
  }
  explicit SpawnSearchReads(Holder& holder)
      : SpawnSearchReads(BlockReads(holder), holder.residency, holder.heightmap) {}
};

// At most `budget` steps; the found block position, or none while pending.
SpawnResult<std::optional<IVec3>> spawn_search_step(SpawnSearch& search, const SpawnSearchReads& spawn,
                                                    std::int32_t budget);
// The search of the world spawn with the game's cache; see the cache forms for when it resumes.
SpawnResult<SpawnPosition> world_spawn_position(LoadedGame& game);
// The standing position of the column, or none when the column offers none.
SpawnResult<std::optional<IVec3>> spawn_column_position(const SpawnSearchReads& spawn, std::int32_t x, std::int32_t z);
SpawnResult<SpawnColumnHeights> spawn_column_heights(const GameWorld& world, const ResidencyState& residency,
                                                     std::int32_t x, std::int32_t z);
SpawnResult<bool> spawn_position_free(const SpawnSearchReads& spawn, const IVec3& position);
// `box`: min x, y, z then max x, y, z, world coordinates.
SpawnResult<bool> spawn_blocks_free(const SpawnSearchReads& spawn, const std::array<double, 6>& box);
SpawnResult<BlockStateId> spawn_block_state_at(const BlockReads& reads, const ResidencyState& residency,
                                               const IVec3& position);
SpawnResult<bool> spawn_top_face_full(const BlockReads& reads, const ResidencyState& residency, const IVec3& position);
// The loaded chunk of block column (x, z), resident or parked, and complete.
SpawnResult<const Chunk*> respawn_chunk_ready(const GameWorld& world, const ResidencyState& residency, std::int32_t x,
                                              std::int32_t z);
// The game time the border is read at: ticks run since the world was opened.
std::uint64_t spawn_game_time(const DriverState& driver);

Result<SpawnAnswer> set_initial_player_spawn(LoadedGame& game);

}  // namespace loam
