/*
 * Clips a particle's move against nearby blocks. `collide_move` finds the block range swept by the
 * box, gathers a shape for each block that has one, and lets the movement code cut the move down.
 * Saved worlds get their shapes through `cached_shape`, which fills the caller's cache; the demo
 * world picks one of two fixed shapes.
 */
#include "render/particles/particle_motion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/saturating.h"
#include "world/movement.h"

namespace loam::particle_motion {
namespace {

// Widens the scanned range so that blocks merely touching the box are included: a box ending at x
// 2.0 also scans block 2.
constexpr double kEpsilon = 1e-7;
constexpr std::int32_t kMinI32 = std::numeric_limits<std::int32_t>::min();

// Farmland and paths sit a sixteenth lower than a full block.
const CollisionShape& demo_shape(BlockKind kind) {
  static const CollisionShape low{ShapeBox{0, 0, 0, 1, 0.9375f, 1}};
  static const CollisionShape full{ShapeBox{0, 0, 0, 1, 1, 1}};
  const std::uint8_t b0 = kind.byte(0);
  return b0 == BlockKind::kDirtPath || b0 == BlockKind::kFarmland ? low : full;
}

// Inclusive loops that end at their maximum even when it is the largest 32-bit value.
template <typename F>
void for_range(std::int32_t lo, std::int32_t hi, F&& body) {
  if (lo > hi) return;
  for (std::int32_t v = lo;; ++v) {
    body(v);
    // Testing before the increment keeps `v` from overflowing when `hi` is the largest value.
    if (v == hi) break;
  }
}

}  // namespace

// The cache is keyed by id alone, so it must not be shared between worlds whose ids mean different
// states. The returned pointer stays valid while entries are added, because `unordered_map`
// doesn't move its elements.
const CollisionShape* cached_shape(const LoadedWorld& world, ParticleShapeCache& cache, BlockStateId id) {
  auto it = cache.find(id);
  if (it == cache.end()) {
    const BlockState* state = world.state(id);
    it = cache.emplace(id, state ? collision::collision_shape(*state, world.traits(id)) : std::nullopt).first;
  }
  if (!it->second || it->second->empty()) return nullptr;
  return &*it->second;
}

DVec3 collide_move(const ParticleWorld& world, ParticleShapeCache& cache, const ParticleBox& box, const DVec3& move) {
  const double dx = move[0], dy = move[1], dz = move[2];
  if (dx == 0 && dy == 0 && dz == 0) return move;
  // This is a length of 100 blocks: a move of 99 along x gives 9801 and is still clipped.
  if (dx * dx + dy * dy + dz * dz >= kUnclippedSquaredLength) return move;

  // The range covers the box both before and after the move: x from 0.4 to 0.6 moving 0.5 scans
  // blocks 0 to 1.
  const std::int32_t x0 = saturating_floor(std::min(dx, 0.0) + box[0] - kEpsilon);
  const std::int32_t x1 = saturating_floor(std::max(dx, 0.0) + box[3] + kEpsilon);
  const std::int32_t y0f = saturating_floor(std::min(dy, 0.0) + box[1] - kEpsilon);
  // The scan starts one block lower because a shape such as a fence's can rise above its own
  // block. The check keeps the subtraction from overflowing.
  const std::int32_t y0 = y0f == kMinI32 ? kMinI32 : y0f - 1;
  const std::int32_t y1 = saturating_floor(std::max(dy, 0.0) + box[4] + kEpsilon);
  const std::int32_t z0 = saturating_floor(std::min(dz, 0.0) + box[2] - kEpsilon);
  const std::int32_t z1 = saturating_floor(std::max(dz, 0.0) + box[5] + kEpsilon);

  std::vector<ShapeGrid> grids;
  // A particle's range lies in one or two sections nearly always, and mostly in blocks of one
  // state: remembering the last section and the last state spares the map lookups per block.
  const LoadedWorld* saved = nullptr;
  if (const auto* w = std::get_if<const LoadedWorld*>(&world)) saved = *w;
  IVec3 section_key{};
  const Section* section = nullptr;
  bool have_section = false;
  std::optional<BlockStateId> last_id;
  const CollisionShape* last_shape = nullptr;
  for_range(x0, x1, [&](std::int32_t x) {
    for_range(y0, y1, [&](std::int32_t y) {
      for_range(z0, z1, [&](std::int32_t z) {
        const CollisionShape* shape = nullptr;
        if (!saved) {
          const BlockKind kind = std::get<const BlockWorld*>(world)->block_at(IVec3{x, y, z});
          if (!kind.is_present()) return;
          shape = &demo_shape(kind);
        } else {
          // The shift rounds down for negative coordinates too, so blocks -16 to -1 share section
          // -1.
          const IVec3 key{x >> 4, y >> 4, z >> 4};
          if (!have_section || key != section_key) {
            section = saved->section_at(x, y, z);
            section_key = key;
            have_section = true;
          }
          if (!section || !section->states) return;
          const BlockStateId id = (*section->states)[Section::block_index(x, y, z)];
          // The remembered state outlives a change of section, since ids belong to the whole
          // world.
          if (id != last_id) {
            last_shape = cached_shape(*saved, cache, id);
            last_id = id;
          }
          shape = last_shape;
          if (!shape) return;
        }
        grids.push_back(movement::compile_block_shape(IVec3{x, y, z}, *shape));
      });
    });
  });
  if (grids.empty()) return move;
  const Aabb aabb{{box[0], box[1], box[2]}, {box[3], box[4], box[5]}};
  return movement::collide_with_step(aabb, move, false, 0.0f, grids);
}

}  // namespace loam::particle_motion
