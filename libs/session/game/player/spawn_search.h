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
#include "session/entities/player_state.h"
#include "session/entities/world_spawn.h"
#include "session/game/state/frame_driver.h"
#include "session/game/state/setup_state.h"
#include "session/residency/residency_state.h"
#include "session/residency/spawn_heightmaps.h"
#include "world/block_state.h"
#include "world/loaded.h"

namespace loam {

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

// What deciding a respawn reads: the blocks with the resident and parked chunks, the world and saved
// respawn with the rules and sky they are checked by, the search's and the availability's state, the
// player's death and respawn records and the driver's clock.
struct RespawnReads {
  BlockReads reads;
  const ResidencyState& residency;
  const SetupState& setup;
  const RestoreSlots& restores;
  const SpawnRespawnState& spawn_respawn;
  const SurvivalState& survival;
  const DriverState& driver;

  RespawnReads(const BlockReads& reads, const ResidencyState& residency, const SetupState& setup,
               const RestoreSlots& restores, const SpawnRespawnState& spawn_respawn, const SurvivalState& survival,
               const DriverState& driver)
      : reads(reads),
        residency(residency),
        setup(setup),
        restores(restores),
        spawn_respawn(spawn_respawn),
        survival(survival),
        driver(driver) {}
  // From whatever holds these sub-states under these names, as `BlockReads` is built.
  template <class Holder>
  requires requires(const Holder& h) {
    { h.residency } -> std::convertible_to<const ResidencyState&>;
    { h.setup } -> std::convertible_to<const SetupState&>;
    { h.restores } -> std::convertible_to<const RestoreSlots&>;
    { h.spawn_respawn } -> std::convertible_to<const SpawnRespawnState&>;
    { h.survival } -> std::convertible_to<const SurvivalState&>;
    { h.driver } -> std::convertible_to<const DriverState&>;
  }
  explicit RespawnReads(const Holder& holder)
      : RespawnReads(BlockReads(holder), holder.residency, holder.setup, holder.restores, holder.spawn_respawn,
                     holder.survival, holder.driver) {}
};

// What the world spawn search and the respawn availability update change: the search's and the
// availability's state, the set-up's reset count and stale mark, and the player's respawn records,
// beside what the search reads.
struct RespawnRecords {
  SpawnSearchReads search;
  SetupState& setup;
  const RestoreSlots& restores;
  SpawnRespawnState& spawn_respawn;
  SurvivalState& survival;
  const DriverState& driver;

  // From whatever holds these sub-states under these names, as `BlockReads` is built.
  template <class Holder>
  requires requires(Holder& h) {
    { h.setup } -> std::convertible_to<SetupState&>;
    { h.restores } -> std::convertible_to<const RestoreSlots&>;
    { h.spawn_respawn } -> std::convertible_to<SpawnRespawnState&>;
    { h.survival } -> std::convertible_to<SurvivalState&>;
    { h.driver } -> std::convertible_to<const DriverState&>;
  }
  explicit RespawnRecords(Holder& holder)
      : search(holder),
        setup(holder.setup),
        restores(holder.restores),
        spawn_respawn(holder.spawn_respawn),
        survival(holder.survival),
        driver(holder.driver) {}

  RespawnReads reads() const {
    return RespawnReads(search.reads, search.residency, setup, restores, spawn_respawn, survival, driver);
  }
};

// At most `budget` steps; the found block position, or none while pending.
SpawnResult<std::optional<IVec3>> spawn_search_step(SpawnSearch& search, const SpawnSearchReads& spawn,
                                                    std::int32_t budget);
// The search of the world spawn with the game's cache; see the cache forms for when it resumes.
SpawnResult<SpawnPosition> world_spawn_position(const RespawnRecords& respawn);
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

Result<SpawnAnswer> set_initial_player_spawn(const RespawnRecords& respawn);

}  // namespace loam
