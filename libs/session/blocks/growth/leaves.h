#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "session/blocks/changes/block_reads.h"
#include "session/residency/tick_queues.h"
#include "world/block_state.h"

namespace loam {

struct BlockWrites;

inline constexpr std::uint8_t kLeavesFarDistance = 7;

struct LeavesInfo {
  bool valid = false;
  std::uint8_t distance = 0;  // 1 to 7 when valid
  friend bool operator==(const LeavesInfo&, const LeavesInfo&) = default;
};

// Exactly "persistent", "waterlogged" and a canonical "distance" of 1 to 7 on a leaves block.
LeavesInfo leaves_state_info(const BlockState& state);
// Valid leaves at the far distance that nothing keeps.
bool is_leaves_decay_candidate(const BlockState& state);

namespace leaves {

// The distance a state gives its leaves neighbours; none while it is unknown.
std::optional<std::uint8_t> distance_value(const BlockReads& reads, BlockStateId id);
// The leaves tick at `position`: recomputes the distance; true when it changed the block.
bool recompute_distance(BlockWrites& game, const IVec3& position);

}  // namespace leaves

}  // namespace loam
