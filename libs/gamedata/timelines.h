#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "core/error.h"
#include "resources/game_resources.h"

namespace loam {

// The clock a timeline runs on, and its period when it repeats.
struct TimelineClock {
  ResourceId clock;
  std::optional<std::int32_t> period_ticks;  // at least 1

  friend bool operator==(const TimelineClock&, const TimelineClock&) = default;
};

using TimelineMap = std::map<ResourceId, TimelineClock>;

// A named moment on a clock; `period_ticks` is that of the timeline declaring it.
struct TimeMarker {
  std::optional<std::int32_t> period_ticks;
  std::int32_t ticks = 0;  // 0 <= ticks, and ticks < period_ticks with a period

  friend bool operator==(const TimeMarker&, const TimeMarker&) = default;
};

// Keyed by (clock, marker): a marker name is unique per clock across all timelines.
using TimeMarkerMap = std::map<std::pair<ResourceId, ResourceId>, TimeMarker>;

// The readers are strict: the first bad document fails the whole reader, and nothing partial is returned.
namespace timelines {

Result<TimelineMap> load_definitions(const GameResources& resources);

}  // namespace timelines

namespace time_markers {

Result<TimeMarkerMap> load(const GameResources& resources);

}  // namespace time_markers
}  // namespace loam
