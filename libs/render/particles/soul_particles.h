#pragma once

// Slow soul-sprite particles: a small random push, the spawn's drift, drag and no gravity.

#include <cstdint>
#include <vector>

#include "render/particles/particle_system.h"

namespace loam {

struct SoulParticle {
  ParticleMotion motion;
  float quad_size = 0;
  std::int32_t age = 0;
  std::int32_t lifetime = 0;
  bool stopped = false;
  bool on_ground = false;
};

struct SoulParticles {
  // This family draws no sprite index; only the seed generator is used.
  ParticleSystem<SoulParticle> system;
  SpriteSlot sprites;

  static SoulParticles make(std::uint64_t t);

  void step(std::uint64_t now, const ParticleWorld& world, std::vector<ParticleSpawn> spawns);
  void update(std::uint64_t now, const ParticleWorld& world);
};

inline constexpr double kSoulBoxSize = static_cast<double>(0.3f);

namespace soul_particles {

SoulParticle make_soul(const ParticleSpawn& spawn, Lcg48Random& seeds);
bool particle_drag_step(SoulParticle& particle, const ParticleWorld& world, ParticleShapeCache& cache);

}  // namespace soul_particles
}  // namespace loam
