#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "resources/resource_id.h"

namespace loam {

struct TimeQueryGameTime {
  friend bool operator==(const TimeQueryGameTime&, const TimeQueryGameTime&) = default;
};
struct TimeQueryTime {
  friend bool operator==(const TimeQueryTime&, const TimeQueryTime&) = default;
};
struct TimeQueryMarker {
  ResourceId marker;
  bool repetition = false;
  friend bool operator==(const TimeQueryMarker&, const TimeQueryMarker&) = default;
};
struct TimeSetTicks {
  std::int32_t ticks = 0;
  friend bool operator==(const TimeSetTicks&, const TimeSetTicks&) = default;
};
struct TimeSetMarker {
  ResourceId marker;
  friend bool operator==(const TimeSetMarker&, const TimeSetMarker&) = default;
};
struct TimeAddTicks {
  std::int32_t ticks = 0;
  friend bool operator==(const TimeAddTicks&, const TimeAddTicks&) = default;
};
struct TimePause {
  friend bool operator==(const TimePause&, const TimePause&) = default;
};
struct TimeResume {
  friend bool operator==(const TimeResume&, const TimeResume&) = default;
};
struct TimeRate {
  float rate = 1.0f;
  friend bool operator==(const TimeRate&, const TimeRate&) = default;
};

using TimeAction = std::variant<TimeQueryGameTime, TimeQueryTime, TimeQueryMarker, TimeSetTicks, TimeSetMarker,
                                TimeAddTicks, TimePause, TimeResume, TimeRate>;

// A parsed /time line; the tick applies it to the named clock, or the dimension's default one.
struct TimeCommand {
  std::optional<ResourceId> clock;
  TimeAction action;

  friend bool operator==(const TimeCommand&, const TimeCommand&) = default;
};

namespace time_command {

// Ticks from a number with an optional unit "t", "s" (20) or "d" (24000), rounded half up and
// saturated to 32 bits; none when malformed or below `minimum`.
std::optional<std::int32_t> parse_time_value(std::string_view word, std::int32_t minimum);

std::optional<TimeCommand> parse(std::string_view line);

// The query-marker answer: how many whole periods `ticks` spans (`repetitions`), or where it lies
// within the period. A period below 1 counts as none, the reading the tick gives it.
std::int64_t split_ticks(std::int64_t ticks, bool has_period, std::int32_t period, bool repetitions);

}  // namespace time_command
}  // namespace loam
