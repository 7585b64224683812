#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "world/block_state.h"

namespace loam {

// The answer of the light-level test. Without a level the test could not look at the light at all
// (light work pending, no light there); with one it read the light, whether or not that was enough.
struct LightAnswer {
  bool lit = false;
  std::optional<std::uint8_t> level;
  friend bool operator==(const LightAnswer&, const LightAnswer&) = default;
};

inline constexpr std::string_view kEndDimension = "voxelmoor:the_end";

// The leaves properties a decay test reads, for a leaves block whose state has exactly "persistent",
// "waterlogged" and "distance"; none for other blocks and other property sets.
struct LeavesProperties {
  bool persistent = false;
  bool waterlogged = false;
  std::uint8_t distance = 7;  // 1 to 7
  friend bool operator==(const LeavesProperties&, const LeavesProperties&) = default;
};

namespace probe_records {

std::optional<LeavesProperties> leaves_properties(const BlockState& state);

}  // namespace probe_records
}  // namespace loam
