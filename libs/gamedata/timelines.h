#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <utility>
#include <vector>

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

// The timeline documents a dimension type names, each once, in the order first reached. The sets live
// for one `parse_dimension_list`.
using TimelineList = std::vector<nlohmann::json>;
using TimelineIdSet = std::set<ResourceId>;

// The tags open at the moment (a cycle check) and those already expanded, each present tag being
// expanded once per list.
struct TimelineTagState {
  TimelineIdSet visiting;
  TimelineIdSet expanded;
  TimelineIdSet seen;  // every tag entered, bounded by `tags::kMaxTags`
};

// The readers are strict: the first bad document fails the whole reader, and nothing partial is returned.
namespace timelines {

Result<TimelineMap> load_definitions(const GameResources& resources);

// The "timelines" member of a dimension type document: a "#tag" or a list of timeline ids. None gives
// the empty list.
Result<TimelineList> parse_dimension_list(const GameResources& resources, const nlohmann::json& dimension_type);
Result<void> read_timeline(const GameResources& resources, const ResourceId& id, bool required,
                           TimelineIdSet& loaded, TimelineList& list);
Result<void> expand_timeline_tag(const GameResources& resources, const ResourceId& tag, bool required,
                                 TimelineTagState& tags, TimelineIdSet& loaded, TimelineList& list);

}  // namespace timelines

namespace time_markers {

Result<TimeMarkerMap> load(const GameResources& resources);

}  // namespace time_markers
}  // namespace loam
