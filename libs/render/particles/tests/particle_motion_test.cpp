/*
 * Checks how particle boxes are clipped by block shapes and how two per-tick step functions build
 * on that movement. Worlds come in two kinds, a BlockWorld filled by hand and a WorldFixture
 * holding one chunk of water over stone; a ParticleWorld holds only a pointer to either, so the
 * world has to outlive the calls. The shape cache passed along stays empty for the first kind in
 * the clipping test and fills for the second. Steps change the particle in place and return false
 * when it is to be removed, so its last position can still be read.
 */
#include "render/particles/particle_motion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render/particles/particle_steps.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using testing::block;

// Chunk (0, 0), y 0..31: stone floor at y 0, water from y 1 to 9, air above.
testing::WorldFixture water_pool() {
  testing::WorldFixture fixture(testing::WorldSpec{.min_y = 0, .max_y = 32});
  fixture.fill({0, 0, 0}, {15, 0, 15}, "voxelmoor:stone");
  // Both corners are inclusive, so the top water layer is block y 9 and a position at y 10.0 or
  // above is in air.
  fixture.fill({0, 1, 0}, {15, 9, 15}, block("voxelmoor:water", {{"level", "0"}}));
  return fixture;
}

ParticleBox box_of(double x, double y, double z, double size) { return particle_motion::box_at(x, y, z, size); }

TEST(ParticleMotion, MovesAreClippedByTheWorldsShapes) {
  BlockWorld demo;
  demo.set_block({0, 0, 0}, BlockKind::of(BlockKind::kFarmland));
  demo.set_block({2, 0, 0}, BlockKind::of(BlockKind::kStone));
  ParticleShapeCache cache;
  const ParticleWorld world = &demo;
  // Farmland stops a falling particle a sixteenth lower than a full block.
  const DVec3 on_farmland = particle_motion::collide_move(world, cache, box_of(0.5, 1.5, 0.5, 0.1), {0, -1, 0});
  // The box's bottom starts at 1.5, so the move of -1 is cut to -0.5625: 1.5 - 0.5625 = 0.9375, or
  // 15/16.
  EXPECT_DOUBLE_EQ(1.5 + on_farmland[1], 0.9375);
  const DVec3 on_stone = particle_motion::collide_move(world, cache, box_of(2.5, 1.5, 0.5, 0.1), {0, -1, 0});
  EXPECT_DOUBLE_EQ(1.5 + on_stone[1], 1.0);
  // A move of length 100 is not clipped at all.
  const DVec3 huge{0, -100, 0};
  // The farmland lies in the path, yet the move comes back unchanged, so very long moves skip the
  // collision test altogether.
  EXPECT_EQ(particle_motion::collide_move(world, cache, box_of(0.5, 1.5, 0.5, 0.1), huge), huge);
  // Shapes of the demo world's block kinds do not go through the cache.
  EXPECT_TRUE(cache.empty());
}

TEST(ParticleMotion, SavedWorldShapesComeFromTheCacheAndUnloadedChunksDoNotCollide) {
  testing::WorldFixture fixture = water_pool();
  fixture.set({3, 1, 3}, block("voxelmoor:oak_slab", {{"type", "bottom"}, {"waterlogged", "true"}}));
  ParticleShapeCache cache;
  const ParticleWorld world = &fixture.world();
  const DVec3 onto_slab = particle_motion::collide_move(world, cache, box_of(3.5, 2.5, 3.5, 0.1), {0, -2, 0});
  // The slab fills the lower half of block y 1, so its top is at 1.5 and the move of -2 is cut to
  // -1.
  EXPECT_DOUBLE_EQ(2.5 + onto_slab[1], 1.5);
  const std::size_t cached = cache.size();
  EXPECT_GT(cached, 0u);
  (void)particle_motion::collide_move(world, cache, box_of(3.5, 2.5, 3.5, 0.1), {0, -2, 0});
  // The second, identical move meets the same blocks, so it must find their shapes cached and add
  // nothing.
  EXPECT_EQ(cache.size(), cached);
  // Chunk (-1, 0) is not loaded: the particle falls through.
  const DVec3 fall{0, -5, 0};
  // Block x -9 belongs to chunk -1, since -9 / 16 rounds down to -1. With no floor known there,
  // the full -5 is returned.
  EXPECT_EQ(particle_motion::collide_move(world, cache, box_of(-8.5, 1.5, 8.5, 0.1), fall), fall);
}

BubbleColumnParticle bubble_at(double x, double y, double z, std::int32_t lifetime, bool current_down) {
  BubbleColumnParticle p;
  // Widening the float 0.02f keeps its rounding, which differs slightly from the double 0.02.
  p.motion.box = box_of(x, y, z, static_cast<double>(0.02f));
  p.motion.position = {x, y, z};
  p.motion.previous_position = p.motion.position;
  p.lifetime = lifetime;
  p.current_down = current_down;
  return p;
}

TEST(BubbleColumnParticleStep, LivesForItsLifetimeAndOnlyInWater) {
  testing::WorldFixture fixture = water_pool();
  ParticleShapeCache cache;
  const ParticleWorld world = &fixture.world();
  struct Case {
    std::int32_t lifetime;
    int moves;
  };
  // The loop counts the calls that return true. Lifetime 3 gives three of them and removal on the
  // fourth call; zero and negative lifetimes are removed on the first.
  for (const Case c : {Case{3, 3}, Case{0, 0}, Case{-2, 0}}) {
    BubbleColumnParticle p = bubble_at(8.5, 2.0, 8.5, c.lifetime, false);
    int moves = 0;
    while (bubble_column_particle_step(p, world, cache)) ++moves;
    EXPECT_EQ(moves, c.moves) << c.lifetime;
  }
  // A rising bubble just under the surface is removed in the step that takes it into the air.
  BubbleColumnParticle rising = bubble_at(8.5, 9.99, 8.5, 100, false);
  rising.motion.velocity = {0, 0.05, 0};
  EXPECT_FALSE(bubble_column_particle_step(rising, world, cache));
  // The position was updated before the water check failed, so it already lies past the surface.
  EXPECT_GT(rising.motion.position[1], 10.0);
  // Next to an unloaded chunk: removed.
  BubbleColumnParticle outside = bubble_at(-0.5, 5, 8.5, 100, false);
  EXPECT_FALSE(bubble_column_particle_step(outside, world, cache));
  // In the demo world, removed after the step's motion.
  BlockWorld demo;
  BubbleColumnParticle in_demo = bubble_at(0.5, 5, 0.5, 100, false);
  EXPECT_FALSE(bubble_column_particle_step(in_demo, ParticleWorld{&demo}, cache));
  EXPECT_GT(in_demo.motion.position[1], 5.0);
}

TEST(BubbleColumnParticleStep, CurrentDownSwirlsThroughSolidBlocks) {
  testing::WorldFixture fixture = water_pool();
  // The solid half spans y 5.0 to 5.5, right below the particle's start at 6.01.
  fixture.set({8, 5, 8}, block("voxelmoor:oak_slab", {{"type", "bottom"}, {"waterlogged", "true"}}));
  ParticleShapeCache cache;
  BubbleColumnParticle p = bubble_at(8.5, 6.01, 8.5, 100, true);
  p.motion.velocity = {0, -0.05, 0};
  const ParticleWorld world = &fixture.world();
  // The first step at angle 0: the cosine is 1, the sine 0.
  EXPECT_TRUE(bubble_column_particle_step(p, world, cache));
  // The sideways push is 0.6f times the cosine, scaled by 0.07, so about 0.042 from rest. The
  // float is widened first so that its rounding matches the step's.
  EXPECT_DOUBLE_EQ(p.motion.velocity[0], static_cast<double>(0.6f) * 0.07);
  EXPECT_DOUBLE_EQ(p.motion.velocity[2], 0.0);
  EXPECT_FLOAT_EQ(p.angle, 0.08f);
  for (int i = 0; i < 15; ++i) ASSERT_TRUE(bubble_column_particle_step(p, world, cache));
  // It sank into the slab's solid half without stopping.
  EXPECT_LT(p.motion.position[1], 5.5);
  EXPECT_FALSE(p.stopped);
  EXPECT_FALSE(p.on_ground);
  // One step plus fifteen makes sixteen additions. They are repeated in float because the
  // comparison is exact and the accumulated rounding can differ from 16 * 0.08f.
  float angle = 0;
  for (int i = 0; i < 16; ++i) angle += 0.08f;
  EXPECT_EQ(p.angle, angle);
}

TEST(ExtinguishSmokeParticleStep, RisesTowardsItsTerminalSpeedAndSpreadsUnderACeiling) {
  BlockWorld demo;
  ParticleShapeCache cache;
  ExtinguishSmokeParticle free;
  free.motion.box = {0, 10, 0, 0.2, 10.2, 0.2};
  free.motion.position = {0.1, 10, 0.1};
  free.lifetime = 1000;
  for (int i = 0; i < 400; ++i) ASSERT_TRUE(extinguish_smoke_particle_step(free, ParticleWorld{&demo}, cache));
  // Each step adds 0.004 and then keeps 96 percent, so the speed settles where v = (v + 0.004) *
  // 0.96, which is 0.096. After 400 steps the remaining gap is about 8e-9, far below the
  // tolerance.
  EXPECT_NEAR(free.motion.velocity[1], static_cast<double>(0.004f) * 0.96 / (1 - 0.96), 1e-6);

  demo.set_block({0, 11, 0}, BlockKind::of(BlockKind::kStone));
  ExtinguishSmokeParticle capped;
  // The box's top at 11.0 already touches the underside of the stone, so the first upward move is
  // blocked and sets stopped.
  capped.motion.box = {0.4, 10.8, 0.4, 0.6, 11.0, 0.6};
  capped.motion.position = {0.5, 10.8, 0.5};
  capped.motion.velocity = {0.01, 0, 0.02};
  capped.lifetime = 1000;
  ASSERT_TRUE(extinguish_smoke_particle_step(capped, ParticleWorld{&demo}, cache));
  ASSERT_TRUE(capped.stopped);
  const double vx = capped.motion.velocity[0];
  ASSERT_TRUE(extinguish_smoke_particle_step(capped, ParticleWorld{&demo}, cache));
  // A blocked particle gets its sideways speed raised by 1.1 before the drag of 0.96, a net factor
  // of about 1.056, so it spreads faster with each step instead of slowing down.
  EXPECT_DOUBLE_EQ(capped.motion.velocity[0], vx * 1.1 * static_cast<double>(0.96f));
  EXPECT_EQ(capped.motion.position[1], 10.8);
}

}  // namespace
}  // namespace loam
