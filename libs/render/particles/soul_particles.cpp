/*
 * Simulates slowly drifting particles in whole ticks. On a frame, step hands new spawns to the
 * particle system, polls the sprite slot and lets update run the ticks that are due; these move
 * live particles and turn spawns into new ones. The randomness starts at the system's seed
 * generator, from which make_soul derives a separate generator per particle, so the order of
 * spawns and draws decides the result.
 */
#include "render/particles/soul_particles.h"

#include <cmath>
#include <limits>

#include "core/clock_seed.h"

namespace loam {

SoulParticles SoulParticles::make(std::uint64_t t) {
  SoulParticles souls;
  souls.system.seed_random = clock_seeded(t);
  return souls;
}

void SoulParticles::step(std::uint64_t now, const ParticleWorld& world, std::vector<ParticleSpawn> spawns) {
  // Spawns go in before the sprite test, so those that arrive while the sprites still load reach
  // the system. Once loading is given up, the ticks run without an atlas.
  system.insert_soul_spawns(std::move(spawns));
  particle_system::poll_sprite_slot(sprites, "Cannot load soul sprites: ", true);
  if (sprites.atlas || sprites.given_up) update(now, world);
}

void SoulParticles::update(std::uint64_t now, const ParticleWorld& world) {
  particle_system::catch_up(
      system, now, kSoulCatchUpLimit,
      [&](SoulParticle& particle) { return soul_particles::particle_drag_step(particle, world, system.shapes); },
      [&](const ParticleSpawn& spawn) -> std::optional<SoulParticle> {
        return soul_particles::make_soul(spawn, system.seed_random);
      });
}

namespace soul_particles {
namespace {

constexpr double kWide04 = static_cast<double>(0.4f);
constexpr double kWide01 = static_cast<double>(0.1f);
constexpr double kWide001 = static_cast<double>(0.01f);
constexpr double kDrag = static_cast<double>(0.96f);

}  // namespace

SoulParticle make_soul(const ParticleSpawn& spawn, Lcg48Random& seeds) {
  SoulParticle soul;
  Lcg48Random r = particle_system::particle_random(seeds);
  r.next(24);
  const double ux = spawn.vx + static_cast<double>((r.next_float() * 2.0f - 1.0f) * 0.4f);
  const double uy = spawn.vy + static_cast<double>((r.next_float() * 2.0f - 1.0f) * 0.4f);
  const double uz = spawn.vz + static_cast<double>((r.next_float() * 2.0f - 1.0f) * 0.4f);
  const float r5 = r.next_float(), r6 = r.next_float();
  const double k = static_cast<double>((r6 + r5 + 1.0f) * 0.15f);
  const double d = std::sqrt(uy * uy + ux * ux + uz * uz);
  // The direction (ux, uy, uz) / d has length 1 and k lies between 0.15 and 0.45, so the push is
  // at most 0.45 * 0.4 * 0.01 = 0.0018, plus 0.001 upwards.
  soul.motion.velocity = {spawn.vx + (k * (ux / d) * kWide04) * kWide001,
                          spawn.vy + (k * (uy / d) * kWide04 + kWide01) * kWide001,
                          spawn.vz + (uz / d) * k * kWide04 * kWide001};
  soul.quad_size = ((r.next_float() * 0.5f + 0.5f) * 0.1f) * 2.0f * 1.5f;
  const float r8 = r.next_float(), r9 = r.next_float(), r10 = r.next_float(), r11 = r.next_float();
  const float r12 = r.next_float(), r13 = r.next_float();
  const DVec3 offset = {static_cast<double>((r8 - r9) * 0.05f), static_cast<double>((r10 - r11) * 0.05f),
                        static_cast<double>((r12 - r13) * 0.05f)};
  // Only the position takes the random offset, under 0.05 per axis; the previous position and the
  // box stay at the spawn point.
  soul.motion.position = {spawn.x + offset[0], spawn.y + offset[1], spawn.z + offset[2]};
  soul.motion.previous_position = {spawn.x, spawn.y, spawn.z};
  soul.motion.box = particle_motion::box_at(spawn.x, spawn.y, spawn.z, kSoulBoxSize);
  const std::int32_t drawn = particle_system::lifetime_draw(8.0, r.next_float());
  // The draw gives 8 to 40 ticks, so a soul lives 12 to 44. The comparison keeps the addition from
  // overflowing.
  const std::int32_t lifetime = drawn > std::numeric_limits<std::int32_t>::max() - 4 ? drawn : drawn + 4;
  soul.lifetime = lifetime < 2 ? 1 : lifetime;
  return soul;
}

bool particle_drag_step(SoulParticle& particle, const ParticleWorld& world, ParticleShapeCache& cache) {
  ParticleMotion& motion = particle.motion;
  if (!particle_motion::age_one_tick(motion, particle.age, particle.lifetime)) return false;
  DVec3& v = motion.velocity;
  if (!particle.stopped) particle_system::collide_particle(motion, world, cache, particle.stopped, &particle.on_ground);
  // Drag follows the move, so a tick travels at the undamped speed; a stopped particle still
  // slows.
  for (double& c : v) c *= kDrag;
  particle_motion::slow_on_ground(v, particle.on_ground);
  return true;
}

}  // namespace soul_particles
}  // namespace loam
