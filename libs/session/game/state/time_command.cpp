/*
 * Turns a /time line into a TimeCommand and does the arithmetic on ticks and periods, without
 * touching any game state. A line is split into words, an optional "of" clause is taken off the
 * front, and the remaining words are matched by their count and verb. Whatever does not match
 * makes the whole line yield nothing, so a caller never sees a half-filled command.
 */
#include "session/game/state/time_command.h"

#include <limits>
#include <span>
#include <vector>

#include "core/saturating.h"
#include "session/game/state/command.h"

namespace loam::time_command {

namespace {

// The suffix must match as a whole, so "st" is no unit even though both letters are.
std::optional<float> unit_of(std::string_view suffix) {
  if (suffix.empty() || suffix == "t") return 1.0f;
  if (suffix == "s") return 20.0f;
  if (suffix == "d") return 24000.0f;
  return std::nullopt;
}

std::optional<TimeAction> parse_action(std::span<const std::string_view> words, bool has_clock) {
  if (words.size() == 1) {
    if (words[0] == "pause") return TimePause{};
    if (words[0] == "resume") return TimeResume{};
    return std::nullopt;
  }
  if (words.size() == 2) {
    const std::string_view verb = words[0];
    const std::string_view word = words[1];
    if (verb == "set") {
      // Ticks are tried before a marker id. A number below 0 fails the minimum and can still be
      // taken as an id, so "set -1" names a marker "-1".
      if (const auto ticks = parse_time_value(word, 0)) return TimeSetTicks{*ticks};
      if (auto marker = command::parse_clock_id(word)) return TimeSetMarker{std::move(*marker)};
      return std::nullopt;
    }
    if (verb == "add") {
      // The lowest 32-bit value as minimum lets every amount through, including negative ones that
      // turn the clock back.
      if (const auto ticks = parse_time_value(word, std::numeric_limits<std::int32_t>::min())) {
        return TimeAddTicks{*ticks};
      }
      return std::nullopt;
    }
    if (verb == "rate") {
      if (const auto rate = command::parse_rate(word)) return TimeRate{*rate};
      return std::nullopt;
    }
    if (verb == "query") {
      if (word == "time") return TimeQueryTime{};
      // With a clock given, "gametime" falls through and is read as a marker of that clock.
      if (word == "gametime" && !has_clock) return TimeQueryGameTime{};
      if (auto marker = command::parse_clock_id(word)) return TimeQueryMarker{std::move(*marker), false};
    }
    return std::nullopt;
  }
  if (words.size() == 3 && words[0] == "query" && words[2] == "repetition") {
    if (auto marker = command::parse_clock_id(words[1])) return TimeQueryMarker{std::move(*marker), true};
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::int32_t> parse_time_value(std::string_view word, std::int32_t minimum) {
  // Signs and dots are collected wherever they stand, so "1-" reaches the float parser whole and
  // is refused there instead of leaving "-" as a unit.
  const std::size_t number_end = word.find_first_not_of("0123456789-.");
  const std::string_view number = word.substr(0, number_end);
  const std::optional<float> value = command::parse_plain_float(number);
  if (!value) return std::nullopt;
  // The npos case needs its own branch, because substr throws when it starts past the end.
  const std::optional<float> unit = unit_of(number_end == std::string_view::npos ? "" : word.substr(number_end));
  if (!unit) return std::nullopt;
  // The product is rounded to 32 bits first, so "1.5s" gives exactly 30.
  const float scaled = *value * *unit;
  // Adding a half and flooring rounds 2.5 to 3 and -2.5 to -2. The minimum is compared after
  // rounding, so "-0.4" becomes 0 and passes a minimum of 0.
  const std::int32_t ticks = saturating_floor<std::int32_t>(static_cast<double>(scaled) + 0.5);
  if (ticks < minimum) return std::nullopt;
  return ticks;
}

std::optional<TimeCommand> parse(std::string_view line) {
  const std::vector<std::string_view> words = command::split_words(line);
  if (words.empty() || words[0] != "/time") return std::nullopt;
  TimeCommand out;
  std::size_t start = 1;
  if (words.size() >= 3 && words[1] == "of" && !words[2].empty()) {
    out.clock = command::parse_clock_id(words[2]);
    // A malformed clock id rejects the line; leaving the clock empty would send the command to the
    // default clock.
    if (!out.clock) return std::nullopt;
    start = 3;
  }
  auto action = parse_action(std::span(words).subspan(start), out.clock.has_value());
  if (!action) return std::nullopt;
  out.action = std::move(*action);
  return out;
}

std::int64_t split_ticks(std::int64_t ticks, bool has_period, std::int32_t period, bool repetitions) {
  if (!has_period || period < 1) return repetitions ? 0 : ticks;
  // The count is cut to its low 32 bits, and both division and remainder truncate toward zero:
  // -25000 by 24000 gives -1 and -1000.
  if (repetitions) return static_cast<std::int32_t>(ticks / period);
  return ticks % period;
}

}  // namespace loam::time_command
