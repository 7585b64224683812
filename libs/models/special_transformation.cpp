/*
 * Parses a rotation, scale, rotation and translation from JSON and applies them to points and
 * normals. Parsing makes the quaternions unit length and refuses near-zero scales, which is what
 * lets `rotate` skip normalising and `map_normal` divide by the scale.
 */
#include "models/special_transformation.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "models/geometry.h"

namespace loam {
namespace special_transformation {
namespace {

// A JSON number as a 64-bit float narrowed to 32 bits; none for anything else or a non-finite result.
std::optional<float> finite_number(const nlohmann::json& value) {
  if (!value.is_number()) return std::nullopt;
  const float number = geometry::round_to_f32(value.get<double>());
  if (!std::isfinite(number)) return std::nullopt;
  return number;
}

// Passes a null pointer through, so an absent transformation makes each of its members absent too.
// A non-null value must already be known to be an object.
const nlohmann::json* member(const nlohmann::json* object, const char* key) {
  if (!object) return nullptr;
  const auto it = object->find(key);
  return it == object->end() ? nullptr : &*it;
}

}  // namespace

// The length of `q` is not corrected, so a quaternion that is not unit length also scales the
// result. For a quarter turn about z, with z and w both 0.7071, `s` is 0 and the vector (1, 0, 0)
// becomes (0, 1, 0).
Vec3 rotate(Quat q, Vec3 v) {
  const Vec3 u{q.x, q.y, q.z};
  const float uv = u.x * v.x + u.y * v.y + u.z * v.z;
  const float uu = u.x * u.x + u.y * u.y + u.z * u.z;
  const Vec3 c = cross(u, v);
  const float two_w = 2.0f * q.w;
  const float s = q.w * q.w - uu;
  return {2.0f * uv * u.x + s * v.x + two_w * c.x, 2.0f * uv * u.y + s * v.y + two_w * c.y,
          2.0f * uv * u.z + s * v.z + two_w * c.z};
}

Vec3 normalize_or_zero(Vec3 n) {
  const float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  // A zero vector makes the factor infinite and an infinite one makes it 0. The negated comparison
  // also catches NaN.
  if (!(k > 0.0f) || !std::isfinite(k)) return {0, 0, 0};
  return n * k;
}

Result<Vec3> parse_special_vector(const nlohmann::json* value, Vec3 fallback) {
  if (!value) return fallback;
  if (!value->is_array() || value->size() != 3) return fail("invalid special transformation vector");
  std::array<float, 3> out{};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto number = finite_number((*value)[i]);
    if (!number) return fail("invalid special transformation coordinate");
    out[i] = *number;
  }
  return Vec3{out[0], out[1], out[2]};
}

Result<Quat> parse_special_quaternion(const nlohmann::json* value) {
  if (!value) return Quat{};
  if (!value->is_array() || value->size() != 4) return fail("invalid special rotation");
  std::array<float, 4> q{};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto number = finite_number((*value)[i]);
    if (!number) return fail("invalid special rotation");
    q[i] = *number;
  }
  // The components are in x, y, z, w order. For [0, 0, 0, 2] the sum is 4 and the result is (0, 0,
  // 0, 1). Grouping the terms differently could change the last bit of the float sum.
  const float s = (q[0] * q[0] + q[2] * q[2]) + (q[1] * q[1] + q[3] * q[3]);
  if (!(s > 0.0f)) return fail("zero special rotation");
  const float root = std::sqrt(s);
  return Quat{q[0] / root, q[1] / root, q[2] / root, q[3] / root};
}

Result<SpecialTransformation> parse(const nlohmann::json* value) {
  if (value && !value->is_object()) return fail("special transformation must be an object");
  SpecialTransformation out;
  out.scale = LOAM_TRY(parse_special_vector(member(value, "scale"), Vec3{1, 1, 1}));
  for (const float component : {out.scale.x, out.scale.y, out.scale.z}) {
    // Negative scales pass, since only the magnitude counts.
    if (!(std::fabs(component) > kMinScale)) return fail("zero special scale");
  }
  out.translation = LOAM_TRY(parse_special_vector(member(value, "translation"), Vec3{0, 0, 0}));
  out.left_rotation = LOAM_TRY(parse_special_quaternion(member(value, "left_rotation")));
  out.right_rotation = LOAM_TRY(parse_special_quaternion(member(value, "right_rotation")));
  return out;
}

}  // namespace special_transformation

Vec3 SpecialTransformation::map_point(Vec3 p) const {
  namespace st = special_transformation;
  return translation + st::rotate(left_rotation, scale * st::rotate(right_rotation, p));
}

Vec3 SpecialTransformation::map_normal(Vec3 n) const {
  namespace st = special_transformation;
  // Dividing by the scale keeps a normal perpendicular to a stretched surface. With a scale of (2,
  // 1, 1) and no rotation, (1, 1, 0) becomes (0.5, 1, 0) before it is made unit length. The
  // translation plays no part in a direction.
  return st::normalize_or_zero(st::rotate(left_rotation, st::rotate(right_rotation, n) / scale));
}

}  // namespace loam
