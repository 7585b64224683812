#pragma once

// The sky environment of a dimension: what its sky, fog, water fog, sun, moon and stars look like,
// how each biome changes them and which timeline tracks move them over a world clock's time; read
// once when play starts and blended around the camera for every sample.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "gamedata/dimensions/dimension_preset.h"
#include "gamedata/environment/moon_phase.h"
#include "gamedata/environment/preview_lighting.h"
#include "gamedata/environment/sky_background_values.h"
#include "gamedata/environment/sky_light.h"
#include "gamedata/environment/timeline_track.h"
#include "gamedata/environment/timelines.h"
#include "persistence/world_clocks.h"
#include "resources/game_resources.h"
#include "world/loaded.h"

namespace loam {

// One biome's entry for one attribute: the value it sets, absent (it sets none) or invalid (it sets
// one that could not be read).
template <typename T>
struct BiomeEntry {
  enum class State : std::uint8_t { Value, Absent, Invalid };
  State state = State::Absent;
  T value{};

  static BiomeEntry of(T v) { return {State::Value, std::move(v)}; }
  static BiomeEntry absent() { return {}; }
  static BiomeEntry invalid() { return {State::Invalid, T{}}; }

  friend bool operator==(const BiomeEntry&, const BiomeEntry&) = default;
};

// Keyed by the biome's "namespace:path" text.
template <typename T>
using BiomeMap = std::map<std::string, BiomeEntry<T>, std::less<>>;

// Start, end and sky end (or, for water fog, start, end and a third value that is always 0).
using FogSlots = std::array<float, 3>;

// A float track driving a float modifier of `kind` on value `slot` of its group; the track's own
// modifier is always override.
struct FloatAttributeTrack {
  TimelineTrack track;
  std::uint8_t slot = 0;
  FloatModifier kind = FloatModifier::Override;

  friend bool operator==(const FloatAttributeTrack&, const FloatAttributeTrack&) = default;
};

// A sunrise colour track split into two plain tracks sharing the source's clock, period, ease and
// ticks. With `BlendToGray` both are float tracks: `color` gives the brightness, `alpha` the factor.
// Otherwise `color` is an RGB track and `alpha` a float track.
struct SunriseColorTrack {
  ColorModifier::Kind kind = ColorModifier::Kind::Override;
  TimelineTrack color;
  TimelineTrack alpha;

  friend bool operator==(const SunriseColorTrack&, const SunriseColorTrack&) = default;
};

struct SunriseData {
  float sun_angle = 0.0f;
  BiomeMap<FloatModification> sun_angle_by_biome;
  std::vector<FloatAttributeTrack> sun_angle_tracks;
  ArgbColor sunrise_color;
  BiomeMap<ColorModifier> sunrise_color_by_biome;
  std::vector<SunriseColorTrack> sunrise_color_tracks;

  friend bool operator==(const SunriseData&, const SunriseData&) = default;
};

struct CelestialAttribute {
  float value = 0.0f;
  BiomeMap<FloatModification> by_biome;
  std::vector<FloatAttributeTrack> tracks;

  friend bool operator==(const CelestialAttribute&, const CelestialAttribute&) = default;
};

// Built once when play starts and only read afterwards. A part that could not be read, or that the
// skybox does not use, is none.
struct EnvironmentData {
  // Out of line: compiled once rather than in every file that holds one.
  EnvironmentData();
  ~EnvironmentData();
  EnvironmentData(EnvironmentData&&) noexcept;
  EnvironmentData& operator=(EnvironmentData&&) noexcept;
  EnvironmentData(const EnvironmentData&);
  EnvironmentData& operator=(const EnvironmentData&);

  std::int32_t min_y = 0;
  std::int32_t top_y = 0;  // exclusive, above min_y
  float ambient_light = 0.0f;
  bool skybox_none = false;
  bool skybox_end = false;  // both false: the overworld skybox

  // `visual/sky_color`, or `visual/fog_color` with the none skybox.
  RgbColor skybox_color;
  BiomeMap<RgbModifier> skybox_color_by_biome;
  std::vector<TimelineTrack> skybox_color_tracks;

  std::optional<RgbColor> fog_color;
  BiomeMap<RgbModifier> fog_color_by_biome;
  std::optional<std::vector<TimelineTrack>> fog_color_tracks;

  // The value and tracks only with the none skybox.
  std::optional<RgbColor> sky_color;
  BiomeMap<RgbModifier> sky_color_by_biome;
  std::optional<std::vector<TimelineTrack>> sky_color_tracks;

  std::optional<FogSlots> fog_distances;
  BiomeMap<FogDistances> fog_distances_by_biome;
  std::optional<std::vector<FloatAttributeTrack>> fog_distance_tracks;

  std::optional<FogSlots> water_fog_distances;
  BiomeMap<FogDistances> water_fog_distances_by_biome;
  std::optional<std::vector<FloatAttributeTrack>> water_fog_distance_tracks;
  std::optional<RgbColor> water_fog_color;
  BiomeMap<RgbModifier> water_fog_color_by_biome;
  std::optional<std::vector<TimelineTrack>> water_fog_color_tracks;

  std::optional<SunriseData> sunrise;
  // Sun angle, moon angle, star angle, star brightness; only with the overworld skybox.
  std::array<std::optional<CelestialAttribute>, sky_background::kCelestialCount> celestial;
  // Only with the overworld skybox.
  std::optional<MoonPhaseAttribute> moon_phase;
  std::optional<SkyLightLevel> sky_light;

  // Written by the world set-up from the overworld's generator; a normal horizon when it cannot tell.
  GeneratorKind fog_generator = GeneratorKind::Normal;

  friend bool operator==(const EnvironmentData&, const EnvironmentData&) = default;
};

// One biome of the sampled neighbourhood with its summed weight; the name is borrowed from the
// world's biome registry for the duration of one sample.
struct BiomeWeight {
  std::string_view name;
  double weight = 0.0;
};

struct FogValues {
  float start = 0.0f;
  float end = 0.0f;
  friend bool operator==(const FogValues&, const FogValues&) = default;
};

struct SkyFogValues {
  RgbColor color;
  float end = 0.0f;
  friend bool operator==(const SkyFogValues&, const SkyFogValues&) = default;
};

struct SunriseValues {
  float angle = 0.0f;
  ArgbColor color;
  friend bool operator==(const SunriseValues&, const SunriseValues&) = default;
};

struct WaterFogValues {
  float start = 0.0f;
  float end = 0.0f;
  RgbColor color;
  friend bool operator==(const WaterFogValues&, const WaterFogValues&) = default;
};

// The sky values that hold at the camera for one sample; each optional group is withheld on its own.
struct SkyValues {
  RgbColor skybox_color;
  bool skybox_none = false;
  std::optional<RgbColor> fog_color;
  std::optional<FogValues> fog;
  std::optional<SkyFogValues> sky_fog;
  std::optional<SunriseValues> sunrise;
  std::optional<float> sun_angle;
  std::optional<float> moon_angle;
  std::optional<float> star_angle;
  std::optional<float> star_brightness;
  std::optional<WaterFogValues> water_fog;
  std::uint8_t moon_phase = moon_phase::kNoPhase;

  friend bool operator==(const SkyValues&, const SkyValues&) = default;
};

namespace sky_background {

inline constexpr std::array<std::string_view, kCelestialCount> kCelestialPaths{
    "visual/sun_angle", "visual/moon_angle", "visual/star_angle", "visual/star_brightness"};

// `top_y` is exclusive: a caller holding a height passes `min_y + height`.
Result<EnvironmentData> load_with_bounds(const GameResources& resources, std::string_view dimension_type_id,
                                         std::int32_t min_y, std::int32_t top_y);
Result<EnvironmentData> load_environment(const GameResources& resources, const nlohmann::json& dimension_type,
                                         std::int32_t min_y, std::int32_t top_y);

Result<FloatAttributeTrack> parse_float_track(const nlohmann::json& timeline, const nlohmann::json& track,
                                              std::uint8_t slot);
Result<SunriseColorTrack> parse_sunrise_color_track(const nlohmann::json& timeline, const nlohmann::json& track);
// Files every track of the dimension's timelines under its group of `data`; only the errors that end
// the whole load come back.
Result<void> distribute_tracks(EnvironmentData& data, const TimelineList& timelines);

// None unless every listed biome has a readable entry.
std::optional<FogSlots> eval_float_attribute(const std::vector<BiomeWeight>& weights,
                                             const BiomeMap<FogDistances>& biomes, FogSlots base);
std::optional<RgbColor> eval_color_attribute(const std::vector<BiomeWeight>& weights,
                                             const BiomeMap<RgbModifier>& biomes, RgbColor base);

// `camera` in block units. None when the values cannot be told this time: a camera that is not
// finite or too far out, a neighbourhood cell without biome data, a biome without a skybox colour
// entry, or a skybox colour track whose clock the world lacks.
std::optional<SkyValues> sample_sky(const EnvironmentData& environment, const LoadedWorld& world,
                                    const std::array<double, 3>& camera, const ClockStates& clocks);

}  // namespace sky_background
}  // namespace loam
