/*
 * Advances a player by one tick of walking, fluid travel, creative flight or spectator flight, and
 * a falling block by one tick of its own. The player paths share TravelMotion and one order: drop
 * tiny velocities, add the input turned by the yaw, move, then damp the velocity for the next
 * tick. Collisions are judged by comparing the wanted motion with the motion made, so both are
 * kept until the end. Where the environment has no surface, default slipperiness and plain stops
 * replace bounces, climbing and surface slowing.
 */
#include "session/entities/travel.h"

#include <algorithm>
#include <cmath>

#include "core/saturating.h"
#include "core/sine_table.h"
#include "session/entities/fire_contact.h"
#include "session/entities/movement_attributes.h"
#include "session/items/location_enchantments.h"
#include "world/fluid_entity.h"

namespace loam::travel {
namespace {

// Shrinks the support probe at the sides, so a wall that merely touches the player does not count
// as ground, and reaches this much further down.
constexpr double kEdgeInset = 0.0000001;
// The square of kStill, so the horizontal speed can be tested without a square root.
constexpr double kStillSquared = 9e-6;
constexpr double kStill = 0.003;
// Horizontal shortfalls below this are rounding, not hits; vertical motion is compared exactly.
constexpr float kCollisionSlack = 1e-5f;
constexpr double kFlightDamping = 0.6;
// About 0.6 * 0.91, matching Friction::drag() at the default slipperiness of 0.6.
constexpr double kGroundDrag = 0.546000063419342;
constexpr double kAirDrag = 0.9100000262260437;

struct Yaw {
  double sin = 0.0;
  double cos = 0.0;
};

// The shared sine table read at the yaw turned to radians in single precision.
Yaw yaw_of(float degrees) {
  // The product is rounded to float before widening; doing it in double could select another table
  // entry.
  const double radians = static_cast<double>(degrees * 0.017453292f);
  return Yaw{static_cast<double>(sine_table::sin_f64(radians)), static_cast<double>(sine_table::cos_f64(radians))};
}

// The input vector, scaled down while using an item or moving slowly, with the diagonal correction
// that keeps a square stick from moving faster along the diagonal.
std::array<double, 2> shape_input(const TravelInput& in) {
  const float length = std::sqrt(in.forward * in.forward + in.strafe * in.strafe);
  // Besides ignoring a tiny stick movement, this keeps the divisions below away from a zero
  // length.
  if (length < 1e-4f) return {0.0, 0.0};
  // The input is normalised, so a half-pressed stick counts as a full one. Positive strafe points
  // to negative local x.
  float ux = -in.strafe / length * 0.98f;
  float uz = in.forward / length * 0.98f;
  if (in.using_item != 0) {
    ux *= 0.2f;
    uz *= 0.2f;
  }
  if (in.moving_slowly != 0) {
    ux *= 0.3f;
    uz *= 0.3f;
  }
  const float n = std::sqrt(ux * ux + uz * uz);
  const float inverse = 1.0f / n;
  const float vx = ux * inverse, vz = uz * inverse;
  const float ax = std::abs(vx), az = std::abs(vz);
  const float r = std::min(ax, az) / std::max(ax, az);
  // The root is the distance from the centre to the edge of the unit square in this direction.
  // Straight input has r = 0 and keeps 0.98; a full diagonal has r = 1, giving 1.386, which is
  // capped at 1.
  const float k = std::min(std::sqrt(r * r + 1.0f) * n, 1.0f);
  return {static_cast<double>(vx * k), static_cast<double>(vz * k)};
}

// Turns the local input into world axes: at yaw 0 forward adds to +z, at yaw 90 to -x. The height
// is left alone.
void accelerate(DVec3& v, const std::array<double, 2>& m, float speed, const Yaw& yaw) {
  const double c = speed;
  const double ax = c * m[0], az = c * m[1];
  v[0] += ax * yaw.cos - az * yaw.sin;
  v[2] += az * yaw.cos + ax * yaw.sin;
}

struct Friction {
  float factor = 1.0f;
  float speed = 0.02f;
  // Multiplied in float before widening, so the rounding matches single-precision drag.
  double drag() const { return static_cast<double>(factor * 0.91f); }
};

Friction ground_or_air(bool on_ground, float slipperiness, float ground_speed, bool sprinting) {
  if (on_ground) {
    const float f = std::clamp(slipperiness, 0.0f, 1.0f);
    // Slippery ground gives less push, since it also keeps more speed: at 0.98 the factor is 0.216
    // / 0.941, about 0.23. The float 0.6 widens to slightly more than 0.6, so default ground takes
    // this branch too, with a factor of about 1.
    const float speed = static_cast<double>(f) > 0.6 ? ground_speed * (0.21600002f / (f * f * f)) : ground_speed;
    return Friction{f, speed};
  }
  return Friction{1.0f, sprinting ? 0.025999999f : 0.02f};
}

// Damping alone would only approach zero. The horizontal axes are judged together, so a slow
// sideways drift survives while the other axis is moving.
void settle_small(DVec3& v) {
  if (v[0] * v[0] + v[2] * v[2] < kStillSquared) v[0] = v[2] = 0.0;
  if (std::abs(v[1]) < kStill) v[1] = 0.0;
}

void jump(TravelMotion& motion, const TravelInput& input, float power, const Yaw& yaw) {
  if (static_cast<double>(power) > static_cast<double>(1e-5f)) {
    // Keeps a faster rise that is already under way instead of cutting it down to the jump power.
    motion.velocity[1] = std::max(motion.velocity[1], static_cast<double>(power));
    if (input.sprinting != 0) {
      motion.velocity[0] += -0.2 * yaw.sin;
      motion.velocity[2] += 0.2 * yaw.cos;
    }
  }
  // Set even when the power was too small to lift. Callers test the value before counting it down,
  // so with jump held the next one comes 10 ticks later at the earliest.
  motion.jump_cooldown = 10;
}

struct Collisions {
  bool vertical = false;
  bool landed = false;
  bool x = false;
  bool z = false;
  bool any() const { return vertical || x || z; }
};

// Takes the wanted motion w and the motion made r, and moves the player by r. It overwrites
// on_ground, so whatever needs last tick's ground state must read it earlier.
Collisions book_move(TravelMotion& motion, const DVec3& w, const DVec3& r) {
  Collisions c;
  c.vertical = r[1] != w[1];
  // Only a blocked downward motion lands. With no downward velocity a player on the floor counts
  // as airborne, so walking relies on the gravity added at the end of the previous tick.
  c.landed = w[1] < 0.0 && r[1] != w[1];
  c.x = std::abs(w[0] - r[0]) >= static_cast<double>(kCollisionSlack);
  c.z = std::abs(w[2] - r[2]) >= static_cast<double>(kCollisionSlack);
  for (int a = 0; a < 3; ++a) motion.position[a] += r[a];
  motion.on_ground = c.landed;
  return c;
}

// Tells running into a wall from grazing it, by the angle between the input and the motion made: 8
// degrees or more is hard, and so is a hit with almost no input or motion. If rounding pushes the
// cosine above 1, acos gives NaN, which compares false and counts as a graze.
bool hard_collision(const Collisions& c, const std::array<double, 2>& m, const Yaw& yaw, const DVec3& r) {
  if (!c.x && !c.z) return false;
  const double dx = m[0] * yaw.cos - m[1] * yaw.sin;
  const double dz = m[0] * yaw.sin + m[1] * yaw.cos;
  const double d2 = dx * dx + dz * dz;
  const double r2 = r[0] * r[0] + r[2] * r[2];
  if (d2 < static_cast<double>(1e-5f) || r2 < static_cast<double>(1e-5f)) return true;
  return std::acos((dx * r[0] + dz * r[2]) / std::sqrt(d2 * r2)) >= static_cast<double>(0.13962634f);
}

double effective_gravity(const TravelValues& values, double vy) {
  // Slow falling caps gravity at 0.01 only when not rising, so a jump still slows at the normal
  // rate.
  return values.slow_falling != 0 && vy <= 0.0 ? std::min(values.gravity, 0.01) : values.gravity;
}

void vertical_update(double& vy, const TravelValues& values) {
  if (values.levitation) {
    // Replaces gravity with a pull of one fifth towards the target speed: level 1 aims at 0.1, so
    // from rest the velocity becomes 0.02, then 0.0196 after damping.
    vy += ((static_cast<double>(*values.levitation) + 1.0) * 0.05 - vy) * 0.2;
  } else {
    vy -= effective_gravity(values, vy);
  }
  vy *= static_cast<double>(0.98f);
}

bool is_climbable(Climbing answer) { return answer != Climbing::NotClimbable; }

// Wanted is the motion after the edge back-off, made is what the blocks allowed; the velocity
// itself is not shortened by either.
struct Move {
  DVec3 wanted{};
  DVec3 made{};
  Collisions collisions;
};

// The edge back-off, the move and its bookkeeping shared by walking and swimming.
Move guarded_move(TravelMotion& motion, const TravelEnvironment& env) {
  Move move;
  move.wanted = back_off_from_edge(movement::player_box(motion.position, env.height), motion.velocity, motion.on_ground,
                                   env.fall_distance, movement::kPlayerStepHeight, env.descend, env.shapes);
  if (env.surface != nullptr) env.surface->store_wanted_motion(move.wanted);
  // Still uses the ground state of the previous tick, so it must run before book_move replaces it.
  move.made = movement::move_box_against_blocks(motion.position, env.height, move.wanted, motion.on_ground, env.shapes);
  move.collisions = book_move(motion, move.wanted, move.made);
  return move;
}

// The velocity (not the shortened motion) is reflected and slowed.
void bounce_and_slow(TravelMotion& motion, const TravelEnvironment& env, const Move& move) {
  DVec3& v = motion.velocity;
  const DVec3& w = move.wanted;
  const DVec3& r = move.made;
  const Collisions& c = move.collisions;
  if (c.any()) {
    // Needs a surface, and the position has already been moved, so the surface is asked about the
    // place of arrival. A factor of 0 stops the axis; the vertical velocity is replaced, not
    // scaled.
    const auto [b, vertical] = env.surface->landing_bounce(motion.position, w, r);
    if (c.x) v[0] *= -b;
    if (c.z) v[2] *= -b;
    if (c.vertical) v[1] = vertical;
  }
  const double k = env.surface->surface_effects(motion.position, r, c.landed);
  v[0] *= k;
  v[2] *= k;
}

}  // namespace

// Rounds down, so -0.2 lies in block -1, and saturates where a plain cast of a huge value would be
// undefined.
IVec3 floored(const DVec3& p) {
  return IVec3{saturating_floor<std::int32_t>(p[0]), saturating_floor<std::int32_t>(p[1]),
               saturating_floor<std::int32_t>(p[2])};
}

// Shortens a horizontal move until there is support within step_height below the shifted box.
// Upward moves and players not near the ground pass through unchanged.
DVec3 back_off_from_edge(const Aabb& box, const DVec3& movement, bool on_ground, double fall_distance,
                         float step_height, bool back_off, const BlockShapeSource& shapes) {
  if (!back_off || movement[1] > 0.0) return movement;
  const double s = step_height;
  const auto free_below = [&](double depth, double ox, double oz) {
    const Aabb probe{{box.min[0] + kEdgeInset + ox, box.min[1] - depth - kEdgeInset, box.min[2] + kEdgeInset + oz},
                     {box.max[0] - kEdgeInset + ox, box.min[1], box.max[2] - kEdgeInset + oz}};
    return movement::box_is_free(probe, shapes);
  };
  // A player who has just dropped less than a step still counts as grounded if support lies within
  // the rest of that step.
  const bool above_ground = on_ground || (fall_distance < s && !free_below(s - fall_distance, 0.0, 0.0));
  if (!above_ground) return movement;
  double x = movement[0], z = movement[2];
  const double dx = x > 0.0 ? kBackOffStep : x < 0.0 ? -kBackOffStep : 0.0;
  const double dz = z > 0.0 ? kBackOffStep : z < 0.0 ? -kBackOffStep : 0.0;
  // Snapping the last partial step to 0 keeps the value from crossing zero, so the loops end.
  const auto shorten = [](double& v, double step) { v = std::abs(v) <= kBackOffStep ? 0.0 : v - step; };
  while (x != 0.0 && free_below(s, x, 0.0)) shorten(x, dx);
  while (z != 0.0 && free_below(s, 0.0, z)) shorten(z, dz);
  // Each axis alone may be supported while the two together overhang an outer corner, so both are
  // shortened in turn.
  while (x != 0.0 && z != 0.0 && free_below(s, x, z)) {
    shorten(x, dx);
    shorten(z, dz);
  }
  return DVec3{x, movement[1], z};
}

TravelResult land_move(TravelMotion& motion, const TravelInput& input, const TravelValues& values,
                       const TravelEnvironment& env) {
  DVec3& v = motion.velocity;
  const Yaw yaw = yaw_of(input.yaw_degrees);
  const std::uint8_t cooldown = motion.jump_cooldown;
  motion.jump_cooldown = cooldown > 0 ? cooldown - 1 : 0;
  settle_small(v);
  if (input.jump != 0) {
    // Jumping leaves on_ground set, so the tick of the jump still uses ground friction and ground
    // speed below.
    if (cooldown < 2 && motion.on_ground) jump(motion, input, values.jump_velocity, yaw);
  } else {
    // Letting go clears the wait, so tapping jump can repeat sooner than holding it.
    motion.jump_cooldown = 0;
  }
  const float slipperiness = env.surface != nullptr ? values.slipperiness : 0.6f;
  const Friction friction = ground_or_air(motion.on_ground, slipperiness, values.movement_speed, input.sprinting != 0);
  const std::array<double, 2> m = shape_input(input);
  accelerate(v, m, friction.speed, yaw);

  if (env.surface != nullptr) {
    const Climbing climb = env.surface->climbable(motion.position);
    if (is_climbable(climb)) {
      v[0] = std::clamp(v[0], static_cast<double>(-0.15f), static_cast<double>(0.15f));
      v[2] = std::clamp(v[2], static_cast<double>(-0.15f), static_cast<double>(0.15f));
      const double held = std::max(v[1], static_cast<double>(-0.15f));
      // Descending means holding on to a ladder, so the slide stops at 0; on scaffolding it
      // continues down at up to 0.15.
      v[1] = held < 0.0 && env.descend && climb != Climbing::Scaffolding ? 0.0 : held;
    }
  }

  const Move move = guarded_move(motion, env);
  const Collisions& c = move.collisions;
  if (env.surface != nullptr) {
    bounce_and_slow(motion, env, move);
    // Asked again after the move, because the player may have entered or left the climbable block.
    // Gravity still follows: with gravity 0.08 the 0.2 ends as 0.1176.
    if ((input.jump != 0 || c.x || c.z) && is_climbable(env.surface->climbable(motion.position))) v[1] = 0.2;
  } else {
    if (c.x) v[0] = 0.0;
    if (c.z) v[2] = 0.0;
    if (c.vertical) v[1] = 0.0;
  }
  const double drag = friction.drag();
  v[0] *= drag;
  vertical_update(v[1], values);
  v[2] *= drag;
  return TravelResult{hard_collision(c, m, yaw, move.made), move.made};
}

TravelResult fluid_move(TravelMotion& motion, const TravelInput& input, const TravelValues& values,
                        const FluidTravel& fluid, const TravelEnvironment& env) {
  DVec3& v = motion.velocity;
  // Sinking by choice works in water only and comes before small velocities are dropped.
  if (!fluid.lava && env.descend) v[1] -= static_cast<double>(0.04f);
  const std::uint8_t cooldown = motion.jump_cooldown;
  motion.jump_cooldown = cooldown > 0 ? cooldown - 1 : 0;
  settle_small(v);
  const Yaw yaw = yaw_of(input.yaw_degrees);
  const double H = fluid.height;
  if (input.jump != 0) {
    // Swimming up needs no cooldown. Standing in fluid no deeper than 0.4 makes an ordinary jump
    // instead.
    if (H > 0.0 && !(motion.on_ground && H <= 0.4)) {
      v[1] += static_cast<double>(0.04f);
    } else if (cooldown < 2 && motion.on_ground) {
      jump(motion, input, values.jump_velocity, yaw);
    }
  } else {
    motion.jump_cooldown = 0;
  }
  // Looking up lifts a swimmer only with jump held or fluid above, while looking level or down
  // always steers.
  if (!fluid.lava && fluid.swimming && (input.jump != 0 || fluid.look_y <= 0.0 || fluid.fluid_above)) {
    const double e = fluid.look_y < -0.2 ? 0.085 : 0.06;
    v[1] += (fluid.look_y - v[1]) * e;
  }
  // Gravity and vertical speed are captured here because the move and its bounces may change the
  // velocity before the sinking step uses them.
  const double g = effective_gravity(values, v[1]);
  const double vy0 = v[1];

  float f = 0.0f;
  float speed = 0.02f;
  if (!fluid.lava) {
    f = input.sprinting != 0 ? 0.9f : 0.8f;
    float q = fluid.water_efficiency;
    if (!motion.on_ground) q *= 0.5f;
    if (q > 0.0f) {
      // Efficiency blends water handling towards land, at half strength off the ground. With q =
      // 0.5 a drag of 0.8 becomes 0.673 and a movement speed of 0.1 gives 0.06.
      f += (0.54600006f - f) * q;
      speed = (values.movement_speed - 0.02f) * q + 0.02f;
    }
    // Comes after the blend so that it overrides it; the acceleration is kept.
    if (values.dolphins_grace != 0) f = 0.96f;
  }
  const std::array<double, 2> m = shape_input(input);
  accelerate(v, m, speed, yaw);

  // The climb-out probe measures its height from before the move.
  const double y_before = motion.position[1];
  const Move move = guarded_move(motion, env);
  const Collisions& c = move.collisions;
  if (env.surface != nullptr) bounce_and_slow(motion, env, move);

  const auto falling_adjustment = [&] {
    if (g == 0.0 || input.sprinting != 0) return;
    // With gravity 0.08 both distances are the same number, so this never holds and 0.005 is
    // subtracted. With slow falling's 0.01, a velocity of 0 is set to -0.003, just enough for
    // settle_small to keep it next tick.
    if (vy0 <= 0.0 && std::abs(v[1] - 0.005) >= 0.003 && std::abs(v[1] - g / 16.0) < 0.003) {
      v[1] = -0.003;
    } else {
      v[1] -= g / 16.0;
    }
  };
  if (fluid.lava) {
    v[0] *= 0.5;
    v[2] *= 0.5;
    if (H <= 0.4) {
      v[1] *= static_cast<double>(0.8f);
      falling_adjustment();
    } else {
      v[1] *= 0.5;
    }
    // Added after the damping at either depth, so lava pulls down even where falling_adjustment is
    // skipped.
    v[1] -= g / 4.0;
  } else {
    // Set before the damping: 0.2 becomes 0.16, less the sinking step.
    if ((c.x || c.z) && env.surface != nullptr && is_climbable(env.surface->climbable(motion.position))) v[1] = 0.2;
    v[0] *= static_cast<double>(f);
    v[2] *= static_cast<double>(f);
    v[1] *= static_cast<double>(0.8f);
    falling_adjustment();
  }

  if ((c.x || c.z) && env.surface != nullptr) {
    // Looks at where the next tick would lead, 0.6 above the starting height. If that box holds
    // neither blocks nor fluid, the player is lifted over the bank; cells that cannot be read
    // prevent it.
    const DVec3 probe_at{motion.position[0] + v[0], y_before + v[1] + static_cast<double>(0.6f),
                         motion.position[2] + v[2]};
    const Aabb box = movement::player_box(probe_at, env.height);
    if (movement::box_is_free(box, env.shapes) &&
        !env.surface->fluid_or_unreadable_in(floored(box.min), floored(box.max))) {
      v[1] = static_cast<double>(0.3f);
    }
  }
  return TravelResult{hard_collision(c, m, yaw, move.made), move.made};
}

namespace {

double lift_of(const TravelInput& input, bool descend, float fly_speed) {
  // Jump and descend held together cancel out.
  const int direction = (input.jump != 0 ? 1 : 0) - (descend ? 1 : 0);
  return static_cast<double>(static_cast<float>(direction) * fly_speed * 3.0f);
}

}  // namespace

TravelResult creative_flight(TravelMotion& motion, const TravelInput& input, const TravelValues& values,
                             const TravelEnvironment& env) {
  DVec3& v = motion.velocity;
  v[1] += lift_of(input, env.descend, env.fly_speed);
  motion.jump_cooldown = 0;
  settle_small(v);
  const Yaw yaw = yaw_of(input.yaw_degrees);
  // Factor 1 gives the air drag of 0.91, and sprinting doubles the thrust; on the ground the
  // walking values replace both.
  Friction friction{1.0f, input.sprinting != 0 ? env.fly_speed * 2.0f : env.fly_speed};
  if (motion.on_ground) {
    const float slipperiness = env.surface != nullptr ? values.slipperiness : 0.6f;
    friction = ground_or_air(true, slipperiness, values.movement_speed, input.sprinting != 0);
  }
  const std::array<double, 2> m = shape_input(input);
  accelerate(v, m, friction.speed, yaw);
  // A copy, because the bounces below change the velocity while hard_collision still needs the
  // motion made.
  const DVec3 w = v;
  if (env.surface != nullptr) env.surface->store_wanted_motion(w);
  const DVec3 r = movement::move_box_against_blocks(motion.position, env.height, w, motion.on_ground, env.shapes);
  const Collisions c = book_move(motion, w, r);
  const double b = env.surface != nullptr ? values.bounciness : 0.0;
  if (c.x) v[0] *= -b;
  if (c.z) v[2] *= -b;
  const double drag = friction.drag();
  v[0] *= drag;
  // Damping takes the place of gravity. Holding jump at fly speed 0.05 adds 0.15 per tick, which
  // settles at 0.375 blocks per tick.
  v[1] *= kFlightDamping;
  v[2] *= drag;
  return TravelResult{hard_collision(c, m, yaw, r), r};
}

TravelResult spectator_flight(TravelMotion& motion, const TravelInput& input, bool descend, float fly_speed,
                              float ground_speed) {
  DVec3& v = motion.velocity;
  v[1] += lift_of(input, descend, fly_speed);
  motion.jump_cooldown = 0;
  settle_small(v);
  const Yaw yaw = yaw_of(input.yaw_degrees);
  double drag = kAirDrag;
  // Only the value 1 doubles the speed here, whereas creative flight accepts any non-zero value.
  float speed = input.sprinting == 1 ? fly_speed * 2.0f : fly_speed;
  if (motion.on_ground) {
    drag = kGroundDrag;
    speed = ground_speed;
  }
  accelerate(v, shape_input(input), speed, yaw);
  const DVec3 made = v;
  // No block is consulted, so the wanted motion is the motion made. Ground values can apply for
  // one tick at most, as on_ground is then cleared.
  for (int a = 0; a < 3; ++a) motion.position[a] += v[a];
  motion.on_ground = false;
  v[0] *= drag;
  v[2] *= drag;
  v[1] *= kFlightDamping;
  return TravelResult{false, made};
}

FallingBlockStep falling_block(FallingBlock& block, const IVec3& origin, const BlockShapeSource& shapes,
                               const FluidQueryContext* fluids, BubbleContactsSlot& contacts) {
  DVec3& v = block.motion;
  if (block.no_gravity == 0) v[1] -= 0.04;
  // The box is 0.98 wide and high, slightly smaller than a block, so it can fall through a
  // one-block shaft.
  const double w = static_cast<double>(0.49f);
  // Collision runs in coordinates relative to origin, so the shapes must use the same origin; the
  // stored position stays absolute.
  const double x = block.position[0] - origin.x, y = block.position[1] - origin.y, z = block.position[2] - origin.z;
  const Aabb box{{x - w, y, z - w}, {x + w, y + static_cast<double>(0.98f), z + w}};
  const DVec3 wanted = v;
  const DVec3 r = movement::move_box_against_blocks(box, wanted, false, 0.0f, shapes);
  for (int a = 0; a < 3; ++a) block.position[a] += r[a];
  FallingBlockStep step;
  step.made = r;
  step.horizontal_collision = std::abs(wanted[0] - r[0]) >= static_cast<double>(kCollisionSlack) ||
                              std::abs(wanted[2] - r[2]) >= static_cast<double>(kCollisionSlack);
  step.vertical_collision = r[1] != wanted[1];
  step.landed = wanted[1] < 0.0 && step.vertical_collision;
  if (std::abs(wanted[0] - r[0]) >= static_cast<double>(kCollisionSlack)) v[0] = 0.0;
  if (std::abs(wanted[2] - r[2]) >= static_cast<double>(kCollisionSlack)) v[2] = 0.0;
  if (step.vertical_collision) v[1] = 0.0;

  if (fluids == nullptr) {
    // Without fluid data the block still moves; the error is left in the slot for the caller.
    contacts = Result<std::vector<BubbleContact>>(fail("bubble column contacts are unavailable"));
  } else {
    fire_contact::ContactWalk walk(*fluids);
    // Takes the box from before the move together with the motion, so columns along the path can
    // be found.
    std::optional<std::vector<BubbleContact>> found = fluid::bubble_column_contacts(*fluids, box, r, wanted, walk);
    if (!found) {
      contacts = Result<std::vector<BubbleContact>>(fail("bubble column contacts cannot be evaluated"));
    } else {
      for (const BubbleContact& column : *found) {
        if (column.drag != 0) {
          // Contacts act one after another, each within its limit: a downward column stops at
          // -0.3, or -0.9 at its top. An upward one turns -0.04 into 0.02.
          v[1] = std::max(v[1] - 0.03, column.at_top != 0 ? -0.9 : -0.3);
        } else {
          v[1] = column.at_top != 0 ? std::min(v[1] + 0.1, 1.8) : std::min(v[1] + 0.06, 0.7);
        }
      }
      contacts = Result<std::vector<BubbleContact>>(std::move(*found));
    }
  }
  // Damping comes last, so it also weakens the push of the columns.
  for (double& c : v) c *= static_cast<double>(0.98f);
  return step;
}

}  // namespace loam::travel
