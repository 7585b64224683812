#pragma once

// The smoke that fire put out and lava fizzing on water leave behind. The game stamps each event
// with its tick; the replay here runs the particles one 50 ms step per game tick the snapshots have
// shown, so effects never run ahead of the game and a stalled game does not pile up work.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "render/particles/particle_motion.h"
#include "session/items/event_queues.h"

namespace loam {

// The state lives with the interface's particle systems (their header is seen only by source files:
// its records share names with the game's).
struct ParticleListState;
using SmokeEffects = ParticleListState;

namespace smoke_effects {

inline constexpr std::size_t kRingCapacity = 4096;
// A game further ahead than this drops its backlog rather than simulating it.
inline constexpr std::uint64_t kBacklogTicks = 200;
inline constexpr std::size_t kParticlesPerEvent = 8;
inline constexpr std::string_view kFizzSound = "block.lava.extinguish";
inline constexpr PositionedSoundCategory kFizzCategory = PositionedSoundCategory::Block;

inline constexpr std::uint8_t kFireSmoke = 0;
inline constexpr std::uint8_t kLavaFizz = 1;

// Files this frame's events, replays every tick up to `current_tick` and returns the fizz sounds in
// the order they were made. `fire` holds the fire-smoke events, `lava` the lava fizzes.
std::vector<SoundRecord> advance(SmokeEffects& state, std::uint64_t current_tick, const ParticleWorld& world,
                                 std::span<const BlockEffect> fire, std::span<const BlockEffect> lava);

// A new smoke particle at `position`, the oldest dropped first when the ring is full.
void add_particle(SmokeEffects& state, const DVec3& position);

}  // namespace smoke_effects
}  // namespace loam
