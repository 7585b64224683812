/*
 * Turns model geometry into numbers the renderer can use: face directions, quad corners, matrix
 * products and quarter turns. Two tables indexed by direction code give the names and unit
 * vectors, and lookups in both directions go through them. The corner order chosen for a box face
 * also fixes the normal from which the shade direction is found. Nothing here keeps state between
 * calls, but a face without a direction or an angle that is no right angle is fatal rather than a
 * returned error.
 */
#include "models/geometry.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace loam {

namespace {

// Indexed by Direction::Code, as is the table below, so the order must match the enum.
constexpr std::array<std::string_view, Direction::kCount> kDirectionNames = {"down",  "up",   "north",
                                                                             "south", "west", "east"};
constexpr std::array<std::array<std::int32_t, 3>, Direction::kCount> kDirectionUnits = {{
    {0, -1, 0},
    {0, 1, 0},
    {0, 0, -1},
    {0, 0, 1},
    {-1, 0, 0},
    {1, 0, 0},
}};

constexpr std::string_view kBrokenRotation = "right-angle rotation preserves cardinal directions";

}  // namespace

Result<Direction> Direction::from_name(std::string_view name) {
  for (std::uint8_t i = 0; i < kCount; ++i) {
    if (kDirectionNames[i] == name) return at(i);
  }
  return fail(fmt::format("unknown face direction {}", name));
}

// The word "none" is for output only: from_name refuses it, since the table holds just the six
// real directions.
std::string_view Direction::name() const { return code < kCount ? kDirectionNames[code] : "none"; }

std::array<std::int32_t, 3> Direction::unit() const {
  return code < kCount ? kDirectionUnits[code] : std::array<std::int32_t, 3>{0, 0, 0};
}

namespace geometry {

float round_to_f32(double value) {
  constexpr double kLargest = std::numeric_limits<float>::max();
  // Halfway between the largest float and 2^128; from here on, and at the tie, rounding gives infinity.
  constexpr double kOverflow = 0x1.ffffffp127;
  const double magnitude = std::fabs(value);
  if (std::isfinite(value) && magnitude > kLargest) {
    // Values above the largest float but short of the halfway point still round down to it. NaN
    // and infinities skip this branch, as the cast below handles them.
    const float rounded =
        magnitude >= kOverflow ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::max();
    return std::signbit(value) ? -rounded : rounded;
  }
  return static_cast<float>(value);
}

Mat3f mat3_mul(const Mat3f& a, const Mat3f& b) {
  Mat3f out{};
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      // Column j of the result is a applied to column j of b, so applying the product to a point
      // applies b first and a second.
      out[j * 3 + i] = a[0 * 3 + i] * b[j * 3 + 0] + a[1 * 3 + i] * b[j * 3 + 1] + a[2 * 3 + i] * b[j * 3 + 2];
    }
  }
  return out;
}

Vec3f mat3_apply(const Mat3f& m, const Vec3f& p) {
  Vec3f out{};
  for (int i = 0; i < 3; ++i) out[i] = m[0 * 3 + i] * p[0] + m[1 * 3 + i] * p[1] + m[2 * 3 + i] * p[2];
  return out;
}

std::array<ModelVertex, 4> box_face_vertices(Direction direction, const Vec3f& from, const Vec3f& to,
                                             const std::array<float, 4>& uv) {
  const float fx = from[0], fy = from[1], fz = from[2];
  const float tx = to[0], ty = to[1], tz = to[2];
  std::array<Vec3f, 4> corners{};
  switch (direction.code) {
    // In each case the corners pair with (u1, v1), (u1, v2), (u2, v2), (u2, v1) below, and their
    // winding makes the cross product in shade_direction point out of the box when `from` is below
    // `to`. Reordering one face would turn its texture and may flip its shading.
    case Direction::Down: corners = {{{fx, fy, tz}, {fx, fy, fz}, {tx, fy, fz}, {tx, fy, tz}}}; break;
    case Direction::Up: corners = {{{fx, ty, fz}, {fx, ty, tz}, {tx, ty, tz}, {tx, ty, fz}}}; break;
    case Direction::North: corners = {{{tx, ty, fz}, {tx, fy, fz}, {fx, fy, fz}, {fx, ty, fz}}}; break;
    case Direction::South: corners = {{{fx, ty, tz}, {fx, fy, tz}, {tx, fy, tz}, {tx, ty, tz}}}; break;
    case Direction::West: corners = {{{fx, ty, fz}, {fx, fy, fz}, {fx, fy, tz}, {fx, ty, tz}}}; break;
    case Direction::East: corners = {{{tx, ty, tz}, {tx, fy, tz}, {tx, fy, fz}, {tx, ty, fz}}}; break;
    case Direction::None: fatal("a box face needs a direction");
  }
  const float u1 = uv[0], v1 = uv[1], u2 = uv[2], v2 = uv[3];
  const std::array<std::array<float, 2>, 4> rectangle = {{{u1, v1}, {u1, v2}, {u2, v2}, {u2, v1}}};
  std::array<ModelVertex, 4> vertices{};
  for (std::size_t k = 0; k < 4; ++k) {
    vertices[k] = ModelVertex{rectangle[k][0] / 16.0f, rectangle[k][1] / 16.0f, corners[k][0] / 16.0f,
                              corners[k][1] / 16.0f, corners[k][2] / 16.0f};
  }
  return vertices;
}

Direction shade_direction(const std::array<ModelVertex, 4>& vertices) {
  const ModelVertex& v0 = vertices[0];
  const ModelVertex& v1 = vertices[1];
  const ModelVertex& v2 = vertices[2];
  const Vec3f a = {v1.x - v0.x, v1.y - v0.y, v1.z - v0.z};
  const Vec3f b = {v2.x - v0.x, v2.y - v0.y, v2.z - v0.z};
  Vec3f n = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  const float inverse_length = 1.0f / std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // Corners in a line give a zero length and an infinite inverse; a length that overflows gives an
  // inverse of 0. Both end as a zero normal, which leaves the choice at up.
  if (std::isfinite(inverse_length) && inverse_length > 0.0f) {
    for (float& component : n) component *= inverse_length;
  } else {
    n = {0, 0, 0};
  }
  Direction choice = Direction::Up;
  float score = 0.0f;
  for (std::uint8_t i = 0; i < Direction::kCount; ++i) {
    const auto& unit = kDirectionUnits[i];
    const float dot =
        n[0] * static_cast<float>(unit[0]) + n[1] * static_cast<float>(unit[1]) + n[2] * static_cast<float>(unit[2]);
    // The strict comparison settles ties by code order: a normal halfway between up and south
    // stays up.
    if (dot > score) {
      choice = Direction::at(i);
      score = dot;
    }
  }
  return choice;
}

namespace {

// One quarter turn about x: (x, y, z) → (x, z, −y); about y: (x, y, z) → (−z, y, x).
template <typename T>
std::array<T, 3> turn(std::array<T, 3> v, std::uint16_t x, std::uint16_t y) {
  // Checked before dividing, because 100 / 90 would otherwise pass as one quarter turn.
  if (!is_right_angle(x) || !is_right_angle(y)) fatal(kBrokenRotation);
  // The x turns must come first, as the order changes the result. With x = 90 and y = 90, north
  // (0, 0, -1) becomes down (0, -1, 0) and the y turn leaves it there; y first would give east.
  for (int i = 0; i < x / 90; ++i) v = {v[0], v[2], -v[1]};
  for (int i = 0; i < y / 90; ++i) v = {-v[2], v[1], v[0]};
  return v;
}

}  // namespace

std::array<std::int32_t, 3> rotate_vector(const std::array<std::int32_t, 3>& v, std::uint16_t x, std::uint16_t y) {
  return turn(v, x, y);
}

Vec3f rotate_vector(const Vec3f& v, std::uint16_t x, std::uint16_t y) { return turn(v, x, y); }

Direction rotate_direction(Direction direction, std::uint16_t x, std::uint16_t y) {
  // Without this early return the zero vector of `None` would match no table entry and reach the
  // fatal call.
  if (direction == Direction::None) return direction;
  const auto turned = turn(direction.unit(), x, y);
  // Integer vectors make exact comparison possible; quarter turns only swap and negate components.
  for (std::uint8_t i = 0; i < Direction::kCount; ++i) {
    if (kDirectionUnits[i] == turned) return Direction::at(i);
  }
  fatal(kBrokenRotation);
}

}  // namespace geometry
}  // namespace loam
