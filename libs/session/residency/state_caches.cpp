/*
 * Fills the tables that answer shape and fluid questions by block state id. A build appends the
 * states the registry has gained, each table resuming at its own length, and does the collision
 * shapes ahead of the stairs entries that read them. Two counting functions report how many states
 * have no shape.
 */
#include "session/residency/state_caches.h"

#include <array>

#include "world/block_traits.h"

namespace loam {
namespace {

// 0, 0.5 and 1 are exact in binary, so plain equality works; 0.0625 or 1.5 is off the grid.
bool on_half_grid(float v) { return v == 0.0f || v == 0.5f || v == 1.0f; }

StairsOctants stairs_entry(const BlockState& state, const BlockTraits& traits,
                           const std::optional<CollisionShape>& shape) {
  if (!traits.has(BlockFlag::Stairs) || !shape || collision::is_slab_or_stairs(state, traits) != OptionalBool::True)
    return {};
  const std::optional<std::uint8_t> mask = octant_mask(*shape);
  if (!mask) return {};
  return {1, *mask};
}

FluidState fluid_entry(const BlockState& state) {
  Result<FluidState> fluid = state.fluid_state();
  return fluid ? *fluid : FluidState{};
}

}  // namespace

std::optional<std::uint8_t> octant_mask(std::span<const ShapeBox> boxes) {
  for (const ShapeBox& b : boxes) {
    for (float v : {b.min_x, b.min_y, b.min_z, b.max_x, b.max_y, b.max_z}) {
      if (!on_half_grid(v)) return std::nullopt;
    }
  }
  std::uint8_t mask = 0;
  for (std::uint8_t bit = 0; bit < 8; ++bit) {
    // Each octant is sampled at its centre. As box edges lie at 0, 0.5 or 1, no centre falls on an
    // edge, and a box covers an octant wholly or not at all. A box filling the lower half gives
    // bits 0 to 3, mask 15; one filling the upper half gives 240.
    const float x = (bit & 1) ? 0.75f : 0.25f;
    const float z = (bit & 2) ? 0.75f : 0.25f;
    const float y = (bit & 4) ? 0.75f : 0.25f;
    for (const ShapeBox& b : boxes) {
      if (b.min_x < x && x < b.max_x && b.min_y < y && y < b.max_y && b.min_z < z && z < b.max_z) {
        mask |= static_cast<std::uint8_t>(1u << bit);
        break;
      }
    }
  }
  return mask;
}

void build_state_caches(StateCaches& caches, const BlockStateRegistry& registry) {
  const std::vector<BlockState>& states = registry.values();
  const std::size_t first = caches.collision_shapes.size();
  for (std::size_t id = first; id < states.size(); ++id) {
    std::optional<CollisionShape> shape =
        collision::collision_shape(states[id], registry.traits(static_cast<BlockStateId>(id)));
    // Only newly appended states are counted, so a repeated build counts no state twice.
    if (!shape) ++caches.collisionless_state_count;
    caches.collision_shapes.push_back(std::move(shape));
  }
  for (std::size_t id = caches.stairs_octants.size(); id < states.size(); ++id) {
    // Reads the collision shape under the same id, which the loop above has already stored.
    caches.stairs_octants.push_back(
        stairs_entry(states[id], registry.traits(static_cast<BlockStateId>(id)), caches.collision_shapes[id]));
  }
  for (std::size_t id = caches.outline_shapes.size(); id < states.size(); ++id) {
    caches.outline_shapes.push_back(
        collision::outline_shape(states[id], registry.traits(static_cast<BlockStateId>(id))));
  }
  for (std::size_t id = caches.fluids.size(); id < states.size(); ++id)
    caches.fluids.push_back(fluid_entry(states[id]));
}

std::uint64_t fallback_collision_state_count(const StateCaches& caches) {
  std::uint64_t count = 0;
  for (const std::optional<CollisionShape>& shape : caches.collision_shapes) {
    if (!shape) ++count;
  }
  return count;
}

std::uint64_t fallback_outline_state_count(const StateCaches& caches) {
  std::uint64_t count = 0;
  for (const std::optional<CollisionShape>& shape : caches.outline_shapes) {
    if (!shape) ++count;
  }
  return count;
}

}  // namespace loam
