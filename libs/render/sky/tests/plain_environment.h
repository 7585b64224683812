/*
 * Builds an EnvironmentData by hand, without loading resources, as a base whose groups the
 * sampling tests alter. The optional groups are engaged first, because later assignments and the
 * biome loop reach through them. Each listed biome then gets an absent entry in every map the loop
 * fills.
 */
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "render/sky/sky_background.h"

namespace loam::testing {

// Every group available with no tracks, and each of `biomes` setting nothing of its own.
inline EnvironmentData plain_environment(std::initializer_list<std::string_view> biomes) {
  EnvironmentData e;
  e.min_y = -64;
  e.top_y = 320;
  e.skybox_color = {0.1f, 0.2f, 0.3f};
  e.fog_color = RgbColor{0.5f, 0.5f, 0.5f};
  e.fog_color_tracks.emplace();
  e.sky_color_tracks.emplace();
  e.fog_distances = FogSlots{0, 1024, 512};
  e.fog_distance_tracks.emplace();
  e.water_fog_distances = FogSlots{-8, 96, 0};
  e.water_fog_distance_tracks.emplace();
  e.water_fog_color = RgbColor{0.02f, 0.02f, 0.2f};
  e.water_fog_color_tracks.emplace();
  e.sunrise.emplace();
  for (auto& celestial : e.celestial) celestial.emplace();
  // The other celestial entries keep their default value, so 0.5 in a result can only come from
  // index 3.
  e.celestial[3]->value = 0.5f;
  e.moon_phase.emplace();
  e.moon_phase->base = 3;
  // An absent entry is not the same as no entry: absent uses the base, while a biome missing from
  // a map withholds that map's group.
  for (std::string_view biome : biomes) {
    const std::string key(biome);
    e.skybox_color_by_biome[key] = BiomeEntry<RgbModifier>::absent();
    e.fog_color_by_biome[key] = BiomeEntry<RgbModifier>::absent();
    e.sky_color_by_biome[key] = BiomeEntry<RgbModifier>::absent();
    e.fog_distances_by_biome[key] = BiomeEntry<FogDistances>::absent();
    e.water_fog_distances_by_biome[key] = BiomeEntry<FogDistances>::absent();
    e.water_fog_color_by_biome[key] = BiomeEntry<RgbModifier>::absent();
    e.sunrise->sun_angle_by_biome[key] = BiomeEntry<FloatModification>::absent();
    e.sunrise->sunrise_color_by_biome[key] = BiomeEntry<ColorModifier>::absent();
    for (auto& celestial : e.celestial) celestial->by_biome[key] = BiomeEntry<FloatModification>::absent();
  }
  return e;
}

}  // namespace loam::testing
