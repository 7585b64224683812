/*
 * Checks three particle families, bubbles, droplets and souls, without the frame loop: a particle
 * is built or placed by hand and its tick function is called directly. For creation, own_generator
 * rebuilds the particle's private generator, and the test repeats its draws in order; most
 * comparisons are exact, so a swapped draw or a double in place of a float would show. For
 * ticking, small worlds make a single cause, such as lifetime, surface, ceiling or ground, decide
 * the result.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/saturating.h"
#include "render/particles/bubble_particles.h"
#include "render/particles/soul_particles.h"
#include "render/particles/surface_particles.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using testing::block;

// Fixed raw generator states, different for sprites and seeds, so a value drawn from the wrong
// generator would not match.
constexpr std::uint64_t kSpriteState = 0x1234'5678'9ABCull;
constexpr std::uint64_t kSeedState = 0x0F0E'0D0C'0B0Aull;

// The particle generator the families start from, written out from its rule: two 32-bit draws of
// the seed generator, the second signed, joined and scrambled, then one discarded step.
Lcg48Random own_generator(std::uint64_t seed_state) {
  Lcg48Random seeds = Lcg48Random::from_state(seed_state);
  const std::int64_t a = seeds.next(32);
  const std::int64_t b = seeds.next(32);
  // The halves are added, not combined with OR, because a negative second draw borrows from the
  // upper half: 1 and -1 give 0xFFFFFFFF. The sign of the first draw is shifted out.
  const std::uint64_t seed = (static_cast<std::uint64_t>(a) << 32) + static_cast<std::uint64_t>(b);
  // from_state takes the state as it is, so the scrambling and the cut to 48 bits are done by hand
  // here.
  Lcg48Random r = Lcg48Random::from_state((seed ^ 0x5DEECE66Dull) & ((1ull << 48) - 1));
  r.next(24);
  return r;
}

// Widening a float keeps its rounding, so widen(0.2f) is not the double 0.2. The exact comparisons
// below rely on this.
double widen(float f) { return static_cast<double>(f); }

// Water from y 1 to 9 over stone in chunk (0, 0); air above.
testing::WorldFixture pool() {
  testing::WorldFixture fixture(testing::WorldSpec{.min_y = 0, .max_y = 32});
  fixture.fill({0, 0, 0}, {15, 0, 15}, "voxelmoor:stone");
  fixture.fill({0, 1, 0}, {15, 9, 15}, "voxelmoor:water");
  return fixture;
}

TEST(BubbleParticles, TheFirstBubbleFollowsItsDraws) {
  Lcg48Random sprites = Lcg48Random::from_state(kSpriteState);
  Lcg48Random seeds = Lcg48Random::from_state(kSeedState);
  const ParticleSpawn spawn{1, 4.5, 5.0, 4.5, 0.1, 0.2, -0.3};
  const BubbleParticleRecord bubble = bubble_particles::make_bubble(spawn, sprites, seeds, 5);

  Lcg48Random expected_sprite = Lcg48Random::from_state(kSpriteState);
  EXPECT_EQ(bubble.sprite_index, static_cast<std::uint64_t>(expected_sprite.next_int(5)));
  Lcg48Random r = own_generator(kSeedState);
  // Six draws in a fixed order: two for the size, three for the velocity and one for the lifetime.
  // Separate declarators are evaluated from left to right, so the order is certain.
  const float r2 = r.next_float(), r3 = r.next_float(), r4 = r.next_float(), r5 = r.next_float(), r6 = r.next_float(),
              r7 = r.next_float();
  EXPECT_EQ(bubble.quad_size, (((r2 * 0.5f + 0.5f) * 0.1f) * 2.0f) * (r3 * 0.6f + 0.2f));
  EXPECT_EQ(bubble.motion.velocity[0], 0.1 * widen(0.2f) + widen((r4 * 2 - 1) * 0.02f));
  EXPECT_EQ(bubble.motion.velocity[1], 0.2 * widen(0.2f) + widen((r5 * 2 - 1) * 0.02f));
  EXPECT_EQ(bubble.motion.velocity[2], -0.3 * widen(0.2f) + widen((r6 * 2 - 1) * 0.02f));
  EXPECT_EQ(bubble.lifetime, static_cast<std::int32_t>(8.0 / (widen(r7) * 0.8 + 0.2)));
  // The spawn's y is the bottom of the box, not its middle. The width is compared with a
  // tolerance, since subtracting the two edges rounds.
  EXPECT_EQ(bubble.motion.box[1], 5.0);
  EXPECT_DOUBLE_EQ(bubble.motion.box[3] - bubble.motion.box[0], widen(0.02f));
}

TEST(BubbleParticles, ABubbleLivesItsLifetimeInWaterOnly) {
  testing::WorldFixture fixture = pool();
  const ParticleWorld world = &fixture.world();
  ParticleShapeCache cache;
  BubbleParticleRecord bubble;
  // Box and position are set together for the same point, as a particle made by the family would
  // have them.
  bubble.motion.box = particle_motion::box_at(4.5, 3, 4.5, kBubbleBoxSize);
  bubble.motion.position = {4.5, 3, 4.5};
  bubble.lifetime = 8;
  int steps = 0;
  while (bubble_particles::particle_age_step(bubble, world, cache)) ++steps;
  EXPECT_EQ(steps, 8);  // removed at the ninth

  // Rising out of the surface.
  BubbleParticleRecord surfacing = bubble;
  // The copy carries what the steps above left in it, so the lifetime is raised to 40 to keep old
  // age from ending it.
  surfacing.lifetime = 40;
  surfacing.motion.box = particle_motion::box_at(4.5, 9.99, 4.5, kBubbleBoxSize);
  // One step of at least 0.05 takes it from 9.99 past y 10, where the block is air, and it is
  // removed in that same tick.
  surfacing.motion.position = {4.5, 9.99, 4.5};
  surfacing.motion.velocity = {0, 0.05, 0};
  EXPECT_FALSE(bubble_particles::particle_age_step(surfacing, world, cache));

  // Stopped against a ceiling: it no longer moves, its velocity still changes.
  fixture.set({6, 6, 6}, "voxelmoor:stone");
  BubbleParticleRecord capped;
  capped.lifetime = 40;
  // The box is 0.02 in size, so starting at 5.98 it already touches the stone at y 6 and the first
  // upward move is blocked.
  capped.motion.box = particle_motion::box_at(6.5, 5.98, 6.5, kBubbleBoxSize);
  capped.motion.position = {6.5, 5.98, 6.5};
  capped.motion.velocity = {0, 0.05, 0};
  ASSERT_TRUE(bubble_particles::particle_age_step(capped, world, cache));
  ASSERT_TRUE(capped.stopped);
  const DVec3 at = capped.motion.position;
  const double vy = capped.motion.velocity[1];
  ASSERT_TRUE(bubble_particles::particle_age_step(capped, world, cache));
  EXPECT_EQ(capped.motion.position, at);
  // The lift of 0.002 is added first and drag then scales the sum; the other order would give a
  // different speed.
  EXPECT_EQ(capped.motion.velocity[1], (vy + 0.002) * widen(0.85f));

  BlockWorld demo;
  BubbleParticleRecord in_demo = bubble;
  in_demo.lifetime = 40;
  // The demo world counts as having no water, so a bubble with plenty of lifetime left is still
  // removed at once.
  EXPECT_FALSE(bubble_particles::particle_age_step(in_demo, ParticleWorld{&demo}, cache));
}

TEST(SurfaceParticles, TheFirstDropletFollowsItsDraws) {
  struct Case {
    DVec3 velocity;
    bool kept;
  };
  // Only the first case has no vertical speed but some horizontal, and so keeps its own x and z.
  // The second has no motion at all and the third already rises, so both take the random velocity.
  for (const Case c : {Case{{0.3, 0, -0.2}, true}, Case{{0, 0, 0}, false}, Case{{0.3, 0.1, 0}, false}}) {
    // The generators start anew in each case, so all three see the same draws and differ only in
    // the spawn's velocity.
    Lcg48Random sprites = Lcg48Random::from_state(kSpriteState);
    Lcg48Random seeds = Lcg48Random::from_state(kSeedState);
    const ParticleSpawn spawn{1, 4.5, 5.0, 4.5, c.velocity[0], c.velocity[1], c.velocity[2]};
    const SplashParticle droplet = surface_particles::make_splash(spawn, sprites, seeds, 3);
    Lcg48Random r = own_generator(kSeedState);
    const double bx = widen((r.next_float() * 2 - 1) * 0.4f);
    const double by = widen((r.next_float() * 2 - 1) * 0.4f);
    const double bz = widen((r.next_float() * 2 - 1) * 0.4f);
    const float r5 = r.next_float(), r6 = r.next_float();
    const double k = widen((r6 + r5 + 1) * 0.15f);
    const double d = std::sqrt(bx * bx + by * by + bz * bz);
    const float r7 = r.next_float(), r8 = r.next_float(), r9 = r.next_float();
    EXPECT_EQ(droplet.quad_size, ((r7 * 0.5f + 0.5f) * 0.1f) * 2.0f);
    EXPECT_EQ(droplet.lifetime, static_cast<std::int32_t>(8.0 / (widen(r9) * 0.8 + 0.2)));
    // After the discarded step exactly eight floats are used, so the droplet's stored state must
    // match the replay here, even where the random velocity was thrown away.
    EXPECT_EQ(droplet.random_state, r.state());
    if (c.kept) {
      EXPECT_EQ(droplet.motion.velocity, (DVec3{0.3, widen(0.1f), -0.2}));
    } else {
      EXPECT_EQ(droplet.motion.velocity[0], k * (bx / d) * widen(0.4f) * widen(0.3f));
      EXPECT_EQ(droplet.motion.velocity[1], widen(r8 * 0.2f + 0.1f));
      EXPECT_EQ(droplet.motion.velocity[2], k * (bz / d) * widen(0.4f) * widen(0.3f));
    }
  }
}

TEST(SurfaceParticles, TheRemovalTestReadsSolidTopsAndFluidSurfaces) {
  testing::WorldFixture fixture(testing::WorldSpec{.min_y = 0, .max_y = 32});
  fixture.set({1, 5, 1}, "voxelmoor:water");  // amount 8, air above
  fixture.set({2, 5, 2}, "voxelmoor:water");
  fixture.set({2, 6, 2}, "voxelmoor:water");
  fixture.set({3, 5, 3}, block("voxelmoor:oak_slab", {{"type", "bottom"}}));
  ParticleShapeCache removal;
  const ParticleWorld world = &fixture.world();
  // The surface of a full water block under air, about 0.889; the first two cases lie 0.001 below
  // and above it.
  const double h = widen(8.0f / 9.0f);
  BlockWorld demo;
  demo.set_block({0, 5, 0}, BlockKind::of(BlockKind::kFarmland));
  struct Case {
    const ParticleWorld* world;
    DVec3 position;
    bool removed;
  };
  const ParticleWorld demo_world = &demo;
  // The water at y 5.95 is above 8/9 but has water over it, so its block counts as full. The slab
  // ends at 5.5 and the farmland at 5.9375. Places without a block, including x -3.5 outside the
  // fixture's chunk, remove nothing.
  const Case cases[] = {
      {&world, {1.5, 5 + h - 0.001, 1.5}, true}, {&world, {1.5, 5 + h + 0.001, 1.5}, false},
      {&world, {2.5, 5.95, 2.5}, true},          {&world, {3.5, 5.4, 3.5}, true},
      {&world, {3.5, 5.6, 3.5}, false},          {&world, {0.5, 5.1, 0.5}, false},
      {&world, {-3.5, 5.1, 0.5}, false},         {&demo_world, {0.5, 5.93, 0.5}, true},
      {&demo_world, {0.5, 5.95, 0.5}, false},    {&demo_world, {1.5, 5.1, 0.5}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(surface_particles::inside_block_or_fluid(*c.world, removal, c.position), c.removed)
        << c.position[0] << " " << c.position[1];
  }
}

TEST(SurfaceParticles, ADropletOnTheGroundSurvivesACoinToss) {
  BlockWorld demo;
  // A stone floor whose top is y 1. The droplet starts right on it, so gravity alone puts it on
  // the ground in the first tick.
  for (int x = 0; x < 4; ++x) {
    for (int z = 0; z < 4; ++z) demo.set_block({x, 0, z}, BlockKind::of(BlockKind::kStone));
  }
  ParticleShapeCache shapes, removal;
  int survivors = 0;
  for (std::uint64_t seed = 0; seed < 200; ++seed) {
    SplashParticle droplet;
    // Neighbouring small seeds would give nearly equal first floats in a generator of this kind;
    // the large odd factor spreads them out.
    droplet.random_state = Lcg48Random(seed * 0x9E3779B97F4A7C15ull).state();
    droplet.lifetime = 20;
    droplet.motion.box = particle_motion::box_at(2, 1.0, 2, kSplashBoxSize);
    droplet.motion.position = {2, 1.0, 2};
    Lcg48Random expected = Lcg48Random::from_state(droplet.random_state);
    const bool kept = surface_particles::particle_physics_tick(droplet, ParticleWorld{&demo}, shapes, removal);
    ASSERT_TRUE(droplet.on_ground);
    // The droplet rests in the air block above the stone and has lifetime left, so the toss alone
    // decides.
    EXPECT_EQ(kept, expected.next_float() >= 0.5f);
    survivors += kept;
  }
  // Of 200 fair tosses about 100 survive, with a standard deviation near 7, so these limits are
  // more than five deviations away. The seeds are fixed, so the count is the same on each run.
  EXPECT_GT(survivors, 60);
  EXPECT_LT(survivors, 140);
}

TEST(SoulParticles, TheFirstParticleFollowsItsDraws) {
  Lcg48Random seeds = Lcg48Random::from_state(kSeedState);
  // With no spawn velocity, the result is the random push alone.
  const ParticleSpawn spawn{1, 4.5, 5.0, 4.5, 0, 0, 0};
  const SoulParticle soul = soul_particles::make_soul(spawn, seeds);
  Lcg48Random r = own_generator(kSeedState);
  const double ux = widen((r.next_float() * 2 - 1) * 0.4f);
  const double uy = widen((r.next_float() * 2 - 1) * 0.4f);
  const double uz = widen((r.next_float() * 2 - 1) * 0.4f);
  const float r5 = r.next_float(), r6 = r.next_float();
  const double k = widen((r6 + r5 + 1) * 0.15f);
  const double d = std::sqrt(uy * uy + ux * ux + uz * uz);
  EXPECT_EQ(soul.motion.velocity[0], (k * (ux / d) * widen(0.4f)) * widen(0.01f));
  EXPECT_EQ(soul.motion.velocity[1], (k * (uy / d) * widen(0.4f) + widen(0.1f)) * widen(0.01f));
  EXPECT_EQ(soul.motion.velocity[2], (uz / d) * k * widen(0.4f) * widen(0.01f));
  const float r7 = r.next_float();
  EXPECT_EQ(soul.quad_size, ((r7 * 0.5f + 0.5f) * 0.1f) * 2.0f * 1.5f);
  const float r8 = r.next_float(), r9 = r.next_float();
  EXPECT_EQ(soul.motion.position[0], 4.5 + widen((r8 - r9) * 0.05f));
  // The previous position stays exactly at the spawn point, although the position is already
  // offset.
  EXPECT_EQ(soul.motion.previous_position, (DVec3{4.5, 5.0, 4.5}));
  // Skips the four draws behind the y and z offsets, which are not compared, to reach the lifetime
  // draw.
  r.next(24), r.next(24), r.next(24), r.next(24);
  EXPECT_EQ(soul.lifetime, static_cast<std::int32_t>(8.0 / (widen(r.next_float()) * 0.8 + 0.2)) + 4);
  // The push: at most 0.0018 along its direction plus 0.001 upwards.
  EXPECT_LE(std::hypot(soul.motion.velocity[0], soul.motion.velocity[2]), 0.0018 + 1e-12);
}

TEST(SoulParticles, ParticlesDriftWithoutGravityForTheirLifetime) {
  // An empty world gives the soul nothing to hit, so only drag and age act on it.
  BlockWorld demo;
  ParticleShapeCache cache;
  SoulParticle soul;
  soul.lifetime = 12;
  soul.motion.box = particle_motion::box_at(0, 10, 0, kSoulBoxSize);
  soul.motion.position = {0, 10, 0};
  soul.motion.velocity = {0.001, 0, 0};
  int steps = 0;
  while (soul_particles::particle_drag_step(soul, ParticleWorld{&demo}, cache)) ++steps;
  EXPECT_EQ(steps, 12);
  EXPECT_EQ(soul.motion.position[1], 10.0);
  // Twelve steps leave about 0.613 of the speed. Repeated multiplication rounds differently from
  // pow, hence the small tolerance, while the y above must stay exact because nothing pulls on it.
  EXPECT_NEAR(soul.motion.velocity[0], 0.001 * std::pow(widen(0.96f), 12), 1e-15);
}

}  // namespace
}  // namespace loam
