#pragma once

// Rain and thunder grey and darken the sky, the fog and the sunrise colour, and dim the stars.

#include "render/sky/sky_background.h"
#include "session/entities/weather_levels.h"

namespace loam {

namespace weather_tint {

// `rain` and `thunder` are the interpolated levels, thunder already scaled by the rain.
RgbColor apply_weather_to_sky_color(RgbColor color, float rain, float thunder);
RgbColor apply_weather_to_fog_color(RgbColor color, float rain, float thunder);

void weather_sky_tint(SkyValues& values, const WeatherLevels& weather);

}  // namespace weather_tint
}  // namespace loam
