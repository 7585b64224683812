#pragma once

// The world spawn search's state: from the level's spawn moved into the world border, up to 1024
// columns in a scrambled order round it, then a vertical adjustment that finds free space above and
// below. The search runs in bounded steps and keeps this state in the game, so callers run it a
// little at a time and answer a missing chunk by loading it.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/position.h"
#include "core/shared.h"
#include "gamedata/blocks/respawn_tags.h"
#include "persistence/data_documents.h"
#include "session/entities/entity_obstruction.h"
#include "world/block_state.h"
#include "world/loaded.h"

namespace loam {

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

// The search radius R and the candidate count for a respawn radius and a distance to the border.
struct SpawnSearchExtent {
  std::int32_t radius = 0;
  std::int32_t count = 0;
};
Result<SpawnSearchExtent> spawn_search_extent(std::int32_t respawn_radius, double border_distance);

// R, the candidate count and the first candidate number `random` (0 <= random < count).
Result<SpawnSearch> spawn_search_parameters(const IVec3& origin, std::int32_t respawn_radius, double border_distance,
                                            std::int32_t random);

struct SpawnColumnHeights {
  std::int32_t motion = 0;
  std::int32_t surface = 0;
  std::int32_t ocean_floor = 0;
};

// min(lerp_time, t) with a lerp, else 0.
std::uint64_t border_time_stamp(const WorldBorder& border, std::uint64_t time);
// The chunk the search needs next: of the found position, the candidate, or the scan column.
std::optional<IVec3> spawn_search_focus(const SpawnSearch& search);

}  // namespace loam
