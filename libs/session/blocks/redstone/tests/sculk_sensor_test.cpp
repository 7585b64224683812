/*
 * Checks `vibration_power` for both sensor kinds at ordinary, zero and extreme distances.
 */
#include "session/blocks/redstone/sculk_sensor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

namespace loam {
namespace {

TEST(SculkSensor, PowerFallsWithDistanceAndNeverOverflows) {
  // The last two cases depend on the clamp: the huge distance ends at 1, and the negative one at
  // 15.
  const std::vector<std::tuple<float, bool, std::uint8_t>> cases = {{4.0f, false, 8},    {8.0f, false, 1},
                                                                    {8.0f, true, 8},     {0.0f, false, 15},
                                                                    {3.0e38f, false, 1}, {-3.0e38f, true, 15}};
  for (const auto& [distance, calibrated, power] : cases)
    EXPECT_EQ(sculk_sensor::vibration_power(distance, calibrated), power) << distance;
}

}  // namespace
}  // namespace loam
