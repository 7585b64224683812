#pragma once

// Small bubbles that rise through water and vanish as soon as they leave it.

#include <cstdint>
#include <optional>
#include <vector>

#include "render/particles/particle_system.h"

namespace loam {

struct BubbleParticleRecord {
  ParticleMotion motion;
  std::uint64_t sprite_index = 0;
  float quad_size = 0;
  std::int32_t lifetime = 0;  // remaining ticks
  bool stopped = false;
};

struct BubbleParticles {
  ParticleSystem<BubbleParticleRecord> system;
  SpriteSlot sprites;

  // Seeded from one clock reading: sprites with t, particle seeds with t + 1.
  static BubbleParticles make(std::uint64_t t);

  // The frame step: files the frame's spawns, polls the sprite set, then catches up to `now`.
  void step(std::uint64_t now, const ParticleWorld& world, std::vector<ParticleSpawn> spawns);
  // The catch-up with a known sprite count; 0 discards due spawns.
  void update(std::uint64_t now, const ParticleWorld& world, std::uint64_t sprite_count);
};

inline constexpr double kBubbleBoxSize = static_cast<double>(0.02f);

namespace bubble_particles {

// A live bubble from a spawn; the sprite count must be positive.
BubbleParticleRecord make_bubble(const ParticleSpawn& spawn, Lcg48Random& sprite_random, Lcg48Random& seeds,
                                 std::int32_t sprite_count);

// One tick of one bubble; false removes it.
bool particle_age_step(BubbleParticleRecord& bubble, const ParticleWorld& world, ParticleShapeCache& cache);

}  // namespace bubble_particles
}  // namespace loam
