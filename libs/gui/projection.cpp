/*
 * Maps model points to GUI pixels by turning them with a quaternion, then scaling and shifting
 * them into place. Both projections share the one rotation.
 */
#include "gui/projection.h"

namespace loam::projection {

namespace {

constexpr float kPreviewUnit = 30.0f;
constexpr float kPreviewLift = 1.501f;
constexpr float kPreviewDrop = 0.9625f;
constexpr float kSlotUnit = 16.0f;
constexpr float kSlotHalf = 8.0f;

}  // namespace

Vec3 rotate_vector(Quat q, Vec3 v) {
  const Vec3 u{q.x, q.y, q.z};
  const float uv = dot(u, v);
  // Nothing is normalised: a q that isn't of unit length also scales the result by its squared
  // length.
  const float k = q.w * q.w - dot(u, u);
  const Vec3 c = cross(u, v);
  return {2.0f * uv * u.x + k * v.x + 2.0f * q.w * c.x, 2.0f * uv * u.y + k * v.y + 2.0f * q.w * c.y,
          2.0f * uv * u.z + k * v.z + 2.0f * q.w * c.z};
}

ProjectedPoint screen_point(const PreviewView& view, Vec3 point, std::uint32_t carried_a, std::uint32_t carried_b) {
  // The turn pivots on model point (0, 1.501, 0), which lands at centre_y + 0.9625 * 30 = centre_y
  // + 28.875 whatever the rotation.
  const Vec3 v{-point.x, kPreviewLift - point.y, point.z};
  const Vec3 r = rotate_vector(view.a, rotate_vector(view.b, v));
  return {kPreviewUnit * r.x + view.centre_x, kPreviewUnit * (r.y + kPreviewDrop) + view.centre_y, carried_a, carried_b,
          -r.z};
}

ProjectedPoint block_screen_point(const ItemModelView& view, Vec3 point, std::uint32_t carried_a,
                                  std::uint32_t carried_b) {
  const Vec3 d{(point.x - 0.5f) * view.scale.x, (point.y - 0.5f) * view.scale.y, (point.z - 0.5f) * view.scale.z};
  const Vec3 r = rotate_vector(view.rotation, d);
  // Without turn, scaling or translation, corner (0, 0, 0) gives x = 16 * -0.5 + 8 = 0 and y = 8 +
  // 8 = 16.
  return {kSlotUnit * (r.x + view.translation.x) + kSlotHalf, kSlotHalf - kSlotUnit * (r.y + view.translation.y),
          carried_a, carried_b, kSlotUnit * (r.z + view.translation.z)};
}

}  // namespace loam::projection
