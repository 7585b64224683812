#include "core/sine_table.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "core/digest.h"
#include "sine_reference.h"

namespace loam {
namespace {

// Each entry is its angle's sine rounded to a float, judged by a reference that needs no C library
// sine, so it judges the table alike on every system; the sine the table is built from is within a
// unit of its last place.
TEST(SineTable, EveryEntryIsTheCorrectlyRoundedSineOfItsAngle) {
  using sine_reference::Quad;
  int wrong = 0;
  for (std::size_t i = 0; i < sine_table::kEntries; ++i) {
    const double angle = static_cast<double>(i) / sine_table::kIndexPerRadianWide;
    const Quad reference = sine_reference::sine(angle);
    const double sine = sine_table::exact_sin(angle);
    const double ulp = std::nextafter(std::abs(sine), 2.0) - std::abs(sine);
    const Quad off = static_cast<Quad>(sine) - reference;
    EXPECT_LE(off < 0 ? -off : off, static_cast<Quad>(ulp)) << i;
    const auto rounded = static_cast<float>(reference);
    if (sine_table::table()[i] != rounded && ++wrong <= 5) {
      ADD_FAILURE() << "entry " << i << " is " << sine_table::table()[i] << ", not " << rounded;
    }
  }
  EXPECT_EQ(wrong, 0);
  // Where an x87-style sine is far off: the sine of the double nearest pi is pi minus that double.
  const Quad near_pi = sine_reference::sine(std::numbers::pi) - 1.2246467991473531772260659322750e-16Q;
  EXPECT_LT(near_pi < 0 ? -near_pi : near_pi, 1e-47Q);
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
