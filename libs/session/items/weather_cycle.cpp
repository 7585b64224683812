#include "session/items/weather_cycle.h"

namespace loam::weather {
namespace {

// Counts `time` down and flips `flag` when it reaches 0; a timer already run out draws a new length
// for the current state and leaves the flag for the next tick.
void advance_timer(std::int32_t& time, bool& flag, Lcg48Random& random, std::int32_t active_spread,
                   std::int32_t active_base) {
  if (time > 0) {
    if (--time == 0) flag = !flag;
    return;
  }
  time = flag ? random.next_int(active_spread) + active_base : random.next_int(168001) + 12000;
}

}  // namespace

void advance_cycle(WeatherCycle& weather, Lcg48Random& random) {
  if (weather.clear_weather_time > 0) {
    --weather.clear_weather_time;
    weather.rain_time = weather.raining ? 0 : 1;
    weather.thunder_time = weather.thundering ? 0 : 1;
    weather.raining = false;
    weather.thundering = false;
    return;
  }
  advance_timer(weather.thunder_time, weather.thundering, random, 12001, 3600);
  advance_timer(weather.rain_time, weather.raining, random, 12001, 12000);
}

}  // namespace loam::weather
