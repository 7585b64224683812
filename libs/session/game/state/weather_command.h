#pragma once

#include <cstdint>
#include <string_view>

namespace loam {

inline constexpr std::uint32_t kWeatherNotRecognised = 2;

// The weather a /weather line sets.
enum class WeatherKind : std::uint8_t { Clear = 0, Rain = 1, Thunder = 2 };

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
