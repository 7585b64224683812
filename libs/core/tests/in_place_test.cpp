/*
 * Checks that in-place removal drops the right records and keeps the rest in order.
 */
#include "core/in_place.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace loam {
namespace {

TEST(InPlaceRemovals, KeepTheOrderOfWhatStays) {
  std::vector<int> records = {1, 2, 3, 4, 5};
  // There are four flags for five records; the record without a flag stays.
  const std::vector<std::uint8_t> flags = {0, 1, 0, 1};
  in_place::remove_flagged(records, flags);
  EXPECT_EQ(records, (std::vector<int>{1, 3, 5}));

  struct Triple {
    std::string first, second, third;
    int value = 0;
  };
  std::vector<Triple> triples = {{"a", "b", "c", 1}, {"a", "b", "d", 2}, {"a", "b", "c", 3}};
  // The second record differs only in its third text, so it survives.
  text_triple_records::remove_matching(triples, "a", "b", "c");
  ASSERT_EQ(triples.size(), 1u);
  EXPECT_EQ(triples[0].value, 2);
}

}  // namespace
}  // namespace loam
