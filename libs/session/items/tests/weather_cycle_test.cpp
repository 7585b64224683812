/*
 * Checks one tick of the weather cycle at a time by comparing the whole resulting state and, where
 * draws matter, the random generator's state. An untouched generator state proves that no draw was
 * made, and a copied generator replays the expected draws in order. The initialisers give the
 * forced clear time, rain time, thunder time, raining and thundering, in that order.
 */
#include "session/items/weather_cycle.h"

#include <gtest/gtest.h>

namespace loam {
namespace {

TEST(WeatherCycle, ForcedClearWeatherStopsRainWithoutADraw) {
  WeatherCycle weather{5, 300, 200, true, false};
  Lcg48Random random(42);
  const std::uint64_t before = random.state();
  weather::advance_cycle(weather, random);
  // Rain was on, so its timer becomes 0; thunder was off, so its timer becomes 1. The old lengths
  // 300 and 200 are dropped.
  EXPECT_EQ(weather, (WeatherCycle{4, 0, 1, false, false}));
  EXPECT_EQ(random.state(), before);
}

TEST(WeatherCycle, RunOutTimersDrawThunderThenRain) {
  WeatherCycle weather{0, 0, 0, false, true};
  Lcg48Random random(7);
  Lcg48Random expected = random;
  const std::int32_t thunder = expected.next_int(12001) + 3600;
  const std::int32_t rain = expected.next_int(168001) + 12000;
  weather::advance_cycle(weather, random);
  EXPECT_EQ(weather, (WeatherCycle{0, rain, thunder, false, true}));
  EXPECT_EQ(random.state(), expected.state());

  // Thunder still has 5 ticks, so it only counts down to 4, and rain takes the first draw.
  WeatherCycle raining{0, 0, 5, true, false};
  Lcg48Random r2(9);
  Lcg48Random e2 = r2;
  weather::advance_cycle(raining, r2);
  EXPECT_EQ(raining, (WeatherCycle{0, e2.next_int(12001) + 12000, 4, true, false}));
}

TEST(WeatherCycle, TimersFlipWhenTheyReachZero) {
  WeatherCycle weather{0, 1, 3, false, false};
  Lcg48Random random(1);
  const std::uint64_t before = random.state();
  weather::advance_cycle(weather, random);
  EXPECT_EQ(weather, (WeatherCycle{0, 0, 2, true, false}));
  EXPECT_EQ(random.state(), before);

  // The last tick of forced clear weather leaves both timers at 1; the next starts rain and thunder.
  WeatherCycle clearing{1, 1, 1, false, false};
  weather::advance_cycle(clearing, random);
  EXPECT_EQ(clearing, (WeatherCycle{0, 1, 1, false, false}));
  weather::advance_cycle(clearing, random);
  EXPECT_EQ(clearing, (WeatherCycle{0, 0, 0, true, true}));
  EXPECT_EQ(random.state(), before);
}

TEST(WeatherCycle, DrawnLengthsStayInTheirRanges) {
  Lcg48Random random(123);
  for (int i = 0; i < 2000; ++i) {
    WeatherCycle thundering{0, 0, 0, false, true};
    weather::advance_cycle(thundering, random);
    EXPECT_GE(thundering.thunder_time, 3600);
    EXPECT_LE(thundering.thunder_time, 15600);
    EXPECT_GE(thundering.rain_time, 12000);
    EXPECT_LE(thundering.rain_time, 180000);
  }
}

}  // namespace
}  // namespace loam
