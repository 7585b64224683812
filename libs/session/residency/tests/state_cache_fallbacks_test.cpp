#include "session/residency/state_caches.h"

#include <gtest/gtest.h>

namespace loam {
namespace {

// A state without a shape of its own falls back to a full block; the collision and outline tables
// are counted apart.
TEST(StateCaches, FallbackCountsReadTheirOwnTable) {
  StateCaches caches;
  caches.collision_shapes = {CollisionShape{}, std::nullopt, CollisionShape{}};
  caches.outline_shapes = {std::nullopt, CollisionShape{}, std::nullopt};
  EXPECT_EQ(fallback_collision_state_count(caches), 1u);
  EXPECT_EQ(fallback_outline_state_count(caches), 2u);
  EXPECT_EQ(fallback_outline_state_count(StateCaches{}), 0u);
}

}  // namespace
}  // namespace loam
