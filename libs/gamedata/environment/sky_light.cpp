/*
 * Computes a sky light level by folding timeline tracks into a base level. `read_base_level`
 * applies the attribute's modifier, if there is one, to the default level, and `parse_track` turns
 * a JSON track into keyframes whose values `parse_argument` has checked. `level_at` then samples
 * each track at its clock's tick count and passes the sample to `apply` with the running level, so
 * the order of the tracks can change the result. Parsing guarantees finite values and an alpha
 * within 0 to 1, which the evaluation relies on without testing.
 */
#include "gamedata/environment/sky_light.h"

#include <fmt/format.h>

#include <array>
#include <cmath>

namespace loam::sky_light {
namespace {

// The position is the enumerator's value, since `parse_modifier` casts the index: "alpha_blend" at
// index 6 is `AlphaBlend = 6`. A reordering here must be matched in `FloatModifier`.
constexpr std::array<std::string_view, 7> kModifierNames{"override", "add",     "subtract",   "multiply",
                                                         "minimum",  "maximum", "alpha_blend"};

// The texts that the shared track readers report for this kind of track. Both period errors share
// one text, so a period of 0 and one that is no integer read the same.
constexpr environment::TrackMessages kTrack{
    .missing_clock = "missing timeline clock",
    .invalid_period = "invalid period",
    .period_not_positive = "invalid period",
    .invalid_modifier = "invalid modifier",
    .missing_keyframes = "missing keyframes",
    .empty_keyframes = "empty keyframes",
    .three_ticks = "three equal keyframe ticks",
};

}  // namespace

// A name from another namespace fails before the table is searched, so "other:add" is not taken
// for "add".
Result<FloatModifier> parse_modifier(std::string_view text) {
  const ResourceId id = LOAM_TRY(ResourceId::parse(text));
  if (id.ns != kDefaultNamespace) return fail("unsupported sky light modifier");
  for (std::size_t i = 0; i < kModifierNames.size(); ++i) {
    if (id.path == kModifierNames[i]) return static_cast<FloatModifier>(i);
  }
  return fail(fmt::format("unsupported sky light modifier {}", text));
}

// An object is accepted for alpha blend only. A bare number works for every modifier and gets
// alpha 1, which for alpha blend means a full replacement of the running level.
Result<FloatArgument> parse_argument(FloatModifier modifier, const nlohmann::json& value) {
  const nlohmann::json* number = &value;
  float alpha = 1.0f;
  if (modifier == FloatModifier::AlphaBlend && value.is_object()) {
    number = data_document::member(value, "value");
    if (number == nullptr || !number->is_number()) return fail("missing alpha-blend value");
    if (const nlohmann::json* given = data_document::member(value, "alpha")) {
      if (!given->is_number()) return fail("invalid alpha");
      alpha = easing::to_f32(*given);
    }
  } else if (!value.is_number()) {
    return fail("invalid sky light value");
  }
  const float converted = easing::to_f32(*number);
  // Tests the narrowed floats, so 1e39 is refused as infinite. The negated alpha range also
  // refuses NaN.
  if (!std::isfinite(converted) || !(alpha >= 0.0f && alpha <= 1.0f)) return fail("invalid sky light argument");
  return FloatArgument{converted, alpha};
}

// The running level is the left operand: subtract takes the argument from it. Alpha blend moves it
// towards the value by the alpha share, so 12 with value 4 and alpha 0.25 gives 12 - 8 * 0.25 =
// 10.
float apply(FloatModifier modifier, float running, FloatArgument argument) {
  const float r = running;
  const float v = argument.value;
  switch (modifier) {
    case FloatModifier::Override: return v;
    case FloatModifier::Add: return r + v;
    case FloatModifier::Subtract: return r - v;
    case FloatModifier::Multiply: return r * v;
    // A NaN value leaves the running level as it is, here and for the maximum.
    case FloatModifier::Minimum: return r < v || std::isnan(v) ? r : v;
    case FloatModifier::Maximum: return r > v || std::isnan(v) ? r : v;
    case FloatModifier::AlphaBlend: return r + (v - r) * argument.alpha;
  }
  return v;
}

// The modifier must be read before the keyframes, because the callback passes it to
// `parse_argument` to decide which value forms are allowed.
Result<void> parse_track(const nlohmann::json& timeline, const nlohmann::json& track,
                         std::vector<SkyLightTrack>& tracks) {
  SkyLightTrack result;
  result.clock = LOAM_TRY(environment::read_track_clock(timeline, kTrack));
  result.period = LOAM_TRY(environment::read_track_period(timeline, kTrack));
  const std::optional<std::string> modifier = LOAM_TRY(environment::read_modifier_text(track, kTrack));
  if (modifier) result.modifier = LOAM_TRY(parse_modifier(*modifier));
  result.ease = LOAM_TRY(easing::parse(data_document::member(track, "ease")));
  result.keyframes = LOAM_TRY(environment::read_keyframes<FloatArgument>(
      track, kTrack, result.period, false,
      [&](const nlohmann::json& value) { return parse_argument(result.modifier, value); }));
  // Appended only once every read has succeeded, which is what leaves the list untouched on
  // failure.
  tracks.push_back(std::move(result));
  return {};
}

// On the start or end of a segment the keyframe's own argument is returned, with no easing or
// rounding. In between, value and alpha move by the same eased progress: from 0 to 10 with eased
// progress 0.25 the value is 2.5.
FloatArgument sample(const SkyLightTrack& track, std::int64_t time) {
  const environment::TrackSegment segment = environment::segment_at(track, time);
  const FloatArgument& s = track.keyframes[segment.start].value;
  switch (segment.place) {
    case environment::TrackSegment::Place::Start: return s;
    case environment::TrackSegment::Place::End: return track.keyframes[segment.end].value;
    case environment::TrackSegment::Place::Between: break;
  }
  const FloatArgument& e = track.keyframes[segment.end].value;
  const float eased = easing::apply(track.ease, segment.progress);
  return {s.value + (e.value - s.value) * eased, s.alpha + (e.alpha - s.alpha) * eased};
}

// The modifier works on the default 15, so subtracting 4 gives 11. Without the attribute, or
// without any attributes, the level stays 15.
Result<float> read_base_level(const nlohmann::json* attributes) {
  if (attributes == nullptr) return kDefaultLevel;
  if (!attributes->is_object()) return fail("invalid environment attributes");
  float level = kDefaultLevel;
  bool seen = false;
  LOAM_TRY(environment::visit_attributes(
      *attributes, [&](const ResourceId& id, const std::string&, const nlohmann::json& value) -> Result<void> {
        if (id.path != "gameplay/sky_light_level") return {};
        if (seen) return fail("duplicate sky light level");
        seen = true;
        if (value.is_number()) {
          // A bare number is the level itself, subject to the same check as an override argument.
          const FloatArgument argument = LOAM_TRY(parse_argument(FloatModifier::Override, value));
          level = apply(FloatModifier::Override, level, argument);
          return {};
        }
        const nlohmann::json* modifier = data_document::member(value, "modifier");
        if (modifier == nullptr || !modifier->is_string()) return fail("missing float modifier");
        const FloatModifier parsed = LOAM_TRY(parse_modifier(modifier->get_ref<const std::string&>()));
        const nlohmann::json* argument = data_document::member(value, "argument");
        if (argument == nullptr) return fail("missing float argument");
        const FloatArgument read = LOAM_TRY(parse_argument(parsed, *argument));
        level = apply(parsed, level, read);
        return {};
      }));
  return level;
}

// One missing clock drops the whole result, not just that track's share. Without tracks the base
// is returned and `clocks` is not consulted.
std::optional<float> level_at(const SkyLightLevel& level, const ClockStates& clocks) {
  float running = level.base;
  for (const SkyLightTrack& track : level.tracks) {
    const ClockState* clock = environment::find_clock(clocks, track.clock);
    if (clock == nullptr) return std::nullopt;
    running = apply(track.modifier, running, sample(track, clock->total_ticks));
  }
  return running;
}

}  // namespace loam::sky_light
