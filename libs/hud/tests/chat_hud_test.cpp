#include "hud/chat_hud.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace loam {
namespace {

TEST(MarkedFill, RecordsWhereTheArgumentLanded) {
  const auto seed = chat_hud::fill_marked("Seed: %s", "[42]");
  EXPECT_EQ(seed.text, "Seed: [42]");
  EXPECT_EQ(seed.ranges, (std::vector<std::pair<std::size_t, std::size_t>>{{6, 10}}));
  const auto twice = chat_hud::fill_marked("%1$s/%s", "ab");
  EXPECT_EQ(twice.text, "ab/ab");
  EXPECT_EQ(twice.ranges.size(), 2u);
  const auto other = chat_hud::fill_marked("%2$s", "x");
  EXPECT_EQ(other.text, "%2$s");
  EXPECT_TRUE(other.ranges.empty());
  const auto empty = chat_hud::fill_marked("Seed: %s", "");
  EXPECT_EQ(empty.text, "Seed: ");
  EXPECT_TRUE(empty.ranges.empty());
  EXPECT_EQ(chat_hud::fill_marked("bad %", "x").text, "bad %");
}

}  // namespace
}  // namespace loam
