#pragma once

#include <cstdint>
#include <string_view>

#include "session/entities/weather_levels.h"

namespace loam {

inline constexpr std::uint32_t kWeatherNotRecognised = 2;

// A parsed /weather line; `has_duration` 2 means the line is no weather command.
struct WeatherCommand {
  std::uint32_t has_duration = kWeatherNotRecognised;
  std::int32_t duration = 0;  // ticks, meaningful when `has_duration` is 1
  WeatherKind kind = WeatherKind::Clear;

  friend bool operator==(const WeatherCommand&, const WeatherCommand&) = default;
};

namespace weather_command {

WeatherCommand parse(std::string_view line);

}  // namespace weather_command
}  // namespace loam
