#include "render/world/particle_collision.h"

#include <gtest/gtest.h>

#include "testing/world_fixture.h"

namespace loam {
namespace {

using particle_motion::collide_move;
using particle_motion::ShapeCache;

// A particle 0.2 wide whose bottom is at `y`, above block column (0, 0).
Aabb particle_at(double y) { return {{0.4, y, 0.4}, {0.6, y + 0.2, 0.6}}; }

TEST(ParticleCollision, DemoWorldShapesAndMoveLimits) {
  BlockWorld world;
  world.set_block({0, 0, 0}, BlockKind::of(BlockKind::kFarmland));
  world.set_block({5, 0, 0}, BlockKind::of(BlockKind::kStone));
  ShapeCache cache;
  const particle_motion::ParticleWorld demo = &world;

  // Falling onto farmland stops at 0.9375, onto stone at 1.
  const DVec3 onto_farmland = collide_move(demo, cache, particle_at(1.5), {0, -1, 0});
  EXPECT_NEAR(1.5 + onto_farmland[1], 0.9375, 1e-9);
  const Aabb above_stone{{5.4, 1.5, 0.4}, {5.6, 1.7, 0.6}};
  EXPECT_NEAR(1.5 + collide_move(demo, cache, above_stone, {0, -1, 0})[1], 1.0, 1e-9);

  // A move of length 100 (squared 10000) and a zero move pass unchanged; 99.9 is clipped.
  EXPECT_EQ(collide_move(demo, cache, particle_at(1.5), {0, -100, 0}), (DVec3{0, -100, 0}));
  EXPECT_EQ(collide_move(demo, cache, particle_at(1.5), {0, 0, 0}), (DVec3{0, 0, 0}));
  EXPECT_NEAR(collide_move(demo, cache, particle_at(1.5), {0, -99.9, 0})[1], 0.9375 - 1.5, 1e-9);
  EXPECT_TRUE(cache.empty());  // the demo world needs no shapes

  // Moving sideways through air is not clipped.
  EXPECT_EQ(collide_move(demo, cache, particle_at(3), {1, 0, 0}), (DVec3{1, 0, 0}));
}

TEST(ParticleCollision, SavedWorldUsesCachedShapesAndIgnoresUnloadedChunks) {
  testing::WorldFixture f(testing::WorldSpec{.min_chunk = {0, 0}, .max_chunk = {0, 0}});
  f.set({0, 0, 0}, testing::block("voxelmoor:oak_slab", {{"type", "bottom"}, {"waterlogged", "false"}}));
  f.set({1, 0, 0}, "voxelmoor:stone");
  ShapeCache cache;
  const particle_motion::ParticleWorld saved = &f.world();

  EXPECT_NEAR(1.5 + collide_move(saved, cache, particle_at(1.5), {0, -1.2, 0})[1], 0.5, 1e-6);
  const std::size_t cached = cache.size();
  EXPECT_GT(cached, 0u);
  EXPECT_NEAR(1.5 + collide_move(saved, cache, particle_at(1.5), {0, -1.2, 0})[1], 0.5, 1e-6);
  EXPECT_EQ(cache.size(), cached);

  // Chunk (-1, 0) is not loaded: a particle moving into it is not stopped.
  const Aabb edge{{0.1, 0.6, 0.4}, {0.3, 0.8, 0.6}};  // above the slab
  EXPECT_EQ(collide_move(saved, cache, edge, {-2, 0, 0})[0], -2.0);
  // The stone next door stops a sideways move.
  const Aabb beside{{0.6, 0.6, 0.4}, {0.8, 0.8, 0.6}};
  EXPECT_NEAR(collide_move(saved, cache, beside, {1, 0, 0})[0], 0.2, 1e-6);
}

}  // namespace
}  // namespace loam
