#pragma once

// 32-bit float vectors, 4 by 4 matrices and rotation quaternions for geometry that must come out the
// same on every machine: every operation is written out term by term in a fixed order, so that with
// contraction off the results are exact to the bit.

#include <array>
#include <cmath>

namespace loam {

struct Vec2 {
  float x = 0, y = 0;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  friend bool operator==(const Vec3&, const Vec3&) = default;
};

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
  friend bool operator==(const Vec4&, const Vec4&) = default;
};

constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
constexpr Vec3 operator/(Vec3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
// Per axis.
constexpr Vec3 operator*(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
constexpr Vec3 operator/(Vec3 a, Vec3 b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }

constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Unit length; a zero vector (or one too short to have a direction) stays zero.
inline Vec3 normalized(Vec3 v) {
  const float length = std::sqrt(dot(v, v));
  if (!(length > 0.0f)) return {};
  return v / length;
}

// Column-major: `m[column][row]`, acting on column vectors.
struct Mat4 {
  std::array<std::array<float, 4>, 4> m{};

  static constexpr Mat4 identity() {
    Mat4 r;
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
    return r;
  }
  static constexpr Mat4 translation(Vec3 t) {
    Mat4 r = identity();
    r.m[3] = {t.x, t.y, t.z, 1.0f};
    return r;
  }

  friend bool operator==(const Mat4&, const Mat4&) = default;
};

constexpr Vec4 operator*(const Mat4& a, Vec4 v) {
  const auto row = [&](int r) { return a.m[0][r] * v.x + a.m[1][r] * v.y + a.m[2][r] * v.z + a.m[3][r] * v.w; };
  return {row(0), row(1), row(2), row(3)};
}

constexpr Mat4 operator*(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int c = 0; c < 4; ++c) {
    const Vec4 column = a * Vec4{b.m[c][0], b.m[c][1], b.m[c][2], b.m[c][3]};
    r.m[c] = {column.x, column.y, column.z, column.w};
  }
  return r;
}

// A point (w = 1) through the matrix, the w of the result dropped.
constexpr Vec3 transform_point(const Mat4& a, Vec3 p) {
  const Vec4 r = a * Vec4{p.x, p.y, p.z, 1.0f};
  return {r.x, r.y, r.z};
}

// A rotation x·i + y·j + z·k + w; the identity rotation by default.
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  friend bool operator==(const Quat&, const Quat&) = default;
};

// Hamilton product: `a * b` rotates by b first, then by a.
constexpr Quat operator*(Quat a, Quat b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// v rotated by q (q v q*, q taken as unit): v + w·t + u × t with t = 2·(u × v), u the vector part.
constexpr Vec3 rotate(Quat q, Vec3 v) {
  const Vec3 u{q.x, q.y, q.z};
  const Vec3 t = cross(u, v) * 2.0f;
  return v + t * q.w + cross(u, t);
}

// The rotation by `radians` about a unit axis.
inline Quat axis_angle(Vec3 axis, float radians) {
  const float half = radians * 0.5f;
  const float s = std::sin(half);
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
}

}  // namespace loam
