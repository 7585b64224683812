/*
 * Builds the missing-chunk error, with the chunk in both its text and `missing`.
 */
#include "session/entities/entity_obstruction.h"

#include <fmt/format.h>

namespace loam {

SpawnError SpawnError::missing_chunk(ChunkPos chunk) {
  return SpawnError{Error::msg(fmt::format("respawn chunk at {}, {} is not loaded", chunk.x, chunk.z)), chunk};
}

}  // namespace loam
