#pragma once

// Keyframe tracks of the lighting and sky documents: a value of three floats (a colour, or one number
// three times) over a world clock's time, combined with its base by the caller.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "core/error.h"
#include "core/vector_math.h"
#include "gamedata/environment/easing.h"
#include "gamedata/environment/environment.h"
#include "persistence/world_clocks.h"
#include "resources/resource_id.h"

namespace loam {

// A colour keyframe holds R, G, B in x, y, z; a float keyframe its number three times.
using TrackKeyframe = Keyframe<Vec3>;

enum class TrackModifier : std::uint8_t { Override, Multiply };

// Immutable once read: keyframes never empty, ticks never decreasing, at most two sharing a tick, all
// within 0 to period inclusive when periodic.
struct TimelineTrack {
  ResourceId clock;
  std::vector<TrackKeyframe> keyframes;
  std::optional<std::int32_t> period;  // at least 1
  Easing ease;
  bool float_values = true;
  TrackModifier modifier = TrackModifier::Override;

  friend bool operator==(const TimelineTrack&, const TimelineTrack&) = default;
};

namespace timeline {

// `timeline` is the document holding "clock" and "period_ticks", `track` one of its tracks.
Result<TimelineTrack> parse_track(const nlohmann::json& timeline, const nlohmann::json& track, bool float_values);

// The value at `time`; allocates nothing.
Vec3 evaluate(const TimelineTrack& track, std::int64_t time);

// The clock's total tick count, none when the world has no such clock.
std::optional<std::int64_t> clock_time(const ClockStates& clocks, const ResourceId& clock);

}  // namespace timeline
}  // namespace loam
