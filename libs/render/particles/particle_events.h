#pragma once

// Splashes and block bursts become bubble and droplet spawns. Both reproduce the game's own
// random sequences: splashes draw from a generator kept per entity, bursts from one generator
// with a cached Gaussian.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/random.h"
#include "render/particles/bubble_particles.h"
#include "render/particles/surface_particles.h"
#include "session/entities/item_store.h"
#include "session/items/event_queues.h"

namespace loam {

// An entity entering water comes as a WorldEvent: the due tick (`stamp`), position, velocity and the
// entity's key.
// A block burst of its `kind`, due at `stamp`.
using BurstParticleEvent = BubbleSurface;

inline constexpr std::size_t kSplashEntityCap = 4096;

struct EntitySplashRandom {
  struct Entry {
    Lcg48Random random{0};
    std::uint64_t last_tick = 0;
  };
  Lcg48Random seeds{0};
  std::unordered_map<std::uint32_t, Entry> entities;

  static EntitySplashRandom make(std::uint64_t t);

  // The entity's generator, made (and the oldest splasher evicted when the table is full) on
  // first sight.
  Entry& entry(std::uint32_t key);
};

namespace particle_events {

inline constexpr int kSpawnsPerSplash = 6;

}  // namespace particle_events

// The frame's splash events become six bubbles and six droplets each.
void particles_from_session_events(EntitySplashRandom& random, BubbleParticles& bubbles, SurfaceParticles& splashes,
                                   std::vector<WorldEvent> events);

// The frame's block bursts become one bubble or one droplet each.
void particles_from_block_events(GaussianRandom& random, BubbleParticles& bubbles, SurfaceParticles& splashes,
                                 std::vector<BurstParticleEvent> events);

}  // namespace loam
