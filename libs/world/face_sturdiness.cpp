/*
 * Decides whether one face of a block counts as sturdy, answering sturdy, not sturdy or
 * undetermined. Block kinds are matched against fixed rules in order, and some rules hand over to
 * a geometric test of the collision shape. That test gathers the boxes lying against the face,
 * cuts the face into a grid along their edges and requires a box over each grid cell. No state is
 * kept between calls.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "world/block_traits.h"
#include "world/collision.h"
#include "world/collision_detail.h"

namespace loam::collision {
using namespace detail;

namespace {

// Face coverage works on the 32-bit block-unit boxes themselves.
constexpr float kFaceTolerance = 1e-7f;
constexpr float kFaceReach = 0.9999999f;

}  // namespace

// ---- Faces ----

namespace {

// The boxes that reach the cell face toward `direction`, in box order.
CollisionShape face_boxes(std::span<const ShapeBox> shape, int axis, bool positive) {
  CollisionShape boxes;
  if (shape.empty()) return boxes;
  float extreme = positive ? hi(shape[0], axis) : lo(shape[0], axis);
  for (const ShapeBox& b : shape) extreme = positive ? std::max(extreme, hi(b, axis)) : std::min(extreme, lo(b, axis));
  const float face = positive ? 1.0f : 0.0f;
  // The furthest extent must lie on the face plane itself, so a shape sticking out of the cell is
  // refused like one that stops short: a top at 1.5 is 0.5 away from 1 and yields no boxes.
  if (std::fabs(extreme - face) > kFaceTolerance) return boxes;
  for (const ShapeBox& b : shape) {
    const bool touches = positive ? lo(b, axis) < 1.0f && hi(b, axis) >= kFaceReach
                                  : lo(b, axis) <= kFaceTolerance && hi(b, axis) > 0.0f;
    if (touches) boxes.push_back(b);
  }
  return boxes;
}

std::vector<float> face_coordinates(std::span<const ShapeBox> boxes, int axis) {
  // 0 and 1 are seeded so that parts of the face beyond the boxes still form grid cells and get
  // tested. One box from 0 to 0.5 gives {0, 0.5, 1}.
  std::vector<float> coords{0.0f, 1.0f};
  for (const ShapeBox& b : boxes) {
    coords.push_back(std::clamp(lo(b, axis), 0.0f, 1.0f));
    coords.push_back(std::clamp(hi(b, axis), 0.0f, 1.0f));
  }
  std::sort(coords.begin(), coords.end());
  coords.erase(std::unique(coords.begin(), coords.end()), coords.end());
  return coords;
}

// (1, 1, 0) fails for having one zero, and (0, 2, 0) for having no component of length one.
bool is_unit_axis(IVec3 d) {
  const int zeros = (d.x == 0) + (d.y == 0) + (d.z == 0);
  const int units = (d.x == 1 || d.x == -1) + (d.y == 1 || d.y == -1) + (d.z == 1 || d.z == -1);
  return zeros == 2 && units == 1;
}

Sturdiness sturdy_if(bool value) { return value ? Sturdiness::Sturdy : Sturdiness::NotSturdy; }

}  // namespace

bool shape_face_coverage(std::span<const ShapeBox> shape, IVec3 direction) {
  const std::array<std::int32_t, 3> d = {direction.x, direction.y, direction.z};
  int axis = -1;
  // The first non-zero component picks the axis, so a diagonal is judged by its earliest component
  // alone. A zero vector leaves axis at -1 and covers nothing.
  for (int a = 0; a < 3 && axis < 0; ++a) {
    if (d[a] != 0) axis = a;
  }
  if (axis < 0) return false;
  const CollisionShape boxes = face_boxes(shape, axis, d[axis] >= 1);
  if (boxes.empty()) return false;
  const int u = axis == 0 ? 1 : 0;
  const int v = axis == 2 ? 1 : 2;
  const std::vector<float> us = face_coordinates(boxes, u);
  const std::vector<float> vs = face_coordinates(boxes, v);
  // Box edges are grid lines, so none crosses the inside of a grid cell and the midpoint speaks
  // for all of it. With {0, 0.5, 1} and a single box ending at 0.5, midpoint 0.75 is uncovered and
  // the face fails.
  for (std::size_t i = 0; i + 1 < us.size(); ++i) {
    const float cu = (us[i] + us[i + 1]) * 0.5f;
    for (std::size_t j = 0; j + 1 < vs.size(); ++j) {
      const float cv = (vs[j] + vs[j + 1]) * 0.5f;
      const bool covered = std::any_of(boxes.begin(), boxes.end(), [&](const ShapeBox& b) {
        return lo(b, u) <= cu && cu <= hi(b, u) && lo(b, v) <= cv && cv <= hi(b, v);
      });
      if (!covered) return false;
    }
  }
  return true;
}

bool shape_covers_face(std::span<const ShapeBox> shape, IVec3 direction) {
  return shape_face_coverage(shape, direction);
}

Sturdiness face_is_sturdy(const BlockState& state, const BlockTraits& traits, IVec3 direction) {
  if (!is_unit_axis(direction) || !traits.game_namespace) return Sturdiness::Undetermined;
  const auto& p = state.properties;
  const bool down = direction == IVec3{0, -1, 0};

  // Snow and carpet are answered before the collision shape is requested, so their result does not
  // depend on it.
  if (traits.is(NamedBlock::Snow)) {
    auto layers = p.size() == 1 ? read_digit(p, "layers", '1', '8') : std::nullopt;
    if (!layers) return Sturdiness::Undetermined;
    return sturdy_if(*layers == 8 || down);
  }
  if (p.empty() && traits.carpet) return sturdy_if(down);
  if (ladder_props(state)) {
    auto shape = collision_shape(state, traits);
    if (!shape) return Sturdiness::Undetermined;
    return sturdy_if(shape_face_coverage(*shape, direction));
  }
  if (traits.has(BlockFlag::Air)) return Sturdiness::NotSturdy;
  if (traits.is(NamedBlock::SoulSand)) return p.empty() ? Sturdiness::Sturdy : Sturdiness::Undetermined;

  auto shape = collision_shape(state, traits);
  if (!shape) return Sturdiness::Undetermined;
  // Must follow the null check: no shape means unknown, while a known shape without boxes has
  // nothing to stand on.
  if (shape->empty()) return Sturdiness::NotSturdy;

  if (traits.has(BlockFlag::Chest) || traits.is(NamedBlock::HoneyBlock) || traits.flower_pot ||
      traits.is(NamedBlock::GlassPane)) {
    return Sturdiness::NotSturdy;
  }
  if (traits.is(BlockGroup::SunkenGround) || traits.is(NamedBlock::StrawBed)) return sturdy_if(down);
  if (traits.is(NamedBlock::IronBars) || traits.is(BlockGroup::Lantern) || candle_props(state, traits) ||
      traits.has(BlockFlag::StainedGlassPane) || traits.has(BlockFlag::Fence) || traits.has(BlockFlag::Leaves) ||
      traits.has(BlockFlag::Bed)) {
    return Sturdiness::NotSturdy;
  }
  if (traits.has(BlockFlag::Slab) || traits.has(BlockFlag::Stairs))
    return sturdy_if(shape_face_coverage(*shape, direction));
  const ShapeBox unit{0, 0, 0, 1, 1, 1};
  // Past the named kinds, only a full unit cube is vouched for. Other shapes stay undetermined
  // even if their boxes would cover the face.
  if (boxes_equal(*shape, std::span(&unit, 1))) return Sturdiness::Sturdy;
  return Sturdiness::Undetermined;
}

}  // namespace loam::collision
