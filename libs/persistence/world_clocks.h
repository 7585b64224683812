#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "core/error.h"
#include "persistence/dimension_id.h"
#include "persistence/nbt_tag.h"

namespace loam {

struct WorldHandle;

// The saved state of one world clock.
struct ClockState {
  std::int64_t total_ticks = 0;
  float partial_tick = 0.0f;
  float rate = 1.0f;  // always above 0
  bool paused = false;

  friend bool operator==(const ClockState&, const ClockState&) = default;
};

using ClockStates = std::map<DimensionId, ClockState>;

namespace world_clocks {

// The clocks document's root once it decodes; none when the document is absent.
Result<std::optional<NbtRoot>> read_document(const WorldHandle& world);
Result<ClockStates> decode(const NbtRoot& root);

// A fresh clocks document holding `states`.
Result<NbtRoot> document_from_states(const ClockStates& states);
// A new document with `states` written over the clocks of `document`, which stays unchanged.
Result<NbtRoot> apply_states(const NbtRoot& document, const ClockStates& states);

}  // namespace world_clocks

}  // namespace loam
