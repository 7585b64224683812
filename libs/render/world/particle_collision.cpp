/*
 * Finds how far a particle's box can move before it meets a block. The move and the box give a
 * range of block cells, widened by a tolerance and by one layer below. Those cells are read from
 * whichever world the variant holds, and their boxes become obstacle grids. The movement code then
 * clips the move against these grids in one call. Shapes of a loaded world are looked up through
 * the caller's cache, so the cache should stay with one world's block state ids.
 */
#include "render/world/particle_collision.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace loam::particle_motion {
namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();

// Clamps before the cast, because converting an out-of-range double to an integer is undefined. So
// -0.3 gives -1, 1e12 gives 2147483647 and NaN gives 0.
std::int64_t saturated_floor(double v) {
  if (std::isnan(v)) return 0;
  const double f = std::floor(v);
  if (f <= static_cast<double>(kMin)) return kMin;
  if (f >= static_cast<double>(kMax)) return kMax;
  return static_cast<std::int64_t>(f);
}

constexpr ShapeBox kFullBox{0, 0, 0, 1, 1, 1};
constexpr ShapeBox kLowBox{0, 0, 0, 1, 0.9375f, 1};

}  // namespace

DVec3 collide_move(const ParticleWorld& world, ShapeCache& cache, const Aabb& box, const DVec3& delta) {
  const double length_squared = delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2];
  if ((delta[0] == 0 && delta[1] == 0 && delta[2] == 0) || length_squared >= kLongestClippedMoveSquared) return delta;

  constexpr double e = movement::kTolerance;
  std::array<std::int64_t, 3> lo{}, hi{};
  // The range covers both the start and the end of the move: with min 0.4 and delta -0.5 the low
  // cell is floor(-0.1 - e) = -1.
  for (std::size_t a = 0; a < 3; ++a) {
    lo[a] = saturated_floor(std::min(delta[a], 0.0) + box.min[a] - e);
    hi[a] = saturated_floor(std::max(delta[a], 0.0) + box.max[a] + e);
  }
  lo[1] = std::max(lo[1] - 1, kMin);  // one block further down

  std::vector<ShapeGrid> obstacles;
  const auto add = [&](std::int64_t x, std::int64_t y, std::int64_t z, std::span<const ShapeBox> boxes) {
    obstacles.push_back(movement::compile_block_shape(
        IVec3{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<std::int32_t>(z)}, boxes));
  };
  // The counters are 64-bit so that a loop whose upper bound is the largest 32-bit value can step
  // past it and end.
  for (std::int64_t x = lo[0]; x <= hi[0]; ++x) {
    for (std::int64_t y = lo[1]; y <= hi[1]; ++y) {
      for (std::int64_t z = lo[2]; z <= hi[2]; ++z) {
        const auto xi = static_cast<std::int32_t>(x), yi = static_cast<std::int32_t>(y),
                   zi = static_cast<std::int32_t>(z);
        if (const auto* demo = std::get_if<const BlockWorld*>(&world)) {
          const BlockKind kind = (*demo)->block_at({xi, yi, zi});
          if (!kind.is_present()) continue;
          const bool low = kind.byte(0) == BlockKind::kDirtPath || kind.byte(0) == BlockKind::kFarmland;
          add(x, y, z, {low ? &kLowBox : &kFullBox, 1});
          continue;
        }
        const LoadedWorld& saved = *std::get<const LoadedWorld*>(world);
        const std::optional<BlockStateId> id = saved.block_state_at(xi, yi, zi);
        if (!id) continue;
        auto it = cache.find(*id);
        if (it == cache.end()) {
          const BlockState* state = saved.state(*id);
          // An unknown state is stored as none, so it is not looked up again.
          it = cache.emplace(*id, state != nullptr ? collision::collision_shape(*state) : std::nullopt).first;
        }
        if (!it->second || it->second->empty()) continue;
        add(x, y, z, *it->second);
      }
    }
  }
  return movement::collide_with_step(box, delta, false, 0.0f, obstacles);
}

}  // namespace loam::particle_motion
