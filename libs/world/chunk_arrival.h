#pragma once

#include <optional>
#include <set>

#include "core/position.h"

namespace loam {

// Whether an entity at (x, z) lies in a chunk that has become present since the list's previous
// update. Before a list's first update (no `present_chunks` yet) nothing is picked.
bool is_in_newly_present_chunk(const std::optional<std::set<ChunkPos>>& present_chunks,
                               const std::set<ChunkPos>& now_present, double x, double z);

}  // namespace loam
