#pragma once

// Face directions, the corners of one face of a box, 3 x 3 matrices and the quarter turns of blockstate
// variants. Everything here is a pure function shared by model parsing, variant rotation and item meshes.

#include <array>
#include <cstdint>
#include <string_view>

#include "core/error.h"

namespace loam {

// A face direction as its byte code; `None` stands for no direction where one is optional.
struct Direction {
  enum Code : std::uint8_t { Down = 0, Up = 1, North = 2, South = 3, West = 4, East = 5, None = 255 };
  static constexpr std::uint8_t kCount = 6;

  Code code = None;

  constexpr Direction() = default;
  // Implicit, so that the codes stand for their directions.
  constexpr Direction(Code c) : code(c) {}

  // The six names, lower case, matched exactly.
  static Result<Direction> from_name(std::string_view name);
  // Directions 0 to 5 in code order.
  static constexpr Direction at(std::uint8_t index) { return Direction(static_cast<Code>(index)); }

  std::string_view name() const;
  // The unit vector; (0, 0, 0) for `None`.
  std::array<std::int32_t, 3> unit() const;

  friend constexpr bool operator==(Direction, Direction) = default;
};

// A corner of a quad: texture coordinates in fractions of the sprite, position in block units.
struct ModelVertex {
  float u = 0;
  float v = 0;
  float x = 0;
  float y = 0;
  float z = 0;
  friend bool operator==(const ModelVertex&, const ModelVertex&) = default;
};

using Vec3f = std::array<float, 3>;
// Stored column by column: entry (row i, column j) is at j * 3 + i; column j is the image of axis j.
using Mat3f = std::array<float, 9>;

namespace geometry {

inline constexpr Mat3f kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// The nearest 32-bit float to `value`, infinite beyond the float range as IEEE rounding makes it. The
// plain conversion of an out-of-range double is undefined in C++, and model numbers come from files.
float round_to_f32(double value);

// a × b.
Mat3f mat3_mul(const Mat3f& a, const Mat3f& b);
// M · p.
Vec3f mat3_apply(const Mat3f& m, const Vec3f& p);

// The four corners of face `direction` of the box from `from` to `to` (sixteenths), carrying the
// rectangle `uv` = u1, v1, u2, v2 (sixteenths) without face rotation; everything divided by 16.
std::array<ModelVertex, 4> box_face_vertices(Direction direction, const Vec3f& from, const Vec3f& to,
                                             const std::array<float, 4>& uv);

// The direction nearest to the normal of the quad's corners; up for a degenerate quad.
Direction shade_direction(const std::array<ModelVertex, 4>& vertices);

// True for the four quarter-turn angles a variant may use.
constexpr bool is_right_angle(std::uint32_t degrees) {
  return degrees == 0 || degrees == 90 || degrees == 180 || degrees == 270;
}

// `x` / 90 quarter turns about x, then `y` / 90 about y; both must be right angles.
std::array<std::int32_t, 3> rotate_vector(const std::array<std::int32_t, 3>& v, std::uint16_t x, std::uint16_t y);
Vec3f rotate_vector(const Vec3f& v, std::uint16_t x, std::uint16_t y);
// The direction of the turned unit vector; `None` stays `None`.
Direction rotate_direction(Direction direction, std::uint16_t x, std::uint16_t y);

}  // namespace geometry
}  // namespace loam
