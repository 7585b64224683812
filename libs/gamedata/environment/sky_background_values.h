#pragma once

// The value forms of environment attributes in dimension and biome documents: colours, and modifiers
// that act on a base value, with their arithmetic and the lookup of one attribute by path.

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "core/error.h"
#include "gamedata/environment/preview_lighting.h"
#include "gamedata/environment/sky_light.h"
#include "gamedata/environment/timeline_track.h"

namespace loam {

// Each channel is its 8-bit value divided by 255; the packed form is 0xAARRGGBB.
struct ArgbColor {
  float r = 0, g = 0, b = 0, a = 0;

  friend bool operator==(const ArgbColor&, const ArgbColor&) = default;
};

// A float attribute value: a plain number is an override. Only the six arithmetic kinds of
// `FloatModifier` occur here (no alpha blend).
struct FloatModification {
  FloatModifier kind = FloatModifier::Override;
  float argument = 0.0f;  // finite

  float apply(float base) const;

  friend bool operator==(const FloatModification&, const FloatModification&) = default;
};

struct ColorModifier {
  enum class Kind : std::uint8_t { Override, Multiply, Add, Subtract, AlphaBlend, BlendToGray };
  Kind kind = Kind::Override;
  // The argument of every kind but blend to gray; add and subtract leave its alpha unused.
  ArgbColor color;
  // Blend to gray only; each within 0 to 1.
  float brightness = 0.0f;
  float factor = 0.0f;

  friend bool operator==(const ColorModifier&, const ColorModifier&) = default;
};

struct RgbModifier {
  enum class Mode : std::uint8_t { Override, Multiply, Absent };
  Mode mode = Mode::Absent;
  RgbColor color;

  RgbColor apply(RgbColor base) const;

  friend bool operator==(const RgbModifier&, const RgbModifier&) = default;
};

// Each slot is empty when its attribute is not given.
struct FogDistances {
  std::optional<FloatModification> start;
  std::optional<FloatModification> end;
  std::optional<FloatModification> sky_end;

  friend bool operator==(const FogDistances&, const FogDistances&) = default;
};

// One float environment attribute of the sky background: its value and the tracks that change it.
struct FloatAttribute {
  float value = 0.0f;
  std::vector<TimelineTrack> tracks;

  friend bool operator==(const FloatAttribute&, const FloatAttribute&) = default;
};

namespace sky_background {

inline constexpr std::size_t kCelestialCount = 4;
using CelestialConstants = std::array<std::optional<FloatAttribute>, kCelestialCount>;

// Eight hex digits as an unsigned number; a leading "+" takes the place of the first digit.
std::optional<std::uint32_t> parse_hex(std::string_view digits);
ArgbColor unpack_argb(std::uint32_t packed);

// The text "#AARRGGBB" or an integer taken as its low 32 bits.
Result<ArgbColor> parse_argb(const nlohmann::json& value);
Result<FloatModification> parse_modifier(const nlohmann::json& value);
Result<ColorModifier> parse_color_modifier(const nlohmann::json& value);
ArgbColor apply_color_modifier(const ColorModifier& modifier, ArgbColor input);

// The value of the attribute at `path` ("visual/sun_angle"), none when not given. `attributes` is the
// document's "attributes" member, none when it has none. Every key must be a resource id.
Result<const nlohmann::json*> parse_attribute_map(const nlohmann::json* attributes, std::string_view path);
Result<RgbModifier> parse_rgb_attribute(const nlohmann::json& attributes, std::string_view path);
Result<FogDistances> parse_fog_distances(const nlohmann::json* attributes);
// The sky-end slot stays empty.
Result<FogDistances> parse_water_fog_distances(const nlohmann::json* attributes);

// The attribute at `path` of the dimension's "attributes" as a constant over the default 0 (0 when not
// given); none when it cannot be read, which is not reported.
std::optional<FloatAttribute> constant_float_attribute(std::string_view path, const nlohmann::json& dimension_type);
// Entry i for `paths[i]`; never fails as a whole.
CelestialConstants collect_celestial_constants(const std::array<std::string_view, kCelestialCount>& paths,
                                               const nlohmann::json& dimension_type);

}  // namespace sky_background
}  // namespace loam
