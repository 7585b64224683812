#pragma once

// Small textured particles of eating, of plants washed away and of honey blocks: events queue
// them by due tick, and the ring plays them in whole game ticks up to the game's current tick.

#include <cstdint>
#include <deque>
#include <map>
#include <variant>
#include <vector>

#include "core/random.h"
#include "core/shared.h"
#include "render/particles/particle_steps.h"
#include "session/items/event_queues.h"

namespace loam {

// The game's item particle event: the stack shown, the due tick (`stamp`), position and velocity.
using ItemParticleEvent = ParticleBurst;
// A honey block landed on (`kind` 1: ten particles) or slid along (`kind` 0: five), due at `stamp`.
using HoneyParticleEvent = HoneySlide;

inline constexpr std::uint8_t kPlantShortGrass = 0;
inline constexpr std::uint8_t kPlantFern = 1;
inline constexpr std::uint8_t kPlantDeadBush = 2;
inline constexpr std::uint8_t kHoneyBlockParticle = 3;

// A plant washed away by flowing water or lava.
struct PlantBreakEvent {
  std::uint64_t due_tick = 0;
  IVec3 block;
  std::uint8_t kind = kPlantShortGrass;
};

// Which block's particle sprite a block particle shows, and where that block is.
struct BlockParticleSource {
  std::uint8_t kind = 0;
  IVec3 block;
};

struct EventParticle {
  std::variant<Shared<ItemStack>, BlockParticleSource> source;
  ParticleMotion motion;
  float u = 0, v = 0;  // texture offsets in 0..3
  float quad_size = 0;
  std::int32_t age = 0;
  std::int32_t lifetime = 0;
  bool stopped = false;
  bool on_ground = false;
};

struct EventParticleRing {
  bool has_last_tick = false;
  std::uint64_t last_tick = 0;
  Lcg48Random random{0};
  std::deque<EventParticle> live;
  ParticleShapeCache shapes;
  std::map<std::uint64_t, std::vector<ItemParticleEvent>> items;
  std::map<std::uint64_t, std::vector<PlantBreakEvent>> plants;
  std::map<std::uint64_t, std::vector<HoneyParticleEvent>> honey;

  static EventParticleRing make(std::uint64_t t);

  void file_plant_events(std::vector<PlantBreakEvent> events);
  void file_honey_events(std::vector<HoneyParticleEvent> events);
};

inline constexpr std::uint64_t kEventCatchUpLimit = 100;
inline constexpr int kPlantParticlesPerEvent = 36;

// Files the item events and advances the ring to `now`.
void spawn_event_particles(EventParticleRing& ring, std::uint64_t now, const ParticleWorld& world,
                           std::vector<ItemParticleEvent> item_events);

// One tick of one particle; false removes it.
bool particle_physics_tick_plain(EventParticle& particle, const ParticleWorld& world, ParticleShapeCache& cache);

namespace event_particles {

// Makes one particle at `position` with base direction `base` and appends it to the ring.
EventParticle& make_particle(EventParticleRing& ring, decltype(EventParticle::source) source, const DVec3& position,
                             const DVec3& base);

}  // namespace event_particles
}  // namespace loam
