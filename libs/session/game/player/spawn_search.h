#pragma once

// The world spawn search over the saved game's world: the candidate walk and the vertical
// adjustment read the resident and parked chunks, the collision shapes and the saved entities, and
// keep their state in the game.

#include <array>
#include <cstdint>
#include <optional>

#include "core/position.h"
#include "session/entities/entity_obstruction.h"
#include "session/entities/world_spawn.h"
#include "session/game/state/frame_driver.h"
#include "session/game/state/setup_state.h"
#include "world/block_state.h"
#include "world/loaded.h"

namespace loam {

struct BlockReads;
struct GameWorld;
struct LoadedGame;
struct ResidencyState;

// At most `budget` steps; the found block position, or none while pending.
SpawnResult<std::optional<IVec3>> spawn_search_step(SpawnSearch& search, LoadedGame& game, std::int32_t budget);
// The search of the world spawn with the game's cache; see the cache forms for when it resumes.
SpawnResult<SpawnPosition> world_spawn_position(LoadedGame& game);
// The standing position of the column, or none when the column offers none.
SpawnResult<std::optional<IVec3>> spawn_column_position(LoadedGame& game, std::int32_t x, std::int32_t z);
SpawnResult<SpawnColumnHeights> spawn_column_heights(const GameWorld& world, const ResidencyState& residency,
                                                     std::int32_t x, std::int32_t z);
SpawnResult<bool> spawn_position_free(LoadedGame& game, const IVec3& position);
// `box`: min x, y, z then max x, y, z, world coordinates.
SpawnResult<bool> spawn_blocks_free(const LoadedGame& game, const std::array<double, 6>& box);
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
