#pragma once

// Whether an entity the game does not simulate may stand where the spawn search would put the player,
// or where a replace-disk effect would put a block. The saved entities of every nearby chunk are
// consulted through a per-chunk verdict; a chunk whose entities are not available fails the check
// rather than guess.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>

#include "core/error.h"
#include "core/position.h"

namespace loam {

struct LoadedGame;

// An error of the spawn and respawn checks. A missing chunk (`missing` set) is its own kind, so that
// callers can load that chunk and ask again.
struct SpawnError {
  Error error;
  std::optional<ChunkPos> missing;

  static SpawnError of(Error error) { return SpawnError{std::move(error), std::nullopt}; }
  // "respawn chunk at {x}, {z} is not loaded".
  static SpawnError missing_chunk(ChunkPos chunk);
  bool is_missing_chunk() const { return missing.has_value(); }
};

template <typename T>
using SpawnResult = std::expected<T, SpawnError>;

inline std::unexpected<SpawnError> spawn_fail(std::string text) {
  return std::unexpected(SpawnError::of(Error::msg(std::move(text))));
}

// Unwraps a `Result`, turning its error into a `SpawnError`.
#define LOAM_SPAWN_TRY(expr)                                                                                        \
  ({                                                                                                                \
    auto&& loam_spawn_try_result_ = (expr);                                                                         \
    if (!loam_spawn_try_result_) return std::unexpected(SpawnError::of(std::move(loam_spawn_try_result_).error())); \
    std::move(loam_spawn_try_result_).value();                                                                      \
  })

// The standing player's box half-width and the box height of each pose, the 32-bit values widened.
inline constexpr double kSpawnBoxHalfWidth = 0.30000001192092896;
inline constexpr double kPoseBoxHeights[4] = {1.7999999523162842, 1.5, 0.6000000238418579, 0.6000000238418579};

// Whether no saved entity of the chunks round column (x, z) may stand in the player's way; computes
// (and keeps) the collision verdict of each chunk on first use.
SpawnResult<void> spawn_entities_clear(LoadedGame& game, std::int32_t x, std::int32_t z);

namespace replace_disk {

// One disk's verdict per chunk: none when clear, else the message naming the obstruction.
using DiskVerdicts = std::map<ChunkPos, std::optional<std::string>>;

struct DiskContext {
  LoadedGame& game;
  DiskVerdicts& verdicts;
};

// Whether the block at `position` (world coordinates) may be placed: not inside the player, not
// where a simulated entity is, and no saved entity nearby that may stand there.
Result<bool> placement_clear_of_entities(DiskContext& disk, const IVec3& position);

}  // namespace replace_disk
}  // namespace loam
