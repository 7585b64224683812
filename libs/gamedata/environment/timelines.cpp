/*
 * Reads all timeline documents of the resources into two maps: the clock and period of each
 * timeline, and the named time markers on each clock. Both loaders list the timeline ids, read
 * each document through the same helper, and share the clock reader. Any error ends the load and
 * drops the map built so far.
 */
#include "gamedata/environment/timelines.h"

#include <fmt/format.h>

#include "gamedata/documents/data_document.h"

namespace loam {

namespace {

std::string timeline_path(const ResourceId& id) { return fmt::format("data/{}/timeline/{}.json", id.ns, id.path); }

Result<json_record::ValueCache::Value> read_timeline_document(const GameResources& resources, const std::string& path) {
  auto bytes = LOAM_TRY(resources.read_data(path));
  // Every listed id is expected to have its document, so an absent one is an error here.
  if (!bytes) return fail(fmt::format("missing timeline {}", path));
  return with_context(resources.parse_data(*bytes), [&] { return fmt::format("invalid timeline {}", path); });
}

// An integer of the signed 32-bit range; `not_integer` for floats and unsigned values beyond 64 bits.
Result<std::int32_t> read_i32(const nlohmann::json& value, std::string_view not_integer) {
  const auto number = data_document::as_i64(value);
  // A value that is no integer gets the caller's message, while an integer outside 32 bits fails
  // in `narrow` with its own.
  if (!number) return fail(std::string(not_integer));
  return data_document::narrow<std::int32_t>(*number);
}

Result<TimelineClock> read_clock(const nlohmann::json& document) {
  const nlohmann::json* clock = data_document::member(document, "clock");
  if (clock == nullptr || !clock->is_string()) return fail("timeline clock is missing");
  TimelineClock result;
  result.clock = LOAM_TRY(ResourceId::parse(clock->get_ref<const std::string&>()));
  // Without the member the period stays empty, meaning the timeline does not repeat.
  if (const nlohmann::json* period = data_document::member(document, "period_ticks")) {
    const std::int32_t ticks = LOAM_TRY(read_i32(*period, "period_ticks must be an integer"));
    if (ticks < 1) return fail("period_ticks must be positive");
    result.period_ticks = ticks;
  }
  return result;
}

// Accepts a bare number or an object with "ticks", so 6000 and {"ticks":6000} mean the same.
// "show_in_commands" is checked for its type but not kept.
Result<std::int32_t> read_marker_ticks(const nlohmann::json& value) {
  const nlohmann::json* ticks = &value;
  if (value.is_object()) {
    if (const nlohmann::json* show = data_document::member(value, "show_in_commands"); show && !show->is_boolean()) {
      return fail("show_in_commands must be a boolean");
    }
    ticks = data_document::member(value, "ticks");
    if (ticks == nullptr) return fail("time marker ticks are missing");
  }
  return read_i32(*ticks, "time marker ticks must be an integer");
}

}  // namespace

namespace timelines {

Result<TimelineMap> load_definitions(const GameResources& resources) {
  TimelineMap map;
  for (const ResourceId& id : LOAM_TRY(resources.list_data("timeline"))) {
    const auto document = LOAM_TRY(read_timeline_document(resources, timeline_path(id)));
    // Unlike the marker loader, this needs a clock in every timeline.
    TimelineClock clock = LOAM_TRY(read_clock(*document));
    map.emplace(id, std::move(clock));
  }
  return map;
}

}  // namespace timelines

namespace time_markers {

Result<TimeMarkerMap> load(const GameResources& resources) {
  TimeMarkerMap map;
  for (const ResourceId& id : LOAM_TRY(resources.list_data("timeline"))) {
    const std::string path = timeline_path(id);
    const auto document = LOAM_TRY(read_timeline_document(resources, path));
    const nlohmann::json* markers = data_document::member(*document, "time_markers");
    // Skipped before the clock is read, so a timeline without markers cannot fail here over its
    // clock.
    if (markers == nullptr) continue;
    if (!markers->is_object()) return fail("time_markers must be an object");
    const TimelineClock clock = LOAM_TRY(read_clock(*document));
    for (const auto& [name, value] : markers->items()) {
      const std::int32_t ticks = LOAM_TRY(read_marker_ticks(value));
      // With a period of 24000 the ticks 0 to 23999 are accepted. Without a period there is no
      // upper bound.
      if (ticks < 0 || (clock.period_ticks && ticks >= *clock.period_ticks)) {
        return fail("time marker is outside its timeline");
      }
      ResourceId marker = LOAM_TRY(ResourceId::parse(name));
      // try_emplace leaves an existing entry alone and reports it through `second`. Two timelines
      // on one clock clash over a shared name, and so do "noon" and "voxelmoor:noon" within one
      // document.
      if (!map.try_emplace({clock.clock, std::move(marker)}, TimeMarker{clock.period_ticks, ticks}).second) {
        return fail(fmt::format("duplicate time marker in {}", path));
      }
    }
  }
  return map;
}

}  // namespace time_markers
}  // namespace loam
