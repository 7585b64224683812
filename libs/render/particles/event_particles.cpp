/*
 * Turns item, plant-break and honey events into small fragments that fly out, fall and expire.
 * Events wait in three maps keyed by tick; spawn_event_particles works out the ticks since its
 * last run and, for each, moves the live fragments and then builds those of the events that are
 * due. All fragments share one ring and one generator, so the order in which events are handled
 * affects both their random values and which old fragments are evicted.
 */
#include "render/particles/event_particles.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/clock_seed.h"
#include "core/saturating.h"
#include "render/particles/particle_system.h"

namespace loam {
namespace {

// Widened from float on purpose: 0.1f becomes about 0.1000000015, not the double 0.1, and the
// results depend on that rounding.
constexpr double kWide01 = static_cast<double>(0.1f);
constexpr double kWide02 = static_cast<double>(0.2f);
constexpr double kWide04 = static_cast<double>(0.4f);
constexpr double kDrag = static_cast<double>(0.98f);
constexpr double kGravity = 0.04;

template <typename Event>
std::optional<std::uint64_t> earliest(const std::map<std::uint64_t, std::vector<Event>>& map) {
  if (map.empty()) return std::nullopt;
  return map.begin()->first;
}

// A missing value means an empty queue and never wins; the result is empty only when both are.
std::optional<std::uint64_t> smaller(std::optional<std::uint64_t> a, std::optional<std::uint64_t> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// Keeps a tenth of the random burst and adds the event's own velocity. The returned reference
// should be used at once, since a later make_particle may evict that fragment.
void item_particle(EventParticleRing& ring, ItemParticleEvent& event) {
  EventParticle& particle =
      event_particles::make_particle(ring, std::move(event.stack), {event.x, event.y, event.z}, {0, 0, 0});
  DVec3& v = particle.motion.velocity;
  v = {v[0] * kWide01 + event.vx, v[1] * kWide01 + event.vy, v[2] * kWide01 + event.vz};
}

// Fills the block with a 3 by 4 by 3 grid, 36 fragments per event. For i = 0, xt is 1/6, which
// puts the fragment at bx + 0.25 with a base direction of -1/3, so fragments fly away from the
// middle.
void plant_particles(EventParticleRing& ring, const PlantBreakEvent& event) {
  const double bx = event.block.x, by = event.block.y, bz = event.block.z;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) {
      for (int k = 0; k < 3; ++k) {
        const double xt = (i + 0.5) / 3, yt = (j + 0.5) * 0.25, zt = (k + 0.5) / 3;
        event_particles::make_particle(ring, BlockParticleSource{event.kind, event.block},
                                       {bx + 0.125 + 0.75 * xt, by + 0.8125 * yt, bz + 0.125 + 0.75 * zt},
                                       {xt - 0.5, yt - 0.5, zt - 0.5});
      }
    }
  }
}

void honey_particles(EventParticleRing& ring, const HoneyParticleEvent& event) {
  const IVec3 block{saturating_floor(event.x), saturating_floor(event.y), saturating_floor(event.z)};
  const int count = event.kind == 1 ? 10 : 5;
  for (int i = 0; i < count; ++i) {
    // With a zero base the direction comes from the random jitter alone.
    event_particles::make_particle(ring, BlockParticleSource{kHoneyBlockParticle, block}, {event.x, event.y, event.z},
                                   {0, 0, 0});
  }
}

}  // namespace

EventParticleRing EventParticleRing::make(std::uint64_t t) {
  EventParticleRing ring;
  ring.random = clock_seeded(t);
  return ring;
}

void EventParticleRing::file_plant_events(std::vector<PlantBreakEvent> events) {
  for (PlantBreakEvent& event : events) plants[event.due_tick].push_back(event);
}

void EventParticleRing::file_honey_events(std::vector<HoneyParticleEvent> events) {
  for (HoneyParticleEvent& event : events) honey[event.stamp].push_back(event);
}

namespace event_particles {

// Builds one fragment and appends it, dropping the oldest when the ring is full. The draws run in
// a fixed order: lifetime, three direction jitters, two for speed, size, u, v.
EventParticle& make_particle(EventParticleRing& ring, decltype(EventParticle::source) source, const DVec3& position,
                             const DVec3& base) {
  if (ring.live.size() >= kParticleRingCap) ring.live.pop_front();
  Lcg48Random r = particle_system::particle_random(ring.random);
  EventParticle particle;
  particle.source = std::move(source);
  // Short lives are more common: a draw of 0 gives about 40 ticks, 0.5 gives 7 and one close to 1
  // gives 4.
  particle.lifetime = static_cast<std::int32_t>(4.0f / (r.next_float() * 0.9f + 0.1f));
  DVec3 d;
  for (int i = 0; i < 3; ++i) d[i] = base[i] + static_cast<double>((2.0f * r.next_float() - 1.0f) * 0.4f);
  const float f5 = r.next_float(), f6 = r.next_float();
  const double speed = static_cast<double>((f5 + f6 + 1.0f) * 0.15f);
  particle.quad_size = ((r.next_float() * 0.5f + 0.5f) * 0.1f * 2.0f) * 0.5f;
  particle.u = r.next_float() * 3.0f;
  particle.v = r.next_float() * 3.0f;
  const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // The direction is scaled to unit length, so base sets only where the fragment heads, not how
  // fast. Two speed draws of 0.5 give 0.3 * 0.4 = 0.12, and the extra 0.1 upwards makes fragments
  // hop.
  particle.motion.velocity = {d[0] / n * speed * kWide04, d[1] / n * speed * kWide04 + kWide01,
                              d[2] / n * speed * kWide04};
  const double x = position[0], y = position[1], z = position[2];
  particle.motion.box = {x - kWide01, y, z - kWide01, x + kWide01, y + kWide02, z + kWide01};
  particle.motion.position = position;
  particle.motion.previous_position = position;
  ring.live.push_back(std::move(particle));
  return ring.live.back();
}

}  // namespace event_particles

// Gravity acts before the move and drag after it, so in free fall the stored speed approaches
// -1.96 per tick. Ground slowing comes last because it needs the on_ground flag from this tick's
// collision.
bool particle_physics_tick_plain(EventParticle& particle, const ParticleWorld& world, ParticleShapeCache& cache) {
  ParticleMotion& motion = particle.motion;
  if (!particle_motion::age_one_tick(motion, particle.age, particle.lifetime)) return false;
  DVec3& v = motion.velocity;
  v[1] -= kGravity;
  particle_motion::collide(motion, world, cache, particle.stopped, particle.on_ground);
  for (double& c : v) c *= kDrag;
  particle_motion::slow_on_ground(v, particle.on_ground);
  return true;
}

void spawn_event_particles(EventParticleRing& ring, std::uint64_t now, const ParticleWorld& world,
                           std::vector<ItemParticleEvent> item_events) {
  // Filed before the earliest key is looked up, so that new events count towards the starting
  // tick.
  for (ItemParticleEvent& event : item_events) ring.items[event.stamp].push_back(std::move(event));

  const std::optional<std::uint64_t> first =
      smaller(earliest(ring.items), smaller(earliest(ring.plants), earliest(ring.honey)));
  std::uint64_t start = particle_system::start_tick(ring.has_last_tick, ring.last_tick, now, first);
  // When the clock goes back, waiting events are dropped along with the fragments, including those
  // filed just above.
  if (now < start) {
    ring.live.clear();
    ring.items.clear();
    ring.plants.clear();
    ring.honey.clear();
    ring.shapes.clear();
    start = now;
  }
  if (now - start > kEventCatchUpLimit) {
    ring.live.clear();
    start = now - kEventCatchUpLimit;
    // Removes keys up to and including start, because the first tick handled below is start + 1.
    ring.items.erase(ring.items.begin(), ring.items.upper_bound(start));
    ring.plants.erase(ring.plants.begin(), ring.plants.upper_bound(start));
    ring.honey.erase(ring.honey.begin(), ring.honey.upper_bound(start));
  }
  for (std::uint64_t t = start; t < now; ++t) {
    // Existing fragments move before new ones are added, so a new fragment keeps its starting
    // position until the next tick.
    std::erase_if(ring.live, [&](EventParticle& p) { return !particle_physics_tick_plain(p, world, ring.shapes); });
    particle_system::detach_due(ring.items, t + 1, [&](ItemParticleEvent& event) { item_particle(ring, event); });
    particle_system::detach_due(ring.plants, t + 1, [&](PlantBreakEvent& event) { plant_particles(ring, event); });
    particle_system::detach_due(ring.honey, t + 1, [&](HoneyParticleEvent& event) { honey_particles(ring, event); });
  }
  ring.has_last_tick = true;
  ring.last_tick = now;
}

}  // namespace loam
