#include "world/chunk_arrival.h"

#include <gtest/gtest.h>

#include <limits>

namespace loam {
namespace {

TEST(ChunkArrival, PicksOnlyChunksThatJustArrived) {
  const std::set<ChunkPos> before = {{0, 0}};
  const std::set<ChunkPos> now = {{0, 0}, {-1, 1}, {1, 0}, {-1, 0}, {-2, 0}, {2147483647, 0}};
  struct Case {
    double x, z;
    bool picked;
  };
  for (const Case& c : std::vector<Case>{
           {-0.5, 31.9, true},           // chunk (-1, 1)
           {16.0, 0.0, true},            // chunk x 1
           {-16.0, 0.0, true},           // chunk x -1
           {-16.000001, 0.0, true},      // chunk x -2
           {5.0, 5.0, false},            // present before
           {40.0, 40.0, false},          // not present now
           {34359738352.0, 0.0, true},   // chunk x 2147483647
           {34359738368.0, 0.0, false},  // past the 32-bit range
           {std::numeric_limits<double>::quiet_NaN(), 0.0, false},
           {0.0, std::numeric_limits<double>::infinity(), false},
       }) {
    EXPECT_EQ(is_in_newly_present_chunk(before, now, c.x, c.z), c.picked) << c.x << " " << c.z;
  }
  // Two entities of one newly present chunk are both picked; the test keeps no state.
  EXPECT_TRUE(is_in_newly_present_chunk(before, now, 17.0, 1.0));
  EXPECT_TRUE(is_in_newly_present_chunk(before, now, 30.0, 15.0));
}

TEST(ChunkArrival, NothingIsPickedAtTheFirstUpdate) {
  EXPECT_FALSE(is_in_newly_present_chunk(std::nullopt, {{0, 0}}, 1.0, 1.0));
}

}  // namespace
}  // namespace loam
