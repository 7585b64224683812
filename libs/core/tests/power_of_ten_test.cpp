#include "core/power_of_ten.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "core/digest.h"

namespace loam {
namespace {

TEST(PowerOfTen, WholeExponentsAreExactAndOthersTheNearestDouble) {
  const struct {
    double exponent;
    double power;
  } cases[] = {
      {0.0, 1.0},
      {1.0, 10.0},
      {2.0, 100.0},
      {22.0, 1e22},
      {-1.0, 0.1},
      {-2.0, 0.01},
      {-22.0, 1e-22},
      {0.3, 1.9952623149688795},
      {-0.3, 0.5011872336272722},
      {300.0, 1e300},
      {-300.0, 1e-300},
  };
  for (const auto& c : cases) EXPECT_EQ(power_of_ten(c.exponent), c.power) << c.exponent;
}

// Every setting from -3 to 3 in hundredths, against the nearest doubles of the exact powers (worked
// out to 200 bits elsewhere): the same digits on every system.
TEST(PowerOfTen, HundredthsAreTheNearestDoublesOnEverySystem) {
  std::vector<std::uint8_t> bytes;
  for (int n = -300; n <= 300; ++n) {
    const auto bits = std::bit_cast<std::uint64_t>(power_of_ten(n / 100.0));
    for (int shift = 0; shift < 64; shift += 8) bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
  }
  EXPECT_EQ(to_hex(sha256(bytes)), "78ab8b77b8677a00c48fde27aefc4a10729212541907c23f4aaf6f8fc5819ed8");
}

}  // namespace
}  // namespace loam
