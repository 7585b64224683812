#pragma once

// Droplets thrown up where something enters water: they fall, bounce along the ground with a coin
// toss for survival, and vanish inside a block's solid part or below a fluid surface.

#include <cstdint>
#include <optional>

#include "render/particles/particle_system.h"

namespace loam {

struct SplashParticle {
  std::uint64_t random_state = 0;  // the droplet's own generator, kept for its bounce draws
  ParticleMotion motion;
  std::uint64_t sprite_index = 0;
  float quad_size = 0;
  std::int32_t lifetime = 0;  // remaining ticks
  bool stopped = false;
  bool on_ground = false;
};

struct SurfaceParticles {
  ParticleSystem<SplashParticle> system;
  // The removal test's own cache, kept apart from the move's.
  ParticleShapeCache removal_shapes;
  SpriteSlot sprites;

  static SurfaceParticles make(std::uint64_t t);

  void step(std::uint64_t now, const ParticleWorld& world);
  void update(std::uint64_t now, const ParticleWorld& world, std::uint64_t sprite_count);
};

inline constexpr double kSplashBoxSize = static_cast<double>(0.01f);

namespace surface_particles {

SplashParticle make_splash(const ParticleSpawn& spawn, Lcg48Random& sprite_random, Lcg48Random& seeds,
                           std::int32_t sprite_count);

// One tick of one droplet; false removes it.
bool particle_physics_tick(SplashParticle& droplet, const ParticleWorld& world, ParticleShapeCache& move_shapes,
                           ParticleShapeCache& removal_shapes);

// Whether a point at block (bx, by, bz) with offsets lies below the solid top or fluid surface there.
bool inside_block_or_fluid(const ParticleWorld& world, ParticleShapeCache& removal_shapes, const DVec3& position);

}  // namespace surface_particles
}  // namespace loam
