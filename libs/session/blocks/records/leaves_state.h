#pragma once

#include <cstdint>

#include "world/block_state.h"

namespace loam {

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

}  // namespace loam
