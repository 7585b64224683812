/*
 * Turns a track's JSON into a checked keyframe track and computes its value at a time. Parsing
 * takes the clock and period from the timeline document and the modifier, easing and keyframes
 * from the track, stopping at the first error. Evaluation relies on the rules parsing has
 * established, such as keyframes never being empty. The modifier is only stored, and the evaluated
 * value does not include it.
 */
#include "gamedata/environment/timeline_track.h"

#include <array>
#include <cmath>
#include <string_view>

#include "gamedata/documents/data_document.h"
#include "gamedata/environment/preview_lighting.h"

namespace loam::timeline {
namespace {

// The lightmap tracks share this reader, so its messages name the sky light for every track.
constexpr environment::TrackMessages kMessages{
    .missing_clock = "missing clock",
    .invalid_period = "invalid period",
    .period_not_positive = "invalid period",
    .invalid_modifier = "invalid sky light modifier",
    .missing_keyframes = "missing keyframes",
    .empty_keyframes = "empty keyframes",
    .three_ticks = "three equal keyframe ticks",
};

// Compared as texts: these are not read as identifiers.
struct ModifierText {
  std::string_view text;
  TrackModifier modifier;
};
// Both the short and the full spelling are listed because the match is exact, so "other:multiply"
// finds nothing.
constexpr std::array<ModifierText, 4> kModifierTexts{{
    {"override", TrackModifier::Override},
    {"multiply", TrackModifier::Multiply},
    {"voxelmoor:override", TrackModifier::Override},
    {"voxelmoor:multiply", TrackModifier::Multiply},
}};

Result<Vec3> read_value(const nlohmann::json& value, bool float_values) {
  Vec3 result;
  if (float_values) {
    if (!value.is_number()) return fail("invalid sky factor");
    const float number = easing::to_f32(value);
    result = {number, number, number};
  } else {
    const RgbColor color = LOAM_TRY(preview_lighting::parse_rgb(value));
    result = {color.r, color.g, color.b};
  }
  // A JSON number can be finite as a double and still overflow a float, as 1e39 does.
  if (!std::isfinite(result.x) || !std::isfinite(result.y) || !std::isfinite(result.z))
    return fail("non-finite sky keyframe");
  return result;
}

}  // namespace

Result<TimelineTrack> parse_track(const nlohmann::json& timeline, const nlohmann::json& track, bool float_values) {
  TimelineTrack result;
  result.float_values = float_values;
  result.clock = LOAM_TRY(environment::read_track_clock(timeline, kMessages));
  // Must be known before the keyframes are read, since their ticks are checked against it.
  result.period = LOAM_TRY(environment::read_track_period(timeline, kMessages));
  const std::optional<std::string> modifier = LOAM_TRY(environment::read_modifier_text(track, kMessages));
  // A track without a modifier keeps the default, Override.
  if (modifier) {
    const auto known = std::ranges::find(kModifierTexts, *modifier, &ModifierText::text);
    if (known == kModifierTexts.end()) return fail("unsupported sky light modifier");
    result.modifier = known->modifier;
  }
  result.ease = LOAM_TRY(easing::parse(data_document::member(track, "ease")));
  result.keyframes = LOAM_TRY(
      environment::read_keyframes<Vec3>(track, kMessages, result.period, false,
                                        [&](const nlohmann::json& value) { return read_value(value, float_values); }));
  return result;
}

// Finds the segment around `time`, then blends its two keyframes unless the time falls on a fixed
// end. Expects a track from `parse_track`, as it indexes the keyframes unchecked.
Vec3 evaluate(const TimelineTrack& track, std::int64_t time) {
  const environment::TrackSegment segment = environment::segment_at(track, time);
  const Vec3& previous = track.keyframes[segment.start].value;
  switch (segment.place) {
    case environment::TrackSegment::Place::Start: return previous;
    case environment::TrackSegment::Place::End: return track.keyframes[segment.end].value;
    case environment::TrackSegment::Place::Between: break;
  }
  const Vec3& next = track.keyframes[segment.end].value;
  // Easing bends only the progress through the segment; the values are then blended linearly with
  // the result.
  const float f = easing::apply(track.ease, segment.progress);
  // From 3 to 1 with f = 0.6 this gives (1 - 3) * 0.6 + 3 = 1.8.
  return (next - previous) * f + previous;
}

std::optional<std::int64_t> clock_time(const ClockStates& clocks, const ResourceId& clock) {
  const ClockState* state = environment::find_clock(clocks, clock);
  if (state == nullptr) return std::nullopt;
  return state->total_ticks;
}

}  // namespace loam::timeline
