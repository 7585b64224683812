#include "core/sine_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace loam {
namespace {

TEST(SineTable64, IndexTruncatesSaturatesAndWraps) {
  EXPECT_EQ(sine_table::index_of64(0.0), 0u);
  EXPECT_EQ(sine_table::index_of64(16384.9), 16384u);
  EXPECT_EQ(sine_table::index_of64(65536.0), 0u);
  EXPECT_EQ(sine_table::index_of64(-0.5), 0u);  // toward zero, not down
  EXPECT_EQ(sine_table::index_of64(-1.0), 0xFFFFu);
  EXPECT_EQ(sine_table::index_of64(std::numeric_limits<double>::quiet_NaN()), 0u);
  EXPECT_EQ(sine_table::index_of64(1e300), 0xFFFFu);  // INT64_MAX's low bits
  EXPECT_EQ(sine_table::index_of64(-1e300), 0u);      // INT64_MIN's low bits
}

TEST(SineTable64, CosineAddsTheQuarterTurnBeforeTruncating) {
  EXPECT_EQ(sine_table::cos64(0.0), 1.0f);
  EXPECT_EQ(sine_table::sin64(0.0), 0.0f);
  // -0.5 / K scales to -0.5: the sine truncates it to index 0, the cosine reads 16383.5 → 16383.
  const double half_step = -0.5 / sine_table::kIndexPerRadian64;
  EXPECT_EQ(sine_table::cos64(half_step), sine_table::table64()[16383]);
  EXPECT_EQ(sine_table::table64()[16384], 1.0f);
  EXPECT_EQ(sine_table::table64()[100], static_cast<float>(std::sin(100.0 / sine_table::kIndexPerRadian64)));
}

}  // namespace
}  // namespace loam
