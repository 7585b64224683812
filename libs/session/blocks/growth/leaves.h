#pragma once

#include <cstdint>
#include <optional>

#include "session/blocks/changes/block_reads.h"
#include "session/blocks/records/leaves_state.h"

namespace loam {

struct BlockWrites;

namespace leaves {

// The distance a state gives its leaves neighbours; none while it is unknown.
std::optional<std::uint8_t> distance_value(const BlockReads& reads, BlockStateId id);
// The leaves tick at `position`: recomputes the distance; true when it changed the block.
bool recompute_distance(BlockWrites& game, const IVec3& position);

}  // namespace leaves

}  // namespace loam
