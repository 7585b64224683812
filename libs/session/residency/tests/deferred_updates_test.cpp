/*
 * Checks that clearing deferred stairs around a position at the largest x coordinate works without
 * a chunk beyond the range.
 */
#include "session/residency/deferred_updates.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <set>

namespace loam {
namespace {

TEST(DeferredStairs, ClearingAtTheEdgeOfTheCoordinateRangeSkipsTheChunksBeyond) {
  DeferredUpdates deferred;
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const IVec3 edge{kMax, 0, 0};
  deferred.stairs[chunk_of(edge)].insert(edge);
  deferred.stairs[{0, 0}].insert({1, 2, 3});
  clear_deferred_stairs(deferred, edge);
  // The edge chunk's key must disappear along with its last position, while the unrelated chunk
  // stays.
  EXPECT_EQ(deferred.stairs, (std::map<ChunkPos, std::set<IVec3>>{{{0, 0}, {{1, 2, 3}}}}));
}

}  // namespace
}  // namespace loam
