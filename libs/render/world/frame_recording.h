#pragma once

#include "core/vector_math.h"

namespace loam {

// The camera of a frame (f32 throughout): a right-handed projection with depth 0 at the near plane
// (0.05) and 1 at the far one (1024), and a view looking along a direction.
inline constexpr float kNearPlane = 0.05f;
inline constexpr float kFarPlane = 1024.0f;
// cos h / sin h of the first-person view's fixed 70 degrees.
inline constexpr float kFirstPersonFocal = 1.428148f;

// `focal` is cos h / sin h of half the vertical field of view.
Mat4 camera_projection(float aspect, float focal);
// (0, 1, 0), except when looking straight up or down: then across the view, following the yaw
// (radians); zero when even that has no direction.
Vec3 camera_up(Vec3 direction, float yaw);
Mat4 look_in_direction(Vec3 eye, Vec3 direction, Vec3 up);

}  // namespace loam
