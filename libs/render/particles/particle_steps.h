#pragma once

// Per-tick motion of the bubble-column bubbles and the lava-extinguish smoke. Their owners keep the
// queues and spawn them; these steps move one particle one tick and say whether it stays.

#include <cstdint>

#include "render/particles/particle_motion.h"

namespace loam {

// The motion of a particle: its box, where it was at the start of the last step, where it is now
// (x and z at the box centre, y at its bottom) and its velocity in blocks per tick.
struct ParticleMotion {
  ParticleBox box{};
  DVec3 previous_position{};
  DVec3 position{};
  DVec3 velocity{};
};

struct BubbleColumnParticle {
  ParticleMotion motion;
  std::uint64_t sprite_index = 0;
  float quad_size = 0;
  std::int32_t age = 0;
  std::int32_t lifetime = 0;
  float angle = 0;  // radians; only a current-down bubble turns it
  bool current_down = false;
  bool stopped = false;  // a latch: once a rising move is blocked the particle never moves again
  bool on_ground = false;
};

struct ExtinguishSmokeParticle {
  ParticleMotion motion;
  float quad_size = 0;
  float shade = 0;
  std::int32_t age = 0;
  std::int32_t lifetime = 0;
  bool stopped = false;
  bool on_ground = false;
};

namespace particle_motion {

// Applies an allowed move `m` of the requested `v`: moves the box, re-centres the position, latches
// `stopped` and sets `on_ground`; zeroes the horizontal velocities that were cut short.
void apply_move(ParticleMotion& motion, const DVec3& v, const DVec3& m, bool& stopped, bool& on_ground);

// Starts a particle's tick: keeps where it was and counts `age` up, held at the largest value. False
// when the particle had already lived its `lifetime`.
bool age_one_tick(ParticleMotion& motion, std::int32_t& age, std::int32_t lifetime);

// The collision move of the particle's velocity through `apply_move`, skipped once `stopped` latched.
void collide(ParticleMotion& motion, const ParticleWorld& world, ParticleShapeCache& cache, bool& stopped,
             bool& on_ground);

// Ground friction on the horizontal velocity of a particle that stands on a block.
void slow_on_ground(DVec3& velocity, bool on_ground);

// The collision box of a new particle of width `size` at (x, y, z): centred in x and z, bottom at y.
ParticleBox box_at(double x, double y, double z, double size);

// Whether the block holding `position` holds water; false in the demo world, at unloaded positions,
// for ids outside the registry and for states whose fluid cannot be read.
bool in_water(const ParticleWorld& world, const DVec3& position);

}  // namespace particle_motion

// One tick of a bubble of a bubble column; false removes it.
bool bubble_column_particle_step(BubbleColumnParticle& particle, const ParticleWorld& world, ParticleShapeCache& cache);
// One tick of a smoke puff; false removes it.
bool extinguish_smoke_particle_step(ExtinguishSmokeParticle& particle, const ParticleWorld& world,
                                    ParticleShapeCache& cache);

}  // namespace loam
