/*
 * Replays smoke from stamped events, one game tick at a time. Each frame's events are filed by
 * tick, the clock is checked for running backwards or jumping far ahead, and every tick up to the
 * current one then moves the old particles before spawning new ones. Positions and pitch come from
 * one generator and each particle's own seed from another, so the order of draws decides how the
 * smoke looks.
 */
#include "render/particles/smoke_effects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "render/particles/particle_steps.h"
#include "render/particles/particle_system.h"
#include "render/particles/session_loaders.h"

namespace loam::smoke_effects {
namespace {

// The game keeps these as 32-bit floats; they are widened where they meet 64-bit arithmetic.
constexpr float kSpread = 0.4f;
constexpr float kSpeed = 0.15f;
constexpr double kSpreadWide = static_cast<double>(0.4f);
constexpr double kLiftWide = static_cast<double>(0.1f);
constexpr double kDampWide = static_cast<double>(0.1f);
constexpr double kHalfWidth = static_cast<double>(0.1f);
constexpr double kHeight = static_cast<double>(0.2f);
constexpr double kLifetimeBase = static_cast<double>(0.2f);
// Puts fizz smoke 0.2 above the top face of the block.
constexpr double kFizzHeight = 1.2;

// Draws from `first_random` in a fixed order, which later events continue: a fizz takes two floats
// for its pitch, then x and z for each position, while any other kind takes x, y and z.
void spawn(SmokeEffects& state, const SmokeEvent& event, std::vector<SoundRecord>& sounds) {
  Lcg48Random& p = state.first_random;
  const double x = event.position.x;
  const double y = event.position.y;
  const double z = event.position.z;
  std::array<DVec3, kParticlesPerEvent> positions{};
  if (event.kind == kLavaFizz) {
    const float a = p.next_float();
    const float b = p.next_float();
    // The difference of two draws centres the pitch on 2.6, with 1.8 and 3.4 as its limits.
    const float pitch = 2.6f + (a - b) * 0.8f;
    for (DVec3& at : positions) {
      const double dx = p.next_double();
      const double dz = p.next_double();
      at = {x + dx, y + kFizzHeight, z + dz};
    }
    SoundRecord sound;
    sound.sound = SoundText::fixed(kFizzSound);
    sound.volume = 0.5f;
    sound.pitch = pitch;
    sound.category = kFizzCategory;
    sound.x = x + 0.5;
    sound.y = y + 0.5;
    sound.z = z + 0.5;
    sounds.push_back(std::move(sound));
  } else {
    for (DVec3& at : positions) {
      const double dx = p.next_double();
      const double dy = p.next_double();
      const double dz = p.next_double();
      at = {x + dx, y + dy, z + dz};
    }
  }
  for (const DVec3& at : positions) add_particle(state, at);
}

void step_particles(SmokeEffects& state, const ParticleWorld& world) {
  std::erase_if(state.list, [&](ExtinguishSmokeParticle& particle) {
    return !extinguish_smoke_particle_step(particle, world, state.shapes);
  });
}

}  // namespace

void add_particle(SmokeEffects& state, const DVec3& position) {
  if (state.list.size() >= kRingCapacity) state.list.pop_front();

  Lcg48Random r(static_cast<std::uint64_t>(state.second_random.next_long()));
  (void)r.next_float();

  std::array<float, 3> a{};
  // This vector is divided by its length below, so it gives only a direction; the strength comes
  // from `speed`, which runs from 0.15 to about 0.45.
  for (float& c : a) c = (r.next_float() * 2.0f - 1.0f) * kSpread;
  const float f1 = r.next_float();
  const float f2 = r.next_float();
  const double speed = static_cast<double>((f1 + f2 + 1.0f) * kSpeed);
  const double ax = a[0], ay = a[1], az = a[2];
  const double d = std::sqrt(ax * ax + ay * ay + az * az);

  ExtinguishSmokeParticle particle;
  // The lift is added before damping, which favours rising: at speed 0.3, straight up gives (0.12
  // + 0.1) × 0.1 = 0.022 and straight down only -0.002.
  particle.motion.velocity = {ax / d * speed * kSpreadWide * kDampWide,
                              (ay / d * speed * kSpreadWide + kLiftWide) * kDampWide,
                              az / d * speed * kSpreadWide * kDampWide};
  particle.quad_size = (r.next_float() * 0.5f + 0.5f) * 0.1f * 2.0f * 1.875f;
  particle.shade = r.next_float() * 0.3f;
  // Runs from 99 ticks down to 20. A draw of 0 gives 99 and not 100, because the widened 0.2f lies
  // slightly above 0.2 and the cast cuts the fraction off.
  const double life = 8.0 / (static_cast<double>(r.next_float()) * 0.8 + kLifetimeBase) * 2.5;
  particle.lifetime = std::max<std::int32_t>(1, static_cast<std::int32_t>(life));

  // `position` is the centre of the box's bottom face, not of the box.
  particle.motion.box = {position[0] - kHalfWidth, position[1],           position[2] - kHalfWidth,
                         position[0] + kHalfWidth, position[1] + kHeight, position[2] + kHalfWidth};
  particle.motion.previous_position = position;
  particle.motion.position = position;
  state.list.push_back(particle);
}

std::vector<SoundRecord> advance(SmokeEffects& state, std::uint64_t current_tick, const ParticleWorld& world,
                                 std::span<const BlockEffect> fire, std::span<const BlockEffect> lava) {
  for (const BlockEffect& e : fire) state.pending[e.stamp].push_back({kFireSmoke, e.stamp, e.position});
  for (const BlockEffect& e : lava) state.pending[e.stamp].push_back({kLavaFizz, e.stamp, e.position});

  const std::optional<std::uint64_t> earliest =
      state.pending.empty() ? std::nullopt : std::optional(state.pending.begin()->first);
  // On the first run this is the tick before the earliest event: with an event at 50 and the game
  // at 60 it is 49, so the first step lands on 50.
  std::uint64_t g = particle_system::start_tick(state.has_last_tick, state.last_tick, current_tick, earliest);

  // When time has run backwards everything goes, including the events just filed, and no tick is
  // played.
  if (current_tick < g) {
    state.list.clear();
    state.pending.clear();
    state.shapes.clear();
    g = current_tick;
  }
  // The check above rules out a wrapped subtraction. A gap of exactly 200 is played in full; going
  // from 100 to 1000 restarts at 800 and keeps events stamped 800 or later.
  if (current_tick - g > kBacklogTicks) {
    state.list.clear();
    g = current_tick - kBacklogTicks;
    state.pending.erase(state.pending.begin(), state.pending.lower_bound(g));
  }

  std::vector<SoundRecord> sounds;
  while (g < current_tick) {
    ++g;
    // Moving comes before spawning, so a new particle makes its first move on the next tick.
    step_particles(state, world);
    while (!state.pending.empty() && state.pending.begin()->first <= g) {
      // The list is moved out first because erasing the entry would destroy it.
      const std::vector<SmokeEvent> events = std::move(state.pending.begin()->second);
      state.pending.erase(state.pending.begin());
      for (const SmokeEvent& event : events) spawn(state, event, sounds);
    }
  }

  state.last_tick = current_tick;
  state.has_last_tick = true;
  return sounds;
}

}  // namespace loam::smoke_effects
