#pragma once

// One frame step of the particles of play: the game's particle queues of the step filed, spawned and
// moved in the order each game gives them. The demo world brings only splash and burst events; a saved
// world brings every queue and its smoke and bubble columns give sounds back.

#include <cstdint>
#include <vector>

#include "core/position.h"
#include "render/particles/session_loaders.h"
#include "session/items/event_queues.h"

namespace loam {

// The game's particle queues of one saved-world frame step, each taken whole.
struct ViewerParticleEvents {
  std::vector<ParticleBurst> particle_events;
  std::vector<BlockEffect> fluid_placements;
  std::vector<HoneySlide> honey_slides;
  std::vector<BubbleParticle> bubble_spawns;
  std::vector<BubbleSurface> block_events;
  std::vector<WorldEvent> world_events;
  std::vector<PlantParticle> plant_spawns;
  std::vector<BlockEffect> effect_events;
  std::vector<BlockEffect> queued_records;
  // Taken beside them: the plants washed away, which the plant particles show.
  std::vector<WashedPlantEvent> washed_plants;
};

namespace play_particles {

// The demo world's step: the session's splash and burst events spawned, the bubbles and splashes moved.
void step_demo(ParticleStates& states, const ParticleWorld& world, std::uint64_t tick,
               std::vector<WorldEvent> world_events, std::vector<ParticleBurst> particle_events);

// A saved world's step at the camera's block and its fraction inside it; the smoke's fizz sounds and
// then the bubble columns' sounds come back, in the order they were made.
std::vector<SoundRecord> step_saved_world(ParticleStates& states, const ParticleWorld& world, std::uint64_t tick,
                                          IVec3 camera_block, DVec3 camera_fraction, ViewerParticleEvents events);

}  // namespace play_particles
}  // namespace loam
