/*
 * Advances the camera values once per tick, interpolates them for a frame between ticks, and does
 * the reach and experience arithmetic. Each step moves the current values into the previous ones,
 * and the PlayerView methods blend the two by a fraction that is clamped first. Experience changes
 * are worked out on local copies and stored only once they succeed.
 */
#include "session/entities/player_view.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "core/saturating.h"
#include "core/sine_table.h"

namespace loam {

namespace {

// Bounds the level loop in add_points, so a huge amount of points ends in failure rather than a
// very long run.
constexpr int kMaxLevelSteps = 4096;

using Matrix = std::array<std::array<float, 4>, 4>;  // m[column][row]

Matrix identity() {
  Matrix m{};
  for (std::size_t i = 0; i < 4; ++i) m[i][i] = 1.0f;
  return m;
}

// Computes a * b for column vectors, so b acts on a point before a does.
Matrix multiply(const Matrix& a, const Matrix& b) {
  Matrix out{};
  for (std::size_t c = 0; c < 4; ++c) {
    for (std::size_t r = 0; r < 4; ++r) {
      float sum = 0.0f;
      for (std::size_t k = 0; k < 4; ++k) sum += a[k][r] * b[c][k];
      out[c][r] = sum;
    }
  }
  return out;
}

Matrix translation(float x, float y, float z) {
  Matrix m = identity();
  m[3][0] = x;
  m[3][1] = y;
  m[3][2] = z;
  return m;
}

Matrix rotation_z(float radians) {
  Matrix m = identity();
  const float c = std::cos(radians), s = std::sin(radians);
  m[0][0] = c;
  m[0][1] = s;
  m[1][0] = -s;
  m[1][1] = c;
  return m;
}

Matrix rotation_x(float radians) {
  Matrix m = identity();
  const float c = std::cos(radians), s = std::sin(radians);
  m[1][1] = c;
  m[1][2] = s;
  m[2][1] = -s;
  m[2][2] = c;
  return m;
}

constexpr float kDegreesToRadians = 0.017453292f;

}  // namespace

void set_fov_effect_scale(float& stored, float scale) {
  // NaN must be stopped here, because clamp would pass it through to every later field-of-view
  // step.
  if (std::isfinite(scale)) stored = std::clamp(scale, 0.0f, 1.0f);
}

void step_view(PlayerView& v, const std::array<double, 3>& position, float eye_height, float speed_ratio, bool flying,
               float fov_effect_scale) {
  // Each previous value has to be taken before its current one is overwritten, or interpolation
  // would have no distance to cover.
  v.previous_position = v.current_position;
  v.current_position = position;
  v.previous_eye_height = v.current_eye_height;
  // Covers half of the remaining gap per step: from 1.62 toward 1.27 the first step gives 1.445.
  v.current_eye_height += (eye_height - v.current_eye_height) * 0.5f;
  float f = (speed_ratio + 1.0f) * 0.5f;
  if (flying) f *= 1.1f;
  // The scale weakens only the departure from 1, so scale 0 aims at 1 whatever the speed. With
  // ratio 1.3, no flying and scale 1, f is 1.15, and a modifier of 1 moves halfway to 1.075.
  const float target = 1.0f + (f - 1.0f) * fov_effect_scale;
  v.previous_fov = v.current_fov;
  v.current_fov = std::min(1.5f, std::max(0.1f, v.current_fov + (target - v.current_fov) * 0.5f));
}

void settle_dead_bob(PlayerView& v, const DeadViewRules& rules) {
  // The current walk is not advanced here, so copying it makes both values equal and the bob's
  // phase stops changing with t.
  if (rules.steps_walk) v.previous_walk = v.current_walk;
  v.previous_bob = v.current_bob;
  v.current_bob += (0.0f - v.current_bob) * 0.4f;
}

float clamp_fraction(float t) {
  if (!(t >= 0.0f)) t = 0.0f;
  if (t > 1.0f) t = 1.0f;
  return t;
}

std::array<double, 3> PlayerView::eye_position(float t) const {
  t = clamp_fraction(t);
  const double td = t;
  std::array<double, 3> p{};
  // Positions blend in double, while the eye height blends in float and is added to y afterwards.
  for (std::size_t i = 0; i < 3; ++i) p[i] = previous_position[i] + (current_position[i] - previous_position[i]) * td;
  const float e = previous_eye_height + (current_eye_height - previous_eye_height) * t;
  p[1] += e;
  return p;
}

float PlayerView::fov_modifier(float t) const {
  t = clamp_fraction(t);
  return previous_fov + (current_fov - previous_fov) * t;
}

std::array<std::array<float, 4>, 4> PlayerView::bob_transform(float t) const {
  t = clamp_fraction(t);
  // The walk distance runs on past its current value by t: the camera leads the step.
  const float g = -(current_walk + (current_walk - previous_walk) * t) * 3.1415927f;
  const float h = previous_bob + (current_bob - previous_bob) * t;
  const float sin_g = sine_table::sin_f64(g);
  const float cos_g = sine_table::cos_f64(g);
  const float cos_tilt = sine_table::cos_f64(g - 0.2f);
  // A point is tilted about x first, then rolled about z, then shifted. All three amounts scale
  // with the bob h, so h = 0 leaves the identity.
  const Matrix m = multiply(multiply(translation(sin_g * h * 0.5f, -std::abs(cos_g * h), 0.0f),
                                     rotation_z(sin_g * h * 3.0f * kDegreesToRadians)),
                            rotation_x(std::abs(cos_tilt * h) * 5.0f * kDegreesToRadians));
  return m;
}

bool crafting_table_in_reach(const std::array<double, 3>& player_position, const IVec3& block, Pose pose,
                             bool creative) {
  const std::array<double, 3> eye{player_position[0], player_position[1] + pose_eye_height(pose), player_position[2]};
  const std::array<double, 3> low{static_cast<double>(block.x), static_cast<double>(block.y),
                                  static_cast<double>(block.z)};
  double squared = 0.0;
  for (std::size_t i = 0; i < 3; ++i) {
    // Clamping each axis finds the cube's nearest point to the eye; an eye inside the cube gets
    // distance 0.
    const double nearest = std::clamp(eye[i], low[i], low[i] + 1.0);
    squared += (eye[i] - nearest) * (eye[i] - nearest);
  }
  // Squared limits of 9 blocks in creative and 8.5 otherwise; an eye exactly at the limit is out
  // of reach.
  return squared < (creative ? 81.0 : 72.25);
}

std::optional<std::int32_t> Experience::points_needed(std::int32_t level) {
  // Widened so that 9 * l cannot overflow before the range check. The pieces give 35 at level 14,
  // 37 at 15 and 112 at 30.
  const std::int64_t l = level;
  std::int64_t needed = 0;
  if (l < 15) {
    needed = 2 * l + 7;
  } else if (l < 30) {
    needed = 5 * l - 38;
  } else {
    needed = 9 * l - 158;
  }
  if (needed > std::numeric_limits<std::int32_t>::max() || needed < std::numeric_limits<std::int32_t>::min())
    return std::nullopt;
  return static_cast<std::int32_t>(needed);
}

bool Experience::add_points(ExperienceView& experience, std::int32_t& score, std::int32_t points) {
  if (!std::isfinite(experience.progress) || experience.level < 0) return false;
  float progress = experience.progress;
  std::int32_t level = experience.level;
  std::int32_t total = std::max<std::int32_t>(0, saturating_add(experience.total, points));
  const std::optional<std::int32_t> first = points_needed(level);
  if (!first) return false;
  // Points become a fraction of the current level's need, so passing a level means rescaling. Ten
  // points at level 0 with no progress give 10/7; the 3/7 left over times 7/9 is 1/3 of level 1,
  // or 3 of its 9 points.
  progress += static_cast<float>(points) / static_cast<float>(*first);
  int steps = 0;
  while (true) {
    if (progress < 0.0f) {
      if (level == 0) {
        // Below level 0 there is nothing left to take, so the total is cleared along with the
        // progress.
        total = 0;
        progress = 0.0f;
      } else {
        const auto before = points_needed(level);
        const auto after = points_needed(level - 1);
        if (!before || !after) return false;
        level -= 1;
        // The shortfall is rescaled to the lower level and counted back from its top: 2 points off
        // an empty level 1 give -2/9, then -2/7 + 1 = 5/7 of level 0.
        progress = progress * static_cast<float>(*before) / static_cast<float>(*after) + 1.0f;
      }
    } else if (progress >= 1.0f) {
      const auto before = points_needed(level);
      if (level < std::numeric_limits<std::int32_t>::max()) ++level;
      const auto after = points_needed(level);
      if (!before || !after) return false;
      progress = (progress - 1.0f) * static_cast<float>(*before) / static_cast<float>(*after);
    } else {
      break;
    }
    if (++steps >= kMaxLevelSteps) return false;
  }
  if (!std::isfinite(progress)) return false;
  // Nothing is written before this point, so every earlier return leaves the record and score
  // untouched.
  experience.progress = progress;
  experience.level = level;
  experience.total = total;
  score = saturating_add(score, points);
  return true;
}

}  // namespace loam
