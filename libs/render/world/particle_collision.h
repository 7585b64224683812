#pragma once

// Clipping a particle's movement against the blocks of the world it flies in: the demo world's
// cubes and low blocks, or a saved world's collision shapes, which the caller's cache keeps per
// block state across calls.

#include <map>
#include <optional>
#include <variant>

#include "world/block_state.h"
#include "world/block_world.h"
#include "world/collision.h"
#include "world/loaded.h"
#include "world/movement.h"

namespace loam::particle_motion {

// Per block state, its collision shape, or none when the state has no known shape.
using ShapeCache = std::map<BlockStateId, std::optional<CollisionShape>>;

using ParticleWorld = std::variant<const BlockWorld*, const LoadedWorld*>;

// Moves of 100 blocks or more are not clipped, nor is a move of zero.
inline constexpr double kLongestClippedMoveSquared = 10000.0;

// The part of `delta` that `box` can travel before touching a block, without stepping up.
DVec3 collide_move(const ParticleWorld& world, ShapeCache& cache, const Aabb& box, const DVec3& delta);

}  // namespace loam::particle_motion
