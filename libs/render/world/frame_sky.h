#pragma once

// The sky, fog and light values of one frame: sampled at most once per game tick, held as
// (previous, current) pairs and interpolated with the partial tick, then handed to the objects that
// draw with them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/position.h"
#include "core/shared.h"
#include "core/vector_math.h"
#include "gamedata/dimensions/dimension_type.h"
#include "render/sky/sky_background.h"
#include "render/world/sky_frame_view.h"
#include "render/world/sky_passes.h"
#include "world/light_lightmap.h"

namespace loam {

struct Renderer;

// A value of the last two sky samples.
template <typename T>
struct SamplePair {
  std::optional<T> previous;
  std::optional<T> current;
  bool filled() const { return previous && current; }
};

struct VisionInputs {
  bool night_vision = false;
  std::int32_t duration = 0;
  std::uint64_t tick = 0;
  float underwater_visibility = 0.0f;
  bool conduit = false;
  friend bool operator==(const VisionInputs&, const VisionInputs&) = default;
};

struct FrameSkyState {
  std::optional<std::uint64_t> previous_frame_ms;
  float wetness = 0.0f;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> sample_key;  // tick, revision
  SamplePair<RgbColor> fog_color;
  SamplePair<FogValues> fog;
  SamplePair<SkyFogValues> sky_fog;
  SamplePair<SunriseValues> sunrise;
  SamplePair<float> sun_angle;
  SamplePair<float> moon_angle;
  SamplePair<float> star_angle;
  SamplePair<float> star_brightness;
  SamplePair<WaterFogValues> water_fog;
  SamplePair<RgbColor> sky_color;
  bool clear_with_fog = false;
  std::uint8_t moon_phase = moon_phase::kNoPhase;
  std::optional<std::int32_t> sky_darkening;
  // The lightmap tracks' last values, with the tick and lighting handle they were taken for.
  std::optional<DimensionLighting> track_values;
  bool tracks_evaluated = false;
  bool tracks_dropped = false;  // a clock they need is missing: never evaluated again
  std::uint64_t track_tick = 0;
  Shared<DimensionLighting> track_lighting;
  std::optional<VisionInputs> vision_inputs;
  float vision_scale = 0.0f;
  std::optional<DimensionLighting> lightmap_inputs;
  Shared<Lightmap> lightmap;
};

// The current mesh's lighting: the dimension lighting it was built with and the lightmap it uses.
struct MeshLightSlot {
  Shared<DimensionLighting> lighting;
  Shared<Lightmap> lightmap;
};

struct SkyStageInputs {
  const SkyFrameView* view = nullptr;  // none: no game
  const GameFrameValues* game = nullptr;
  const EnvironmentData* environment = nullptr;
  const SkyEnvironment* sky_environment = nullptr;
  std::uint8_t render_distance = 12;  // chunks
  float fov_degrees = 70.0f;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> window_size;
  Vec3 mesh_eye{};  // relative to the mesh origin
  IVec3 mesh_origin;
  std::uint64_t now_ms = 0;  // since the renderer's start
};

namespace frame_sky {

// The angle pair read the shorter way round; a jump of 90 degrees or more shows the new angle.
float angle_at(float previous, float current, float partial);
// Night vision's strength: full above 200 ticks (or unlimited), flickering below.
float night_vision_scale(std::int32_t duration, float partial);
// Each channel moved towards the colour scaled to its largest channel, unless a channel is 0.
Vec3 brighten(Vec3 color, float amount);
// The eye block's brightness for the underwater overlay, from its light level and the ambient light.
float underwater_brightness(std::uint8_t level, float ambient_light);
// The light level at the eye block: 15 outside the world's horizontal bounds or without a saved world.
std::uint8_t eye_light_level(const SkyFrameView& view, std::optional<std::int32_t> sky_darkening);
// How far the fog colour moves towards the sky fog colour at this render distance (chunks).
float distance_fog_factor(float sky_fog_end, std::uint8_t render_distance);
// The colour and range of the fog inside lava or powder snow.
struct ThickFog {
  Vec3 color{};
  float start = 0.0f;
  float end = 0.0f;
};
ThickFog thick_fog(SubmersionKind kind, bool spectator, bool fire_resistance, std::uint8_t render_distance,
                   float night_vision);
// Rain pulls the fog in, but its end never below min(end, 96).
std::pair<float, float> wet_fog_range(float start, float end, float wetness);
// The eye at `partial` (as the game gives it) and the five points of the near rectangle the camera's
// submersion is asked at, all world positions.
struct CameraProbes {
  std::array<double, 3> eye{};
  std::array<std::array<double, 3>, 5> points{};
};
CameraProbes camera_probes(const SkyFrameView& view, float partial, float fov_degrees,
                           std::optional<std::pair<std::uint32_t, std::uint32_t>> window);

}  // namespace frame_sky

// The sky light level 0..15 of a timeline at the game's clocks under rain and thunder; none when a
// clock is missing or a value is not finite.
std::optional<float> sky_light_level(const SkyLightLevel& timeline, const ClockStates& clocks, float rain,
                                     float thunder);

// One frame of the stage. `renderer` absent: nothing happens.
void update_frame_sky(FrameSkyState& state, Renderer* renderer, SkyPasses& passes, MeshLightSlot& mesh,
                      const SkyStageInputs& inputs);

}  // namespace loam
