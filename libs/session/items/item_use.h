#pragma once

#include <cstdint>

#include "core/position.h"
#include "session/items/mining_state.h"

namespace loam {

inline constexpr std::uint8_t kNoItemUse = 2;

// The item the player is using over several ticks (eating, drawing a bow); state 2 means none.
struct ActiveItemUse {
  std::uint8_t state = kNoItemUse;
  std::uint8_t hand = 0;
  std::uint8_t started = 0;
};

}  // namespace loam
