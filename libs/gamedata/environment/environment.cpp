/*
 * Reads boolean attributes and timeline tracks from JSON and evaluates them against the world's
 * clocks. Validation happens while reading: parse_bool_track runs the shared clock, period,
 * modifier and keyframe readers, so the sampling code can index keyframes without checking them
 * again. bool_attribute_at then starts from the base value and folds the tracks over it, sampling
 * each at its own clock's time and combining the result through its modifier. The track readers
 * and find_clock also serve other attribute kinds, which pass their own TrackMessages to word the
 * failures.
 */
#include "gamedata/environment/environment.h"

#include <fmt/format.h>

#include <array>
#include <limits>

namespace loam::environment {
namespace {

// The position of a name is its BooleanModifier value, because parse_bool_modifier casts the index
// it finds. The order must therefore follow the enum: "xor" stands at 5 and Xor is 5.
constexpr std::array<std::string_view, 7> kBooleanModifierNames{"override", "and", "nand", "or", "nor", "xor", "xnor"};

constexpr TrackMessages kBoolTrack{
    .missing_clock = "missing clock",
    .invalid_period = "invalid period",
    .period_not_positive = "period must be positive",
    .invalid_modifier = "invalid modifier",
    .missing_keyframes = "missing keyframes",
    .empty_keyframes = "empty keyframes",
    .three_ticks = "three identical keyframe ticks",
};

}  // namespace

std::optional<std::int32_t> as_i32(const nlohmann::json& value) {
  const std::optional<std::int64_t> wide = data_document::as_i64(value);
  // The range is checked in 64 bits before narrowing, so 2147483648 gives none instead of wrapping
  // to a negative number.
  if (!wide || *wide < std::numeric_limits<std::int32_t>::min() || *wide > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(*wide);
}

Result<ResourceId> read_track_clock(const nlohmann::json& timeline, const TrackMessages& messages) {
  const nlohmann::json* clock = data_document::member(timeline, "clock");
  if (clock == nullptr || !clock->is_string()) return fail(std::string(messages.missing_clock));
  return ResourceId::parse(clock->get_ref<const std::string&>());
}

Result<std::optional<std::int32_t>> read_track_period(const nlohmann::json& timeline, const TrackMessages& messages) {
  const nlohmann::json* period = data_document::member(timeline, "period_ticks");
  // Without a period the track does not repeat, and segment_at uses the clock time as it is.
  if (period == nullptr) return std::nullopt;
  const std::optional<std::int32_t> ticks = as_i32(*period);
  if (!ticks) return fail(std::string(messages.invalid_period));
  // segment_at takes the time modulo the period, so a zero must never get past this point.
  if (*ticks < 1) return fail(std::string(messages.period_not_positive));
  return ticks;
}

Result<std::optional<std::string>> read_modifier_text(const nlohmann::json& track, const TrackMessages& messages) {
  const nlohmann::json* modifier = data_document::member(track, "modifier");
  if (modifier == nullptr) return std::nullopt;
  if (!modifier->is_string()) return fail(std::string(messages.invalid_modifier));
  return modifier->get<std::string>();
}

// The pointer refers into `clocks`, so it is good only as long as that map keeps the entry.
const ClockState* find_clock(const ClockStates& clocks, const ResourceId& id) {
  for (const auto& [clock, state] : clocks) {
    if (clock.namespace_ == id.ns && clock.path == id.path) return &state;
  }
  return nullptr;
}

Result<BooleanModifier> parse_bool_modifier(std::string_view text) {
  // A text that is no resource id at all is as unknown as one that names no modifier; the parser's
  // complaint stays as the cause.
  Result<ResourceId> parsed = ResourceId::parse(text);
  if (!parsed)
    return std::unexpected(std::move(parsed).error().context(fmt::format("unknown boolean modifier {}", text)));
  const ResourceId& id = *parsed;
  // A known name under any other namespace falls through to the same failure as an unknown one.
  if (id.ns == kDefaultNamespace) {
    for (std::size_t i = 0; i < kBooleanModifierNames.size(); ++i) {
      if (id.path == kBooleanModifierNames[i]) return static_cast<BooleanModifier>(i);
    }
  }
  return fail(fmt::format("unknown boolean modifier {}", text));
}

// `running` is the result so far and `value` the modifier's argument or the track's sample. A
// false value is not always neutral: Nor with false and false gives true, so it can switch an
// attribute on.
bool apply(BooleanModifier modifier, bool running, bool value) {
  switch (modifier) {
    case BooleanModifier::Override: return value;
    case BooleanModifier::And: return running && value;
    case BooleanModifier::Nand: return !(running && value);
    case BooleanModifier::Or: return running || value;
    case BooleanModifier::Nor: return !(running || value);
    case BooleanModifier::Xor: return running != value;
    case BooleanModifier::Xnor: return running == value;
  }
  // Reached only by a number outside the enum, which then acts as an override.
  return value;
}

Result<BooleanModification> parse_bool_value(const nlohmann::json& value) {
  if (value.is_boolean()) return BooleanModification{BooleanModifier::Override, value.get<bool>()};
  const nlohmann::json* modifier = data_document::member(value, "modifier");
  if (modifier == nullptr || !modifier->is_string()) return fail("missing boolean modifier");
  const nlohmann::json* argument = data_document::member(value, "argument");
  if (argument == nullptr || !argument->is_boolean()) return fail("invalid boolean modifier argument");
  // The argument has already been checked here, so an object with both a bad argument and an
  // unknown modifier reports the argument.
  const BooleanModifier parsed = LOAM_TRY(parse_bool_modifier(modifier->get_ref<const std::string&>()));
  return BooleanModification{parsed, argument->get<bool>()};
}

Result<BoolTrack> parse_bool_track(const nlohmann::json& timeline, const nlohmann::json& track) {
  BoolTrack result;
  result.clock = LOAM_TRY(read_track_clock(timeline, kBoolTrack));
  // The period has to be read before the keyframes, whose ticks are checked against it.
  result.period = LOAM_TRY(read_track_period(timeline, kBoolTrack));
  const std::optional<std::string> modifier = LOAM_TRY(read_modifier_text(track, kBoolTrack));
  // With no modifier text the field keeps its zero value, which is Override.
  if (modifier) result.modifier = LOAM_TRY(parse_bool_modifier(*modifier));
  // A boolean cannot be eased between true and false: it steps, either at the next keyframe or never.
  if (const nlohmann::json* ease = data_document::member(track, "ease")) {
    // The comparison also handles values that are not strings: an object describing a curve equals
    // neither text and is refused below. An absent "ease" leaves the kind at Linear.
    if (*ease == "constant") {
      result.ease.kind = Easing::Kind::Constant;
    } else if (*ease != "linear") {
      return fail("unsupported keyframe easing");
    }
  }
  // Passing true reads each value before its tick is compared with the period, so a keyframe wrong
  // in both ways reports "invalid keyframe value".
  result.keyframes = LOAM_TRY(
      read_keyframes<bool>(track, kBoolTrack, result.period, true, [](const nlohmann::json& value) -> Result<bool> {
        if (!value.is_boolean()) return fail("invalid keyframe value");
        return value.get<bool>();
      }));
  return result;
}

bool sample_bool_track(const BoolTrack& track, std::int64_t time) {
  // Take keyframes 0: true and 100: false without a period. Time 99 lies between them at progress
  // 0.99 and gives true, while 100 and everything later fall on the end keyframe and give false.
  // With a period of 200, time 250 wraps to 50 and gives true again.
  const TrackSegment segment = segment_at(track, time);
  switch (segment.place) {
    case TrackSegment::Place::Start: return track.keyframes[segment.start].value;
    case TrackSegment::Place::End: return track.keyframes[segment.end].value;
    case TrackSegment::Place::Between: break;
  }
  // Progress can round up to 1 just before the end keyframe when the ticks are too large for a
  // float: 16777216 / 16777217 comes out as 1. A linear track then already takes the end value,
  // while a constant one holds the start value.
  const bool at_end = track.ease.kind != Easing::Kind::Constant && segment.progress >= 1.0f;
  return track.keyframes[at_end ? segment.end : segment.start].value;
}

Result<bool> read_bool_attribute(const nlohmann::json& attributes, std::string_view path) {
  if (!attributes.is_object()) return fail("environment attributes must be an object");
  std::optional<bool> found;
  LOAM_TRY(visit_attributes(attributes,
                            [&](const ResourceId& id, const std::string&, const nlohmann::json& value) -> Result<void> {
                              // Comparing the path alone is enough, since visit_attributes passes
                              // on only ids of the default namespace.
                              if (id.path != path) return {};
                              // Member names within one JSON object are unique, so this catches
                              // two different names that parse to the same id.
                              if (found) return fail(fmt::format("duplicate environment attribute {}", path));
                              const BooleanModification modification = LOAM_TRY(parse_bool_value(value));
                              // There is no earlier value at this level, so the modifier is
                              // applied to false: "nand" with true gives true, but "and" with true
                              // gives false.
                              found = apply(modification.modifier, false, modification.argument);
                              return {};
                            }));
  return found.value_or(false);
}

std::optional<bool> bool_attribute_at(const BooleanAttribute& attribute, const ClockStates& clocks) {
  bool running = attribute.base;
  // Track order matters. From a base of false, Or true followed by And false ends as false, while
  // the reverse order ends as true.
  for (const BoolTrack& track : attribute.tracks) {
    const ClockState* clock = find_clock(clocks, track.clock);
    // One missing clock leaves the whole attribute without a value, even if a later track would
    // have overridden this one.
    if (clock == nullptr) return std::nullopt;
    running = apply(track.modifier, running, sample_bool_track(track, clock->total_ticks));
  }
  return running;
}

}  // namespace loam::environment
