#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "world/block_state.h"
#include "world/collision.h"

namespace loam {

struct StairsOctants {
  std::uint8_t present = 0;
  std::uint8_t mask = 0;  // meaningless while `present` is 0
  friend bool operator==(const StairsOctants&, const StairsOctants&) = default;
};

// Answers that every block change and movement step asks of a state, computed once when the state
// is interned; entry i describes state i of the world's registry. Entries are appended in id order
// and never rewritten.
struct StateCaches {
  std::vector<std::optional<CollisionShape>> collision_shapes;
  std::vector<StairsOctants> stairs_octants;
  std::vector<std::optional<CollisionShape>> outline_shapes;
  std::vector<FluidState> fluids;  // fluid None: no fluid, or its properties did not read
  std::uint64_t collisionless_state_count = 0;

  std::size_t size() const { return fluids.size(); }
};

// The mask of the half-block octants a shape fills: bit 1 the high-x half, bit 2 the high-z half,
// bit 4 the upper half; none when a box edge lies off the half-block grid. An empty shape is 0.
std::optional<std::uint8_t> octant_mask(std::span<const ShapeBox> boxes);

// Appends the entries of every state of `registry` that `caches` does not cover yet, in id order:
// collision shapes first, then the stairs entries, the outline shapes and the fluids, so the
// construction, the chunk intake and later interning all lay the tables out alike.
void build_state_caches(StateCaches& caches, const BlockStateRegistry& registry);

// The states whose collision shape falls back to a full block.
std::uint64_t fallback_collision_state_count(const StateCaches& caches);
// The states whose outline shape falls back to a full block.
std::uint64_t fallback_outline_state_count(const StateCaches& caches);

}  // namespace loam
