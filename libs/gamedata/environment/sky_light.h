#pragma once

// The sky light level of a dimension: a base level (15 unless the dimension's attributes set it) and
// the tracks of its timelines, each folded into the running level by its float modifier.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "gamedata/environment/environment.h"

namespace loam {

enum class FloatModifier : std::uint8_t {
  Override = 0,
  Add = 1,
  Subtract = 2,
  Multiply = 3,
  Minimum = 4,
  Maximum = 5,
  AlphaBlend = 6,
};

struct FloatArgument {
  float value = 0.0f;  // finite
  float alpha = 1.0f;  // 0 to 1

  friend bool operator==(const FloatArgument&, const FloatArgument&) = default;
};

using SkyLightTrack = AttributeTrack<FloatArgument, FloatModifier>;

struct SkyLightLevel {
  float base = 15.0f;
  std::vector<SkyLightTrack> tracks;  // in timeline order

  friend bool operator==(const SkyLightLevel&, const SkyLightLevel&) = default;
};

namespace sky_light {

inline constexpr float kDefaultLevel = 15.0f;

Result<FloatModifier> parse_modifier(std::string_view text);
Result<FloatArgument> parse_argument(FloatModifier modifier, const nlohmann::json& value);
float apply(FloatModifier modifier, float running, FloatArgument argument);

// Reads one track and appends it to `tracks`, which is left as it was on failure.
Result<void> parse_track(const nlohmann::json& timeline, const nlohmann::json& track,
                         std::vector<SkyLightTrack>& tracks);
FloatArgument sample(const SkyLightTrack& track, std::int64_t time);

// `attributes` is the dimension's "attributes" member, none when it has none.
Result<float> read_base_level(const nlohmann::json* attributes);

// The level in force; none when a track's clock is not among the world's clocks.
std::optional<float> level_at(const SkyLightLevel& level, const ClockStates& clocks);

}  // namespace sky_light
}  // namespace loam
