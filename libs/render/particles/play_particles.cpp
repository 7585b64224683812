/*
 * Runs one frame of particles in a fixed order: events are handed to the particle systems first,
 * then bubbles and splashes step to `tick`, and burst events are spawned after them. A saved world
 * also files plant, honey and block events beforehand and collects sounds at the end. Both paths
 * work on one ParticleStates, whose generators carry on from frame to frame.
 */
#include "render/particles/play_particles.h"

#include <utility>

#include "render/particles/event_particles.h"
#include "render/particles/particle_events.h"
#include "render/particles/smoke_effects.h"

namespace loam::play_particles {

void step_demo(ParticleStates& states, const ParticleWorld& world, std::uint64_t tick,
               std::vector<WorldEvent> world_events, std::vector<ParticleBurst> particle_events) {
  // Comes before the two steps so that what it adds to the bubbles and splashes can be taken up in
  // this same frame.
  particles_from_session_events(states.splash_random, states.bubbles, states.splashes, std::move(world_events));
  states.bubbles.step(tick, world, {});
  states.splashes.step(tick, world);
  spawn_event_particles(states.event_ring, tick, world, std::move(particle_events));
}

std::vector<SoundRecord> step_saved_world(ParticleStates& states, const ParticleWorld& world, std::uint64_t tick,
                                          IVec3 camera_block, DVec3 camera_fraction, ViewerParticleEvents events) {
  std::vector<PlantBreakEvent> plants;
  for (const WashedPlantEvent& washed : events.washed_plants)
    plants.push_back({washed.stamp, washed.position, washed.plant});
  states.event_ring.file_plant_events(std::move(plants));
  states.event_ring.file_honey_events(std::move(events.honey_slides));
  particles_from_block_events(states.burst_random, states.bubbles, states.splashes, std::move(events.block_events));
  particles_from_session_events(states.splash_random, states.bubbles, states.splashes, std::move(events.world_events));
  std::vector<ParticleSpawn> bubbles;
  for (const BubbleParticle& b : events.bubble_spawns) bubbles.push_back({b.stamp, b.x, b.y, b.z, b.vx, b.vy, b.vz});
  states.bubbles.step(tick, world, std::move(bubbles));
  states.splashes.step(tick, world);
  spawn_event_particles(states.event_ring, tick, world, std::move(events.particle_events));
  // Fire events go first and lava events second. Both lists have the same type, so swapping them
  // would still compile, but fires would fizz and lava would stay silent.
  std::vector<SoundRecord> sounds =
      smoke_effects::advance(states.list_state, tick, world, events.effect_events, events.queued_records);
  for (SoundRecord& sound : states.bubble_columns.step(AmbientView{tick, world, camera_block, camera_fraction})) {
    sounds.push_back(std::move(sound));
  }
  return sounds;
}

}  // namespace loam::play_particles
