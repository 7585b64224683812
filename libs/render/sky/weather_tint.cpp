/*
 * Applies rain and thunder to a sky record with two kinds of blend: one pulls a colour toward a
 * scaled grey, the other multiplies its channels down. weather_sky_tint works out the levels once,
 * sends each colour through the sky or the fog variant, and fades the stars by the same levels.
 */
#include "render/sky/weather_tint.h"

#include <algorithm>

namespace loam::weather_tint {
namespace {

// The tick interpolation at the end of the tick: the weather is sampled once per published snapshot.
constexpr float kFraction = 1.0f;

float lerp_at(float previous, float current) { return previous + (current - previous) * kFraction; }

// `keep` is the share of the grey that is mixed in, not of the old colour. White with amount 1,
// scale 0.24 and keep 0.94 becomes 1 - 0.76 * 0.94 = 0.2856.
RgbColor toward_gray(RgbColor c, float amount, float scale, float keep) {
  const float gray = std::clamp((0.11f * c.b + (0.59f * c.g + 0.3f * c.r)) * scale, 0.0f, 1.0f);
  const auto one = [&](float v) { return v + amount * (((gray - v) * keep + v) - v); };
  return {one(c.r), one(c.g), one(c.b)};
}

RgbColor darken(RgbColor c, float amount, float red_green, float blue) {
  return {c.r + amount * (red_green * c.r - c.r), c.g + amount * (red_green * c.g - c.g),
          c.b + amount * (blue * c.b - c.b)};
}

}  // namespace

RgbColor apply_weather_to_sky_color(RgbColor color, float rain, float thunder) {
  // Thunder replaces part of the rain. Rain 1 with thunder 0.25 runs the rain step at 0.75, then
  // the thunder step at 0.25 on that result.
  const float rain_only = rain - thunder;
  if (rain_only > 0.0f) color = toward_gray(color, rain_only, 0.6f, 0.75f);
  if (thunder > 0.0f) color = toward_gray(color, thunder, 0.24f, 0.94f);
  return color;
}

RgbColor apply_weather_to_fog_color(RgbColor color, float rain, float thunder) {
  const float rain_only = rain - thunder;
  if (rain_only > 0.0f) color = darken(color, rain_only, 0.49803922f, 0.6f);
  if (thunder > 0.0f) color = darken(color, thunder, 0.24705882f, 0.29803923f);
  return color;
}

void weather_sky_tint(SkyValues& values, const WeatherLevels& weather) {
  const float rain = lerp_at(weather.previous_rain, weather.rain);
  // Scaling by rain keeps thunder at or below it for levels in 0..1, so `rain_only` does not go
  // negative.
  const float thunder = rain * lerp_at(weather.previous_thunder, weather.thunder);
  const float rain_only = rain - thunder;
  // With the none skybox the skybox colour is the fog colour, so it takes the fog's tint.
  values.skybox_color = values.skybox_none ? apply_weather_to_fog_color(values.skybox_color, rain, thunder)
                                           : apply_weather_to_sky_color(values.skybox_color, rain, thunder);
  if (values.fog_color) values.fog_color = apply_weather_to_fog_color(*values.fog_color, rain, thunder);
  if (values.sky_fog) values.sky_fog->color = apply_weather_to_sky_color(values.sky_fog->color, rain, thunder);
  if (values.sunrise) {
    ArgbColor& c = values.sunrise->color;
    const RgbColor tinted = apply_weather_to_fog_color({c.r, c.g, c.b}, rain, thunder);
    c = {tinted.r, tinted.g, tinted.b, c.a};
  }
  if (values.star_brightness) {
    float v = *values.star_brightness;
    if (rain_only > 0.0f) v = v + rain_only * (0.0f - v);
    if (thunder > 0.0f) v = v + thunder * (0.0f - v);
    values.star_brightness = std::clamp(v, 0.0f, 1.0f);
  }
}

}  // namespace loam::weather_tint
