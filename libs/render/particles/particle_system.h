#pragma once

// The machinery every particle family of play shares: spawns wait in a map by due tick, live
// particles sit in a ring of bounded size, and each frame the system catches up with the game in
// whole ticks, so particles move at the game's pace whatever the frame rate.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/channel.h"
#include "core/random.h"
#include "models/sprites.h"
#include "render/particles/particle_loaders.h"
#include "render/particles/particle_steps.h"

namespace loam {

inline constexpr std::size_t kParticleRingCap = 4096;
inline constexpr std::uint64_t kPendingSpawnCap = 4096;
inline constexpr std::uint64_t kCatchUpLimit = 100;
// Soul particles live longer and are slow, so a longer pause is still played in full.
inline constexpr std::uint64_t kSoulCatchUpLimit = 200;
inline constexpr std::uint64_t particle_atlas_cache_budget = 16'777'216;
inline constexpr std::size_t kParticleFrameCacheEntries = 8;

struct ParticleSpawn {
  std::uint64_t due_tick = 0;
  double x = 0, y = 0, z = 0;
  double vx = 0, vy = 0, vz = 0;
  friend bool operator==(const ParticleSpawn&, const ParticleSpawn&) = default;
};

using PendingSpawns = std::map<std::uint64_t, std::vector<ParticleSpawn>>;

// A sprite set that a loader thread delivers once: empty until it arrives, or given up.
struct SpriteSlot {
  std::optional<sprites::ParticleAtlas> atlas;
  bool given_up = false;
  Receiver<particle_loaders::SpriteOutcome> receiver;

  std::uint64_t sprite_count() const { return atlas ? atlas->uvs.size() : 0; }
};

template <typename Particle>
struct ParticleSystem {
  bool has_last_tick = false;
  std::uint64_t last_tick = 0;
  Lcg48Random sprite_random{0};
  Lcg48Random seed_random{0};
  std::deque<Particle> live;
  ParticleShapeCache shapes;
  PendingSpawns pending;
  std::uint64_t pending_count = 0;

  // Files spawns until the pending map is full; the rest are lost.
  void insert_spawns(std::vector<ParticleSpawn> spawns) {
    for (ParticleSpawn& spawn : spawns) {
      if (pending_count >= kPendingSpawnCap) break;
      file(spawn);
    }
  }
  // The soul system's filing, which tests the cap as "more than 4095".
  void insert_soul_spawns(std::vector<ParticleSpawn> spawns) {
    for (ParticleSpawn& spawn : spawns) {
      if (pending_count > kPendingSpawnCap - 1) break;
      file(spawn);
    }
  }
  // One spawn filed straight into the map while the count is at most 4095; false when it was not.
  bool file_one(const ParticleSpawn& spawn) {
    if (pending_count > kPendingSpawnCap - 1) return false;
    file(spawn);
    return true;
  }

 private:
  void file(const ParticleSpawn& spawn) {
    pending[spawn.due_tick].push_back(spawn);
    ++pending_count;
  }
};

namespace particle_system {

// A particle's own generator, seeded from two 32-bit draws of the system's seed generator; no step
// is discarded here.
Lcg48Random particle_random(Lcg48Random& seeds);

// The tick the catch-up starts from, before the backwards and long-gap checks.
template <typename Pending>
std::uint64_t start_tick(bool has_last_tick, std::uint64_t last_tick, std::uint64_t now, const Pending& earliest) {
  if (has_last_tick) return last_tick;
  if (!earliest) return now;
  const std::uint64_t due = *earliest;
  return std::min(now, due == 0 ? 0 : due - 1);
}

// Appends at the back, first dropping the oldest when the ring is full.
template <typename Particle>
void push_live(std::deque<Particle>& live, Particle particle) {
  if (live.size() >= kParticleRingCap) live.pop_front();
  live.push_back(std::move(particle));
}

// Removes every entry due at or before `tick` (inclusive), handing over their spawns in due order.
template <typename Value, typename Each>
void detach_due(std::map<std::uint64_t, std::vector<Value>>& map, std::uint64_t tick, Each&& each) {
  while (!map.empty() && map.begin()->first <= tick) {
    auto node = map.extract(map.begin());
    for (Value& value : node.mapped()) each(value);
  }
}

enum class CatchUp : std::uint8_t { Advanced, Reset };

// Advances the system from its last tick to `now`. `step` moves one particle one tick (false
// removes it); `make` builds a live particle from a due spawn, or none to discard it. Reset tells
// the caller that time ran backwards and everything was cleared.
template <typename Particle, typename Step, typename Make>
CatchUp catch_up(ParticleSystem<Particle>& system, std::uint64_t now, std::uint64_t limit, Step&& step, Make&& make) {
  std::optional<std::uint64_t> earliest;
  if (!system.pending.empty()) earliest = system.pending.begin()->first;
  std::uint64_t start = start_tick(system.has_last_tick, system.last_tick, now, earliest);
  CatchUp outcome = CatchUp::Advanced;
  if (now < start) {
    system.live.clear();
    system.pending.clear();
    system.pending_count = 0;
    system.shapes.clear();
    outcome = CatchUp::Reset;
  } else {
    if (now - start > limit) {
      system.live.clear();
      start = now - limit;
      system.pending.erase(system.pending.begin(), system.pending.upper_bound(start));
      system.pending_count = 0;
      for (const auto& [due, list] : system.pending) system.pending_count += list.size();
    }
    for (std::uint64_t t = start; t < now; ++t) {
      std::erase_if(system.live, [&](Particle& p) { return !step(p); });
      detach_due(system.pending, t + 1, [&](ParticleSpawn& spawn) {
        --system.pending_count;
        std::optional<Particle> particle = make(spawn);
        if (particle) push_live(system.live, std::move(*particle));
      });
    }
  }
  system.has_last_tick = true;
  system.last_tick = now;
  return outcome;
}

// The sprite count as the families draw it; a count past the 32-bit range is a broken atlas.
std::int32_t checked_sprite_count(std::uint64_t count, std::string_view what);

// One non-blocking look at the slot's channel. An atlas fills the slot; an error prints `message`
// with it; an error or a lost sender gives the slot up when `gives_up` is set.
void poll_sprite_slot(SpriteSlot& slot, std::string_view message, bool gives_up);

// The sprite count to update with: none while the set is still awaited, 0 once given up.
std::optional<std::uint64_t> update_sprite_count(const SpriteSlot& slot);

// Bubble, splash and soul particles use the collision move of the shared records: skipped while
// stopped, then the box moves and the flags latch.
void collide_particle(ParticleMotion& motion, const ParticleWorld& world, ParticleShapeCache& cache, bool& stopped,
                      bool* on_ground);

// A lifetime draw: `scale` / (r × 0.8 + 0.2) in 64 bits, cut toward zero with saturation.
std::int32_t lifetime_draw(double scale, float r);

}  // namespace particle_system

// The animated frame images of a particle atlas, cached by animation state.
struct ParticleSpriteCache {
  // Brings the atlas's current frame image up to the animation state of `tick`.
  static void frame(sprites::ParticleAtlas& atlas, std::uint64_t tick);
};

// The polar-method Gaussian with its cached second value.
struct GaussianRandom {
  Lcg48Random random{0};
  bool has_cached = false;
  double cached = 0;

  double next_gaussian();
};

}  // namespace loam
