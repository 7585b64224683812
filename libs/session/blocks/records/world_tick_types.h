#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "core/position.h"
#include "world/block_state.h"
#include "world/loaded.h"

namespace loam {

// One step of a frosted ice cascade, computed whole before any of it is applied.
struct FrostedIceEntry {
  enum class Type : std::uint8_t {
    SetAge = 0,
    Melt = 1,
    FrostedIceTick = 2,
    WaterTick = 3,
    NeighbourReaction = 4,
    WaterColumnTick = 5,
  };
  std::uint8_t type = 0;  // a `Type`, kept as the byte the rules wrote
  std::uint8_t value = 0;
  IVec3 position;  // relative
  std::int32_t delay = 0;
};

inline constexpr std::size_t kFrostedIceCascadeLimit = 4096;

// The block a water column tick is queued for; the value is the byte its queued tick stores.
enum class ColumnTickBlock : std::uint8_t { Water = 0, BubbleColumn = 1 };

// A block position waiting to be relit, or relit at `epoch` when `state` is 1.
struct RelightMark {
  std::int32_t state = 0;
  std::uint64_t epoch = 0;
};

// What the travel step of one falling block reports.
struct FallingTravel {
  bool on_ground = false;
  // Blocks whose top faces throw bubbles this tick; only flagged ones do.
  std::vector<std::pair<IVec3, bool>> effect_positions;
};

// What the cell under a landing falling block lets it do.
enum class FallingLanding : std::uint8_t { Free = 0, Drop = 1, Place = 2 };

// Whether a cell holds collision boxes, as the falling blocks of one tick share it; by cell relative
// to the origin.
using CollisionMemo = std::map<IVec3, bool>;

}  // namespace loam
