/*
 * Checks that collecting snapshots skips empty entries, keeps the map's key order and shares the
 * lists instead of copying them.
 */
#include "core/chunk_snapshots.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "core/shared.h"

namespace loam {
namespace {

struct ChunkLists {
  Shared<std::vector<int>> a = Shared<std::vector<int>>::make();
  bool holds_anything() const { return !a->empty(); }
};

TEST(CollectChunkSnapshots, SharesTheListsOfEntriesThatHoldAnything) {
  std::map<std::pair<ChunkPos, std::uint8_t>, ChunkLists> map;
  map[{{1, 0}, 2}].a = Shared<std::vector<int>>::make(std::vector<int>{7});
  // Indexing alone inserts an entry with an empty list, which the snapshots must leave out.
  map[{{0, 0}, 1}];
  map[{{-1, 0}, 0}].a = Shared<std::vector<int>>::make(std::vector<int>{8});
  const auto snapshots = collect_chunk_snapshots(map);
  ASSERT_EQ(snapshots.size(), 2u);
  EXPECT_EQ(snapshots[0].first, (std::pair{ChunkPos{-1, 0}, std::uint8_t{0}}));
  // Compares the identity of the shared block, since equal contents would also pass for a copy.
  EXPECT_TRUE(Shared<std::vector<int>>::same(snapshots[1].second.a, map.at({{1, 0}, 2}).a));
}

}  // namespace
}  // namespace loam
