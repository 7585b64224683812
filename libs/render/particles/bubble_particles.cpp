/*
 * Runs small bubbles from queued spawn to removal. Each frame files its spawns, polls the sprite
 * set and, once a sprite count is available, lets the shared catch-up routine age live bubbles and
 * build new ones through the two callbacks given to it. Sprite choice and particle seeds come from
 * separate generators kept in the system.
 */
#include "render/particles/bubble_particles.h"

#include "core/clock_seed.h"

namespace loam {

BubbleParticles BubbleParticles::make(std::uint64_t t) {
  BubbleParticles bubbles;
  bubbles.system.sprite_random = clock_seeded(t);
  bubbles.system.seed_random = clock_seeded(t + 1);
  return bubbles;
}

void BubbleParticles::step(std::uint64_t now, const ParticleWorld& world, std::vector<ParticleSpawn> spawns) {
  // Filing comes first so that spawns are queued even on a frame with no sprite count, when update
  // does not run.
  system.insert_spawns(std::move(spawns));
  particle_system::poll_sprite_slot(sprites, "Cannot load bubble sprites: ", true);
  const std::optional<std::uint64_t> count = particle_system::update_sprite_count(sprites);
  if (count) update(now, world, *count);
}

void BubbleParticles::update(std::uint64_t now, const ParticleWorld& world, std::uint64_t sprite_count) {
  const std::int32_t n = particle_system::checked_sprite_count(sprite_count, "nonempty sprite set");
  particle_system::catch_up(
      system, now, kCatchUpLimit,
      [&](BubbleParticleRecord& bubble) { return bubble_particles::particle_age_step(bubble, world, system.shapes); },
      [&](const ParticleSpawn& spawn) -> std::optional<BubbleParticleRecord> {
        // Tested before make_bubble, which needs a positive count for its sprite draw.
        if (n == 0) return std::nullopt;
        return bubble_particles::make_bubble(spawn, system.sprite_random, system.seed_random, n);
      });
}

namespace bubble_particles {

BubbleParticleRecord make_bubble(const ParticleSpawn& spawn, Lcg48Random& sprite_random, Lcg48Random& seeds,
                                 std::int32_t sprite_count) {
  BubbleParticleRecord bubble;
  bubble.sprite_index = static_cast<std::uint64_t>(sprite_random.next_int(sprite_count));
  Lcg48Random r = particle_system::particle_random(seeds);
  r.next(24);
  const float r2 = r.next_float(), r3 = r.next_float();
  // The size runs from 0.02 to 0.16; two draws of 0.5 give 0.15 * 0.5 = 0.075.
  bubble.quad_size = (((r2 * 0.5f + 0.5f) * 0.1f) * 2.0f) * (r3 * 0.6f + 0.2f);
  const float r4 = r.next_float(), r5 = r.next_float(), r6 = r.next_float();
  constexpr double kScale = static_cast<double>(0.2f);
  bubble.motion.velocity = {spawn.vx * kScale + static_cast<double>((r4 * 2.0f - 1.0f) * 0.02f),
                            spawn.vy * kScale + static_cast<double>((r5 * 2.0f - 1.0f) * 0.02f),
                            spawn.vz * kScale + static_cast<double>((r6 * 2.0f - 1.0f) * 0.02f)};
  bubble.lifetime = particle_system::lifetime_draw(8.0, r.next_float());
  bubble.motion.position = {spawn.x, spawn.y, spawn.z};
  bubble.motion.previous_position = bubble.motion.position;
  bubble.motion.box = particle_motion::box_at(spawn.x, spawn.y, spawn.z, kBubbleBoxSize);
  return bubble;
}

bool particle_age_step(BubbleParticleRecord& bubble, const ParticleWorld& world, ParticleShapeCache& cache) {
  ParticleMotion& motion = bubble.motion;
  motion.previous_position = motion.position;
  const std::int32_t before = bubble.lifetime;
  // The guard keeps the decrement from overflowing at the smallest int32. The old value decides
  // removal, so a lifetime of 1 still gets one full step and ends on the next.
  bubble.lifetime = before == std::numeric_limits<std::int32_t>::min() ? before : before - 1;
  if (before <= 0) return false;
  // Lift is added before the move and drag applied after it, so an unobstructed bubble's stored
  // upward speed settles near 0.0113 per tick.
  motion.velocity[1] += 0.002;
  particle_system::collide_particle(motion, world, cache, bubble.stopped, nullptr);
  constexpr double kDrag = static_cast<double>(0.85f);
  for (double& v : motion.velocity) v *= kDrag;
  // Checked after the move, so a bubble that has just left the water goes on this same tick.
  return particle_motion::in_water(world, motion.position);
}

}  // namespace bubble_particles
}  // namespace loam
