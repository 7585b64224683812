#pragma once

#include <cstdint>

namespace loam {

// A kind of weather, as a /weather line sets it.
enum class WeatherKind : std::uint8_t { Clear = 0, Rain = 1, Thunder = 2 };

// The published weather: rain level and thunder strength of this tick and of the one before.
struct WeatherLevels {
  float rain = 0.0f, thunder = 0.0f, previous_rain = 0.0f, previous_thunder = 0.0f;
  friend bool operator==(const WeatherLevels&, const WeatherLevels&) = default;
};

}  // namespace loam
