/*
 * Simulates short-lived droplets that fall, skid and disappear. Each frame step polls the sprites
 * and, once a sprite count is available, update runs the due ticks: make_splash builds droplets
 * from spawns, and particle_physics_tick moves them and decides whether they stay, asking
 * inside_block_or_fluid last. Two shape caches are in use, one for moving and one for the removal
 * test, and both must be dropped when the system resets.
 */
#include "render/particles/surface_particles.h"

#include <cmath>
#include <limits>

#include "core/clock_seed.h"
#include "core/saturating.h"

namespace loam {

SurfaceParticles SurfaceParticles::make(std::uint64_t t) {
  SurfaceParticles splashes;
  splashes.system.sprite_random = clock_seeded(t);
  // Seeding from t + 1 keeps the sprite choices and the particle seeds from running through the
  // same sequence.
  splashes.system.seed_random = clock_seeded(t + 1);
  return splashes;
}

void SurfaceParticles::step(std::uint64_t now, const ParticleWorld& world) {
  particle_system::poll_sprite_slot(sprites, "Cannot load splash sprites: ", true);
  const std::optional<std::uint64_t> count = particle_system::update_sprite_count(sprites);
  if (count) update(now, world, *count);
}

void SurfaceParticles::update(std::uint64_t now, const ParticleWorld& world, std::uint64_t sprite_count) {
  const std::int32_t n = particle_system::checked_sprite_count(sprite_count, "nonempty sprites");
  const auto outcome = particle_system::catch_up(
      system, now, kCatchUpLimit,
      [&](SplashParticle& droplet) {
        return surface_particles::particle_physics_tick(droplet, world, system.shapes, removal_shapes);
      },
      [&](const ParticleSpawn& spawn) -> std::optional<SplashParticle> {
        // Without sprites the spawn is dropped before make_splash, which needs a positive count
        // for its next_int, and so neither generator is advanced.
        if (n == 0) return std::nullopt;
        return surface_particles::make_splash(spawn, system.sprite_random, system.seed_random, n);
      });
  // The removal cache lies outside the system that catch_up is given, so it is cleared here;
  // otherwise shapes from before the reset would still answer the removal test.
  if (outcome == particle_system::CatchUp::Reset) removal_shapes.clear();
}

namespace surface_particles {
namespace {

constexpr double kWide04 = static_cast<double>(0.4f);
constexpr double kWide03 = static_cast<double>(0.3f);
constexpr double kGravity = static_cast<double>(0.04f);
constexpr double kDrag = static_cast<double>(0.98f);
constexpr double kBounce = static_cast<double>(0.7f);

}  // namespace

SplashParticle make_splash(const ParticleSpawn& spawn, Lcg48Random& sprite_random, Lcg48Random& seeds,
                           std::int32_t sprite_count) {
  SplashParticle droplet;
  droplet.sprite_index = static_cast<std::uint64_t>(sprite_random.next_int(sprite_count));
  Lcg48Random r = particle_system::particle_random(seeds);
  r.next(24);
  const double bx = static_cast<double>((r.next_float() * 2.0f - 1.0f) * 0.4f);
  const double by = static_cast<double>((r.next_float() * 2.0f - 1.0f) * 0.4f);
  const double bz = static_cast<double>((r.next_float() * 2.0f - 1.0f) * 0.4f);
  const float r5 = r.next_float(), r6 = r.next_float();
  const double k = static_cast<double>((r6 + r5 + 1.0f) * 0.15f);
  const double d = std::sqrt(bx * bx + by * by + bz * bz);
  DVec3& v = droplet.motion.velocity;
  // The y part of the random direction counts only towards its length d. Horizontal speed is at
  // most 0.45 * 0.4 * 0.3 = 0.054, while the upward speed gets its own draw between 0.1 and 0.3.
  v[0] = k * (bx / d) * kWide04 * kWide03;
  v[2] = k * (bz / d) * kWide04 * kWide03;
  droplet.quad_size = ((r.next_float() * 0.5f + 0.5f) * 0.1f) * 2.0f;
  v[1] = static_cast<double>(r.next_float() * 0.2f + 0.1f);
  // A level, moving spawn replaces the whole random velocity: (0.3, 0, -0.2) becomes (0.3, 0.1,
  // -0.2), while (0.3, 0.1, 0) keeps the random one. The draws above are taken in both cases, so
  // the lifetime draw does not depend on the branch.
  if (spawn.vy == 0 && (spawn.vx != 0 || spawn.vz != 0)) v = {spawn.vx, static_cast<double>(0.1f), spawn.vz};
  droplet.lifetime = particle_system::lifetime_draw(8.0, r.next_float());
  // Saved after the last draw, so the ground tosses continue this sequence instead of repeating
  // it.
  droplet.random_state = r.state();
  droplet.motion.position = {spawn.x, spawn.y, spawn.z};
  droplet.motion.previous_position = droplet.motion.position;
  droplet.motion.box = particle_motion::box_at(spawn.x, spawn.y, spawn.z, kSplashBoxSize);
  return droplet;
}

bool inside_block_or_fluid(const ParticleWorld& world, ParticleShapeCache& removal_shapes, const DVec3& position) {
  const std::int32_t bx = saturating_floor(position[0]);
  const std::int32_t by = saturating_floor(position[1]);
  const std::int32_t bz = saturating_floor(position[2]);
  double top = 0;
  double fluid_height = 0;
  if (const auto* demo = std::get_if<const BlockWorld*>(&world)) {
    const BlockKind kind = (*demo)->block_at(IVec3{bx, by, bz});
    if (!kind.is_present()) return false;
    const std::uint8_t b0 = kind.byte(0);
    // Paths and farmland are 15/16 of a block high, so a droplet at height 0.95 over one is still
    // outside.
    top = b0 == BlockKind::kDirtPath || b0 == BlockKind::kFarmland ? 0.9375 : 1.0;
  } else {
    const LoadedWorld& saved = *std::get<const LoadedWorld*>(world);
    const std::optional<BlockStateId> id = saved.block_state_at(bx, by, bz);
    if (!id) return false;
    const BlockState* state = saved.state(*id);
    if (!state) return false;
    const Result<FluidState> fluid = state->fluid_state();
    if (fluid && fluid->fluid != FluidState::Fluid::None) {
      bool same_above = false;
      // At the highest possible y there is no block above to ask for, and by + 1 would overflow.
      if (by != std::numeric_limits<std::int32_t>::max()) {
        if (const BlockState* above = saved.block_state_ref_at(bx, by + 1, bz)) {
          const Result<FluidState> above_fluid = above->fluid_state();
          same_above = above_fluid && above_fluid->fluid == fluid->fluid;
        }
      }
      // A fluid with the same fluid above fills its block; otherwise amount 8 gives a surface at
      // 8/9, about 0.889. If the fluid state can't be read, the height stays 0 and only the shape
      // counts.
      fluid_height = same_above ? 1.0 : static_cast<double>(static_cast<float>(fluid->amount) / 9.0f);
    }
    if (const CollisionShape* shape = particle_motion::cached_shape(saved, removal_shapes, *id)) {
      const double fx = position[0] - bx, fz = position[2] - bz;
      bool any = false;
      for (const ShapeBox& box : *shape) {
        // Only boxes over the droplet's own x and z count, with the upper edges excluded. The
        // highest of them sets the top, so a bottom slab gives 0.5: y 5.4 is inside and y 5.6 is
        // not.
        if (fx >= box.min_x && fx < box.max_x && fz >= box.min_z && fz < box.max_z) {
          top = any ? std::max(top, static_cast<double>(box.max_y)) : static_cast<double>(box.max_y);
          any = true;
        }
      }
    }
  }
  const double t = std::isnan(fluid_height) ? top : std::max(top, fluid_height);
  return t > 0 && position[1] < static_cast<double>(by) + t;
}

bool particle_physics_tick(SplashParticle& droplet, const ParticleWorld& world, ParticleShapeCache& move_shapes,
                           ParticleShapeCache& removal_shapes) {
  ParticleMotion& motion = droplet.motion;
  motion.previous_position = motion.position;
  const std::int32_t before = droplet.lifetime;
  // The count goes down before the test, so a lifetime of 4 allows at most four moves and the
  // fifth call removes the droplet. The lowest value is kept as it is, since subtracting from it
  // would overflow.
  droplet.lifetime = before == std::numeric_limits<std::int32_t>::min() ? before : before - 1;
  if (before < 1) return false;
  DVec3& v = motion.velocity;
  // Gravity comes before the move and drag after it: an upward speed of 0.1 moves an unobstructed
  // droplet by 0.06, then becomes 0.0588.
  v[1] -= kGravity;
  if (droplet.stopped) {
    for (double& c : v) c *= kDrag;
  } else {
    particle_system::collide_particle(motion, world, move_shapes, droplet.stopped, &droplet.on_ground);
    for (double& c : v) c *= kDrag;
  }
  // A stopped droplet skips the collision call and keeps its last on_ground value, so one that
  // rests on the ground faces a new toss each tick.
  if (droplet.on_ground) {
    Lcg48Random r = Lcg48Random::from_state(droplet.random_state);
    const float g = r.next_float();
    droplet.random_state = r.state();
    v[0] *= kBounce;
    v[2] *= kBounce;
    if (g < 0.5f) return false;
  }
  return !inside_block_or_fluid(world, removal_shapes, motion.position);
}

}  // namespace surface_particles
}  // namespace loam
