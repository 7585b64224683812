#pragma once

// Particles clip their moves against the blocks of whichever world is playing: the demo world by
// block kind, a saved world by the collision shapes of its block states, which a caller-owned
// cache keeps so that particles drifting past the same blocks compute each shape once.

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <variant>

#include "world/block_world.h"
#include "world/collision.h"
#include "world/loaded.h"

namespace loam {

// The world a particle moves in: the demo world or a saved world, both borrowed for the call.
using ParticleWorld = std::variant<const BlockWorld*, const LoadedWorld*>;

// Shapes of saved-world block states by id; none marks an id outside the registry or a state
// without a known shape, so neither is looked up again.
using ParticleShapeCache = std::unordered_map<BlockStateId, std::optional<CollisionShape>>;

// A particle's collision box in world block units: min x, y, z, then max x, y, z.
using ParticleBox = std::array<double, 6>;

namespace particle_motion {

// Moves of this squared length or more pass through blocks unclipped, as a runaway particle
// should not make the game scan a huge block range.
inline constexpr double kUnclippedSquaredLength = 10000.0;

// The part of `move` that the world's block shapes allow the box.
DVec3 collide_move(const ParticleWorld& world, ParticleShapeCache& cache, const ParticleBox& box, const DVec3& move);

// The shape of a saved-world state through the cache; null for none or an empty shape.
const CollisionShape* cached_shape(const LoadedWorld& world, ParticleShapeCache& cache, BlockStateId id);

}  // namespace particle_motion
}  // namespace loam
