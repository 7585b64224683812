#pragma once

// The smoke that fire put out and lava fizzing on water leave behind. The game stamps each event
// with its tick; the replay here runs the particles one 50 ms step per game tick the snapshots have
// shown, so effects never run ahead of the game and a stalled game does not pile up work.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "render/sky/ambient_bubbles.h"
#include "render/sky/session_loaders.h"
#include "render/world/particle_motion.h"
#include "session/game/event_queues.h"

namespace loam::smoke_effects {

inline constexpr std::size_t kRingCapacity = 4096;
// A game further ahead than this drops its backlog rather than simulating it.
inline constexpr std::uint64_t kBacklogTicks = 200;
inline constexpr std::size_t kParticlesPerEvent = 8;
inline constexpr std::string_view kFizzSound = "block.lava.extinguish";
inline constexpr std::uint8_t kFizzCategory = 3;

inline constexpr std::uint8_t kFireSmoke = 0;
inline constexpr std::uint8_t kLavaFizz = 1;

// Files this frame's events, replays every tick up to `current_tick` and returns the fizz sounds in
// the order they were made. `fire` holds the fire-smoke events, `lava` the lava fizzes.
std::vector<PositionedSound> advance(SmokeEffects& state, std::uint64_t current_tick, const ParticleWorld& world,
                                     std::span<const BlockEffect> fire, std::span<const BlockEffect> lava);

// A new smoke particle at `position`, the oldest dropped first when the ring is full.
void add_particle(SmokeEffects& state, const DVec3& position);

}  // namespace loam::smoke_effects
