#pragma once

// The errors of the spawn and respawn checks and the player's box they test with. Where the saved
// entities are consulted, a chunk whose entities are not available fails the check rather than guess.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "core/error.h"
#include "core/position.h"

namespace loam {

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

// The standing player's box half-width, the 32-bit value widened.
inline constexpr double kSpawnBoxHalfWidth = 0.30000001192092896;

}  // namespace loam
