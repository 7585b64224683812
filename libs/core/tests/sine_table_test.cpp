#include "core/sine_table.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "core/digest.h"

namespace loam {
namespace {

// Judged against the C library's long double sine where that is exact: it must give the sine of the
// double nearest pi (pi minus that double) to within a few units of long double's last place, which
// an x87 sine instruction misses.
TEST(SineTable, EveryEntryIsTheCorrectlyRoundedSineOfItsAngle) {
  // Through a volatile, so that the compiler does not work the sine out itself.
  volatile long double pi = std::numbers::pi;
  const long double near_pi = std::sin(static_cast<long double>(pi));
  if (std::abs(near_pi - 1.2246467991473531772260659e-16L) > 1e-33L) {
    GTEST_SKIP() << "this C library's long double sine is inexact near pi (it gives " << near_pi
                 << "), so it cannot judge the table";
  }
  int wrong = 0;
  for (std::size_t i = 0; i < sine_table::kEntries; ++i) {
    const double angle = static_cast<double>(i) / sine_table::kIndexPerRadianWide;
    const long double reference = std::sin(static_cast<long double>(angle));
    const double sine = sine_table::exact_sin(angle);
    const double ulp = std::nextafter(std::abs(sine), 2.0) - std::abs(sine);
    EXPECT_LE(std::abs(static_cast<long double>(sine) - reference), static_cast<long double>(ulp)) << i;
    if (sine_table::table()[i] != static_cast<float>(reference) && ++wrong <= 5) {
      ADD_FAILURE() << "entry " << i << " is " << sine_table::table()[i] << ", not " << static_cast<float>(reference);
    }
  }
  EXPECT_EQ(wrong, 0);
}

// The same table on every system: its bytes digest to what the entries checked above give.
TEST(SineTable, IsTheSameOnEverySystem) {
  const auto& table = sine_table::table();
  std::vector<std::uint8_t> bytes;
  bytes.reserve(table.size() * 4);
  for (const float value : table) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
  }
  EXPECT_EQ(to_hex(sha256(bytes)), "cdfaec6870788e193dff3f1ddfa3ca7d3f1a897042d78365a1fe3a433be3627d");
  EXPECT_EQ(table[32768], 1.2246469e-16f);  // the sine of the double nearest pi, not 0
  EXPECT_EQ(table[16384], 1.0f);
  EXPECT_EQ(table[49152], -1.0f);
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
