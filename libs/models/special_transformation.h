#pragma once

// The placement of built-in item geometry (banners) in the item's space: two rotations about a
// component-wise scale, then a translation. Item models read it from JSON; placed banners build it.

#include <nlohmann/json_fwd.hpp>

#include "core/error.h"
#include "core/vector_math.h"

namespace loam {

struct SpecialTransformation {
  Quat left_rotation;
  Quat right_rotation;
  Vec3 translation{0, 0, 0};  // block units
  Vec3 scale{1, 1, 1};        // each component's magnitude above 1e-8 when read from JSON

  // translation + left(scale * right(p)).
  Vec3 map_point(Vec3 p) const;
  // left(right(n) / scale), made unit length, or zero when it has no length to divide by.
  Vec3 map_normal(Vec3 n) const;

  friend bool operator==(const SpecialTransformation&, const SpecialTransformation&) = default;
};

namespace special_transformation {

// The 32-bit float nearest to 1e-8: a scale component must be larger in magnitude.
inline constexpr float kMinScale = 1e-8f;

// 2 (u . v) u + (w * w - u . u) v + 2 w (u x v), with u the vector part of q.
Vec3 rotate(Quat q, Vec3 v);
// n * (1 / |n|) when that factor is a positive finite float, else (0, 0, 0).
Vec3 normalize_or_zero(Vec3 n);

// An absent value gives the identity.
Result<SpecialTransformation> parse(const nlohmann::json* value);
Result<Vec3> parse_special_vector(const nlohmann::json* value, Vec3 fallback);
Result<Quat> parse_special_quaternion(const nlohmann::json* value);

}  // namespace special_transformation
}  // namespace loam
