#pragma once

// Environment attributes: properties of a dimension with a base value from its "attributes" and tracks
// from its timelines that change it over a world clock's time. This module holds the track record and
// the steps every attribute kind shares, and the boolean attributes (fast lava, water evaporation).

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "gamedata/documents/data_document.h"
#include "gamedata/environment/easing.h"
#include "persistence/world_clocks.h"
#include "resources/resource_id.h"

namespace loam {

template <typename Value>
struct Keyframe {
  std::int32_t ticks = 0;
  Value value{};

  friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

// One track of one attribute, immutable once read. Keyframe ticks never decrease, no three share a tick
// (two do where the value steps), and with a period every tick lies in 0 to period inclusive.
template <typename Value, typename Modifier>
struct AttributeTrack {
  ResourceId clock;
  std::optional<std::int32_t> period;  // at least 1
  Modifier modifier{};
  Easing ease;
  std::vector<Keyframe<Value>> keyframes;  // never empty

  friend bool operator==(const AttributeTrack&, const AttributeTrack&) = default;
};

enum class BooleanModifier : std::uint8_t { Override = 0, And = 1, Nand = 2, Or = 3, Nor = 4, Xor = 5, Xnor = 6 };

using BoolTrack = AttributeTrack<bool, BooleanModifier>;

// A boolean modifier with its argument, applied to the running value where it is evaluated.
struct BooleanModification {
  BooleanModifier modifier = BooleanModifier::Override;
  bool argument = false;

  friend bool operator==(const BooleanModification&, const BooleanModification&) = default;
};

struct BooleanAttribute {
  bool base = false;
  std::vector<BoolTrack> tracks;  // in timeline order

  friend bool operator==(const BooleanAttribute&, const BooleanAttribute&) = default;
};

namespace environment {

// The messages by which the readers of the attribute kinds tell their failures apart.
struct TrackMessages {
  std::string_view missing_clock;
  std::string_view invalid_period;
  std::string_view period_not_positive;
  std::string_view invalid_modifier;
  std::string_view missing_keyframes;
  std::string_view empty_keyframes;
  std::string_view three_ticks;
};

Result<ResourceId> read_track_clock(const nlohmann::json& timeline, const TrackMessages& messages);
Result<std::optional<std::int32_t>> read_track_period(const nlohmann::json& timeline, const TrackMessages& messages);
// The track's "modifier" text, none when absent.
Result<std::optional<std::string>> read_modifier_text(const nlohmann::json& track, const TrackMessages& messages);
// A JSON integer that fits a signed 32-bit number.
std::optional<std::int32_t> as_i32(const nlohmann::json& value);

// The keyframe list. `read_value` (JSON value → Result<Value>) reads each "value"; with `value_first` it
// runs right after the tick is read, before the tick is checked against the period and its neighbours.
template <typename Value, typename ReadValue>
Result<std::vector<Keyframe<Value>>> read_keyframes(const nlohmann::json& track, const TrackMessages& messages,
                                                    std::optional<std::int32_t> period, bool value_first,
                                                    ReadValue&& read_value) {
  const nlohmann::json* list = data_document::member(track, "keyframes");
  if (list == nullptr || !list->is_array()) return fail(std::string(messages.missing_keyframes));
  if (list->empty()) return fail(std::string(messages.empty_keyframes));
  std::vector<Keyframe<Value>> keyframes;
  keyframes.reserve(list->size());
  const auto value_of = [&](const nlohmann::json& element) -> Result<Value> {
    const nlohmann::json* value = data_document::member(element, "value");
    if (value == nullptr) return fail("missing keyframe value");
    return read_value(*value);
  };
  for (const nlohmann::json& element : *list) {
    const nlohmann::json* tick_value = data_document::member(element, "ticks");
    const std::optional<std::int32_t> ticks = tick_value ? as_i32(*tick_value) : std::nullopt;
    if (!ticks) return fail("invalid keyframe tick");
    std::optional<Value> early;
    if (value_first) early = LOAM_TRY(value_of(element));
    if (period && (*ticks < 0 || *ticks > *period)) return fail("keyframe outside period");
    const std::size_t n = keyframes.size();
    if (n >= 1 && *ticks < keyframes[n - 1].ticks) return fail("unordered keyframes");
    if (n >= 2 && *ticks == keyframes[n - 2].ticks) return fail(std::string(messages.three_ticks));
    if (!early) early = LOAM_TRY(value_of(element));
    keyframes.push_back({*ticks, std::move(*early)});
  }
  return keyframes;
}

// Where a clock time falls on a track: at its start keyframe, at its end keyframe, or between them at
// `progress` (0 < progress, usually below 1).
struct TrackSegment {
  enum class Place : std::uint8_t { Start, End, Between };
  std::size_t start = 0;
  std::size_t end = 0;
  Place place = Place::Start;
  float progress = 0.0f;
};

// The segment of a track that a reader accepted (any track record with `keyframes` and `period`); scans
// from the first keyframe, allocates nothing.
template <typename Track>
TrackSegment segment_at(const Track& track, std::int64_t time) {
  const auto ticks_at = [&](std::size_t i) { return static_cast<std::int64_t>(track.keyframes[i].ticks); };
  const std::size_t n = track.keyframes.size();
  std::int64_t t = time;
  if (track.period) {
    const std::int64_t p = *track.period;
    t %= p;
    if (t < 0) t += p;
  }
  if (n == 1) return {};
  std::size_t start = 0;
  std::size_t end = 0;
  std::int64_t ts = 0;
  std::int64_t te = 0;
  if (track.period && t < ticks_at(0)) {
    start = n - 1, end = 0;
    ts = ticks_at(n - 1) - *track.period, te = ticks_at(0);
  } else {
    std::size_t i = 1;
    while (i < n && ticks_at(i) <= t) ++i;
    if (i < n) {
      start = i - 1, end = i;
      ts = ticks_at(start), te = ticks_at(end);
    } else if (track.period) {
      start = n - 1, end = 0;
      ts = ticks_at(n - 1), te = ticks_at(0) + *track.period;
    } else {
      start = n - 2, end = n - 1;
      ts = ticks_at(start), te = ticks_at(end);
    }
  }
  if (t <= ts) return {start, end, TrackSegment::Place::Start, 0.0f};
  if (t >= te) return {start, end, TrackSegment::Place::End, 1.0f};
  const float progress = static_cast<float>(t - ts) / static_cast<float>(te - ts);
  return {start, end, TrackSegment::Place::Between, progress};
}

// The keyframe value in force for the kinds whose values step: the end keyframe's once the eased
// progress reaches 1.
template <typename Value, typename Modifier>
const Value& sample_step(const AttributeTrack<Value, Modifier>& track, std::int64_t time) {
  const TrackSegment segment = segment_at(track, time);
  switch (segment.place) {
    case TrackSegment::Place::Start: return track.keyframes[segment.start].value;
    case TrackSegment::Place::End: return track.keyframes[segment.end].value;
    case TrackSegment::Place::Between: break;
  }
  const bool at_end = easing::apply(track.ease, segment.progress) >= 1.0f;
  return track.keyframes[at_end ? segment.end : segment.start].value;
}

// The clock's state, none when the world has no such clock. A world has a handful of clocks, so a scan
// beats building a key (which could allocate) for the map's own lookup.
const ClockState* find_clock(const ClockStates& clocks, const ResourceId& id);

// Visits the members of an "attributes" object in byte order of their names: every name must parse as
// a resource id (one that does not fails the whole reading); names outside "voxelmoor" are skipped.
// `visit(id, name, value)` returns Result<void>.
template <typename Visit>
Result<void> visit_attributes(const nlohmann::json& attributes, Visit&& visit) {
  for (const auto& [name, value] : attributes.items()) {
    ResourceId id = LOAM_TRY(ResourceId::parse(name));
    if (id.ns != kDefaultNamespace) continue;
    LOAM_TRY(visit(id, name, value));
  }
  return {};
}

Result<BooleanModifier> parse_bool_modifier(std::string_view text);
// A boolean attribute value of an "attributes" object: a JSON boolean (an override) or an object
// {"modifier": text, "argument": boolean}.
Result<BooleanModification> parse_bool_value(const nlohmann::json& value);
bool apply(BooleanModifier modifier, bool running, bool value);

Result<BoolTrack> parse_bool_track(const nlohmann::json& timeline, const nlohmann::json& track);
bool sample_bool_track(const BoolTrack& track, std::int64_t time);

// The base value of "voxelmoor:{path}" in a dimension's or biome's "attributes"; false when not set.
Result<bool> read_bool_attribute(const nlohmann::json& attributes, std::string_view path);

// The value in force; none when a track's clock is not among the world's clocks.
std::optional<bool> bool_attribute_at(const BooleanAttribute& attribute, const ClockStates& clocks);

}  // namespace environment
}  // namespace loam
