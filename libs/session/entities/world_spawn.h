#pragma once

// The world spawn search: from the level's spawn moved into the world border, up to 1024 columns in
// a scrambled order round it, then a vertical adjustment that finds free space above and below. It
// runs in bounded steps and keeps its state in the game, so callers run it a little at a time and
// answer a missing chunk by loading it.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/position.h"
#include "core/shared.h"
#include "gamedata/respawn_tags.h"
#include "persistence/data_documents.h"
#include "session/entities/entity_obstruction.h"
#include "world/block_state.h"
#include "world/loaded.h"

namespace loam {

struct LoadedGame;

inline constexpr std::int32_t kSpawnStepBudget = 8;
inline constexpr std::int32_t kMaxSpawnCandidates = 1024;

// The resumable state of one search.
struct SpawnSearch {
  enum class Phase : std::uint8_t { None = 0, Rising = 1, Falling = 2 };

  bool walk = false;
  IVec3 origin;
  std::int32_t radius = 0;
  std::int32_t count = 0;
  std::int32_t offset = 0;
  std::int32_t index = 0;
  bool candidate_pending = false;
  std::int32_t candidate_x = 0;
  std::int32_t candidate_z = 0;
  std::optional<IVec3> found;
  IVec3 scan;
  Phase phase = Phase::None;
  IVec3 fallback_start;
  std::uint64_t border_time = 0;
  friend bool operator==(const SpawnSearch&, const SpawnSearch&) = default;
};

// Empty; failed at a world revision and spawn-chunk epoch; or running, with a found stamp once found.
struct SpawnSearchCache {
  enum class Form : std::uint8_t { Empty = 0, Failed = 1, Running = 2 };
  Form form = Form::Empty;
  bool found_stamp = false;  // running: the result was found at the two counters
  std::uint64_t revision = 0;
  std::uint64_t epoch = 0;
  SpawnSearch search;
};

// One call's answer: `found` with the bottom centre of the block and the world spawn's angles, else pending.
struct SpawnPosition {
  bool found = false;
  std::array<double, 3> position{};  // world coordinates
  float yaw = 0.0f;
  float pitch = 0.0f;
};

// The availability update's cached answer with the stamps it was made at.
struct RespawnDecision {
  enum class Kind : std::uint8_t { None = 0, Available = 1, NotAvailable = 2 };
  Kind kind = Kind::None;
  std::uint64_t revision = 0;
  std::uint64_t epoch = 0;
  std::uint64_t border_stamp = 0;
  std::optional<bool> sky_dark;
};

// What the world spawn search and the respawn keep in the game.
struct SpawnRespawnState {
  // The border of the world spawn's dimension, and whether the candidate walk is skipped (adventure).
  WorldBorder world_border;
  bool walk_disabled = false;
  // What the saved respawn point is checked with: its dimension's border and the respawn block tags.
  WorldBorder respawn_border;
  std::optional<Shared<RespawnBlockTags>> respawn_registry;

  SpawnSearchCache spawn_search_cache;
  std::uint64_t search_resets_seen = 0;  // the game's reset count the cache belongs to
  std::optional<std::uint64_t> death_time;
  bool death_time_taken = false;  // for the death being handled
  bool world_spawn_search_active = false;
  RespawnDecision respawn_decision;
  // The seed of the candidate order's generator; the process-wide uniquifier with the clock unless set.
  std::function<std::uint64_t()> seed_source;
};

// R, the candidate count and the first candidate number `random` (0 <= random < count).
Result<SpawnSearch> spawn_search_parameters(const IVec3& origin, std::int32_t respawn_radius, double border_distance,
                                            std::int32_t random);
// At most `budget` steps; the found block position, or none while pending.
SpawnResult<std::optional<IVec3>> spawn_search_step(SpawnSearch& search, LoadedGame& game, std::int32_t budget);

// The search of the world spawn with the game's cache; see the cache forms for when it resumes.
SpawnResult<SpawnPosition> world_spawn_position(LoadedGame& game);

// The standing position of the column, or none when the column offers none.
SpawnResult<std::optional<IVec3>> spawn_column_position(LoadedGame& game, std::int32_t x, std::int32_t z);

struct SpawnColumnHeights {
  std::int32_t motion = 0;
  std::int32_t surface = 0;
  std::int32_t ocean_floor = 0;
};
SpawnResult<SpawnColumnHeights> spawn_column_heights(const LoadedGame& game, std::int32_t x, std::int32_t z);
SpawnResult<bool> spawn_position_free(LoadedGame& game, const IVec3& position);
// `box`: min x, y, z then max x, y, z, world coordinates.
SpawnResult<bool> spawn_blocks_free(const LoadedGame& game, const std::array<double, 6>& box);
SpawnResult<BlockStateId> spawn_block_state_at(const LoadedGame& game, const IVec3& position);
SpawnResult<bool> spawn_top_face_full(const LoadedGame& game, const IVec3& position);
// The loaded chunk of block column (x, z), resident or parked, and complete.
SpawnResult<const Chunk*> respawn_chunk_ready(const LoadedGame& game, std::int32_t x, std::int32_t z);

// The game time the border is read at: ticks run since the world was opened.
std::uint64_t spawn_game_time(const LoadedGame& game);
// min(lerp_time, t) with a lerp, else 0.
std::uint64_t border_time_stamp(const WorldBorder& border, std::uint64_t time);
// The chunk the search needs next: of the found position, the candidate, or the scan column.
std::optional<IVec3> spawn_search_focus(const SpawnSearch& search);

}  // namespace loam
