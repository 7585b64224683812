#pragma once

#include <cstdint>

#include "core/position.h"

namespace loam {

// The block the player is breaking and how far the breaking has come (0 to 1 and beyond).
struct MiningState {
  IVec3 position;
  float progress = 0.0f;
};

inline constexpr std::uint8_t kNoItemUse = 2;

// The item the player is using over several ticks (eating, drawing a bow); state 2 means none.
struct ActiveItemUse {
  std::uint8_t state = kNoItemUse;
  std::uint8_t hand = 0;
  std::uint8_t started = 0;
};

}  // namespace loam
