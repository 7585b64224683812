/*
 * Checks that adding or subtracting positions gives a result only when all three coordinates fit
 * in 32 bits, with cases on both sides of each limit.
 */
#include "core/checked_position.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace loam {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(CheckedPosition, AddsAndSubtractsUntilAnyCoordinateLeavesTheRange) {
  struct Case {
    IVec3 a;
    IVec3 b;
    std::optional<IVec3> sum;
  };
  // The sum kMin + kMax is -1, so even extreme operands are valid when their result fits. In the
  // last case x and y fit, yet z alone empties the whole result.
  for (const Case& c : {
           Case{{1, -2, 3}, {10, 20, -30}, IVec3{11, 18, -27}},
           Case{{kMax - 1, 0, 0}, {1, 0, 0}, IVec3{kMax, 0, 0}},
           Case{{kMin, kMin, kMin}, {kMax, kMax, kMax}, IVec3{-1, -1, -1}},
           Case{{kMax, 0, 0}, {1, 0, 0}, std::nullopt},
           Case{{0, kMin, 0}, {0, -1, 0}, std::nullopt},
           Case{{0, 0, kMax}, {0, 0, 1}, std::nullopt},
           Case{{5, 5, kMin}, {-1, 1, -1}, std::nullopt},
       }) {
    EXPECT_EQ(checked_add(c.a, c.b), c.sum) << c.a.x << " " << c.a.y << " " << c.a.z;
  }
  // Here -1 - kMin is exactly kMax, while 0 - kMin is one more and has no 32-bit value. Negating
  // the second operand and adding would fail on both.
  for (const Case& c : {
           Case{{11, 18, -27}, {10, 20, -30}, IVec3{1, -2, 3}},
           Case{{kMin + 1, 0, 0}, {1, 0, 0}, IVec3{kMin, 0, 0}},
           Case{{-1, -1, -1}, {kMin, kMin, kMin}, IVec3{kMax, kMax, kMax}},
           Case{{kMin, 0, 0}, {1, 0, 0}, std::nullopt},
           Case{{0, 0, 0}, {0, kMin, 0}, std::nullopt},
           Case{{0, 0, kMax}, {0, 0, -1}, std::nullopt},
       }) {
    EXPECT_EQ(checked_sub(c.a, c.b), c.sum) << c.a.x << " " << c.a.y << " " << c.a.z;
  }
  static_assert(checked_add({kMax, 0, 0}, {1, 0, 0}) == std::nullopt, "usable in constant expressions");
}

}  // namespace
}  // namespace loam
