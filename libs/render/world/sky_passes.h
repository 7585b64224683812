#pragma once

// The optional pass objects of the sky, the weather and the screen overlays, each made when the
// window opens if its inputs were loaded.

#include <array>
#include <optional>

#include "gpu/gpu.h"
#include "render/world/end_sky.h"
#include "render/world/fire_overlay.h"
#include "render/world/star_render.h"
#include "render/world/sun_render.h"
#include "render/world/weather_columns.h"
#include "render/world/weather_gpu.h"

namespace loam {

struct SkyPasses {
  // Out of line: compiled once rather than in every file that holds one.
  SkyPasses();
  ~SkyPasses();
  SkyPasses(SkyPasses&&) noexcept;
  SkyPasses& operator=(SkyPasses&&) noexcept;

  std::optional<StarRenderer> sky;
  std::optional<CelestialBody> sun;
  std::optional<CelestialBody> moon;
  std::optional<EndSkyRenderer> end_sky;
  std::optional<UnderwaterOverlay> underwater;
  std::optional<FireOverlay> fire;
  std::optional<WeatherRecord> weather;
  gpu::RenderPipeline weather_pipeline;
  // The frame's weather geometry and the columns it came from.
  std::vector<WeatherVertex> rain_vertices;
  std::vector<WeatherVertex> snow_vertices;
  WeatherColumnCache weather_columns;
};

}  // namespace loam
