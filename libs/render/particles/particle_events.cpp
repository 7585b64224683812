/*
 * Turns due events into spawn records and passes them to the bubble and surface systems. A splash
 * looks up its entity's generator, made from the shared `seeds` on first sight, and makes its
 * bubbles before its droplets; a burst draws from the single Gaussian generator it is given. The
 * generators keep their state between calls, so the order of events and the number of draws per
 * event shape the particles that follow.
 */
#include "render/particles/particle_events.h"

#include "core/clock_seed.h"
#include "core/saturating.h"

namespace loam {

EntitySplashRandom EntitySplashRandom::make(std::uint64_t t) {
  EntitySplashRandom random;
  random.seeds = clock_seeded(t);
  return random;
}

// Don't hold the returned reference across another call, since that call may evict the entry.
EntitySplashRandom::Entry& EntitySplashRandom::entry(std::uint32_t key) {
  if (const auto it = entities.find(key); it != entities.end()) return it->second;
  if (entities.size() >= kSplashEntityCap) {
    auto oldest = entities.begin();
    for (auto it = entities.begin(); it != entities.end(); ++it) {
      // Equal ticks fall back to the smaller key, so the choice doesn't depend on hash order: of
      // keys 9 and 4, both at tick 50, 4 goes.
      if (it->second.last_tick < oldest->second.last_tick ||
          (it->second.last_tick == oldest->second.last_tick && it->first < oldest->first)) {
        oldest = it;
      }
    }
    entities.erase(oldest);
  }
  return entities.emplace(key, Entry{particle_system::particle_random(seeds), 0}).first->second;
}

void particles_from_session_events(EntitySplashRandom& random, BubbleParticles& bubbles, SurfaceParticles& splashes,
                                   std::vector<WorldEvent> events) {
  constexpr double kSink = static_cast<double>(0.2f);
  for (const WorldEvent& event : events) {
    EntitySplashRandom::Entry& entry = random.entry(event.key);
    entry.last_tick = event.stamp;
    Lcg48Random& r = entry.random;
    r.advance(Lcg48Random::jump(2));
    // The particles start at the top of the block holding the event: y 62.4 gives 63.0.
    const double y0 = static_cast<double>(static_cast<float>(saturating_floor(event.y)) + 1.0f);
    std::vector<ParticleSpawn> spawned;
    spawned.reserve(particle_events::kSpawnsPerSplash);
    for (int i = 0; i < particle_events::kSpawnsPerSplash; ++i) {
      // Three draws per bubble, then two per droplet, make 30 per splash. A draw of 0.75 shifts x
      // by 0.125.
      const double e1 = r.next_double(), e2 = r.next_double(), e3 = r.next_double();
      spawned.push_back({event.stamp, event.x + (e1 * 2 - 1) * 0.25, y0, event.z + (e2 * 2 - 1) * 0.25, event.vx,
                         event.vy - e3 * kSink, event.vz});
    }
    std::vector<ParticleSpawn> droplets;
    droplets.reserve(particle_events::kSpawnsPerSplash);
    for (int i = 0; i < particle_events::kSpawnsPerSplash; ++i) {
      const double e1 = r.next_double(), e2 = r.next_double();
      droplets.push_back({event.stamp, event.x + (e1 * 2 - 1) * 0.25, y0, event.z + (e2 * 2 - 1) * 0.25, event.vx,
                          event.vy, event.vz});
    }
    bubbles.system.insert_spawns(std::move(spawned));
    for (const ParticleSpawn& droplet : droplets) splashes.system.file_one(droplet);
  }
}

void particles_from_block_events(GaussianRandom& random, BubbleParticles& bubbles, SurfaceParticles& splashes,
                                 std::vector<BurstParticleEvent> events) {
  constexpr double kRise = static_cast<double>(0.01f);
  constexpr double kScale = static_cast<double>(0.2f);
  std::vector<ParticleSpawn> collected;
  for (const BurstParticleEvent& event : events) {
    double g[6];
    // All six values are drawn whatever the kind, so unused ones still advance the sequence.
    for (double& value : g) value = random.next_gaussian();
    if (event.kind == SurfaceBurst::Bubbles) {
      collected.push_back(
          {event.stamp, event.x, event.y + g[1] * kRise, event.z, kScale * g[3], kScale * g[4], kScale * g[5]});
    } else if (event.kind == SurfaceBurst::Splash) {
      splashes.system.file_one({event.stamp, event.x, event.y, event.z, g[3], g[4], g[5]});
    }
  }
  bubbles.system.insert_spawns(std::move(collected));
}

}  // namespace loam
