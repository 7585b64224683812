#include "core/sine_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace loam {
namespace {

TEST(SineTable, EntriesAreTheRoundedSinesOfTheirAngles) {
  for (std::uint32_t i : {0u, 1u, 4096u, 16384u, 32768u, 49152u, 65535u}) {
    EXPECT_EQ(sine_table::table()[i], static_cast<float>(std::sin(static_cast<double>(i) / 10430.378350470453))) << i;
  }
}

TEST(SineTable, WideAngleIndexTruncatesSaturatesAndWraps) {
  struct Case {
    double angle;
    std::uint32_t index;
  };
  const Case cases[] = {
      {0.0, 0},
      {1.0, 10430},                      // 10430.378 cut toward zero
      {-1.0, (65536 - 10430) & 0xFFFF},  // -10430 in its low 16 bits
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {std::numeric_limits<double>::infinity(), 0xFFFF},  // INT64_MAX
      {-std::numeric_limits<double>::infinity(), 0},      // INT64_MIN
      {1e12, static_cast<std::uint32_t>(static_cast<std::int64_t>(1e12 * 10430.378350470453) & 0xFFFF)},
  };
  for (const Case& c : cases) EXPECT_EQ(sine_table::index_of_f64(c.angle), c.index) << c.angle;
}

TEST(SineTable, WideCosineAddsTheQuarterTurnBeforeTheCut) {
  // -0.5 rad: -5215.19 cuts to -5215, while -5215.19 + 16384 = 11168.81 cuts to 11168; adding after
  // the cut (as the float reader does) lands one entry further on.
  EXPECT_EQ(sine_table::cos_index_of_f64(-0.5), 11168u);
  EXPECT_EQ((sine_table::index_of_f64(-0.5) + 16384) & 0xFFFF, 11169u);
  EXPECT_EQ(sine_table::cos_f64(-0.5), sine_table::table()[11168]);
  EXPECT_EQ(sine_table::cos_f64(0.0), 1.0f);
  EXPECT_EQ(sine_table::sin_f64(std::numeric_limits<double>::quiet_NaN()), 0.0f);
}

}  // namespace
}  // namespace loam
