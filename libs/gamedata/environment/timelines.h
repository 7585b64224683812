#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "core/error.h"
#include "gamedata/documents/data_document.h"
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

// Visits the tracks of every timeline in list order, keys in byte order: every key must be a resource
// id. A timeline whose "tracks" is no object fails with `invalid_tracks`. `visit(timeline, id, key, track)`
// returns Result<void>; `start(timeline)` runs before each timeline's tracks.
template <typename Start, typename Visit>
Result<void> visit_tracks(const TimelineList& list, std::string_view invalid_tracks, Start&& start, Visit&& visit) {
  for (const nlohmann::json& timeline : list) {
    const nlohmann::json* tracks = data_document::member(timeline, "tracks");
    if (tracks == nullptr || !tracks->is_object()) return fail(std::string(invalid_tracks));
    start(timeline);
    for (const auto& [key, track] : tracks->items()) {
      const ResourceId id = LOAM_TRY(ResourceId::parse(key));
      LOAM_TRY(visit(timeline, id, key, track));
    }
  }
  return {};
}

// As `visit_tracks`, refusing two keys of one timeline that name the same id with "duplicate timeline
// attribute {}" (the later key as written).
template <typename Visit>
Result<void> visit_distinct_tracks(const TimelineList& list, std::string_view invalid_tracks, Visit&& visit) {
  std::set<ResourceId> seen;
  return visit_tracks(
      list, invalid_tracks, [&](const nlohmann::json&) { seen.clear(); },
      [&](const nlohmann::json& timeline, const ResourceId& id, const std::string& key,
          const nlohmann::json& track) -> Result<void> {
        if (!seen.insert(id).second) return fail(fmt::format("duplicate timeline attribute {}", key));
        return visit(timeline, id, key, track);
      });
}

}  // namespace timelines

namespace time_markers {

Result<TimeMarkerMap> load(const GameResources& resources);

}  // namespace time_markers
}  // namespace loam
