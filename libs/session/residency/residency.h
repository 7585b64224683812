#pragma once

#include <cstdint>
#include <string_view>

#include "core/error.h"
#include "core/position.h"

namespace loam {

// The range of chunk coordinates whose block origin (times 16) fits a signed 32-bit value.
inline constexpr std::int32_t kMinOriginChunk = -134'217'728;
inline constexpr std::int32_t kMaxOriginChunk = 134'217'727;

// The two flags one residency update carries through its steps.
struct ResidencyFlags {
  bool changed = false;
  bool resident_changed = false;
};

// A problem met while a delivery is handled, written out once the world handle's lock is released.
struct IntakeProblem {
  std::string_view label;  // "chunk", "entity chunk", "heightmap chunk", "POI chunk"
  ChunkPos chunk;
  Error error;
};

}  // namespace loam
