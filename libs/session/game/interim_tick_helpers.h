#pragma once

#include <cstdint>
#include <optional>
#include <set>

#include "core/position.h"
#include "world/block_state.h"
#include "world/collision.h"

// Interim: the records of the neighbour-scheduling and light-test work, in the form that work gives
// them, until it lands; this header then goes and its users include that work's headers.
namespace loam {

struct BlockChange {
  BlockState new_state;
  std::int32_t x = 0, y = 0, z = 0;  // world coordinates
  BlockStateId old_id = 0;
};

struct PendingLightChange {
  std::optional<BlockStateId> old_state;
  BlockStateId new_state = 0;
};

struct LightAnswer {
  bool lit = false;
  std::optional<std::uint8_t> level;
  friend bool operator==(const LightAnswer&, const LightAnswer&) = default;
};

}  // namespace loam
