/*
 * Table-driven checks of the slash-command parsers for game mode, weather and time, and of the
 * arithmetic behind time values and period queries. Each table pairs an input with its expected
 * result, and one loop compares them, printing the input so that a failure names its row.
 * EXPECT_EQ does not stop the test, so one bad row does not hide the ones after it. Whole values
 * are compared through the command types' equality operators, which for a time command covers the
 * clock, the kind of action and its payload.
 */
#include "session/game/state/time_command.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "session/game/state/command.h"
#include "session/game/state/gamemode_command.h"
#include "session/game/state/weather_command.h"

namespace loam {
namespace {

// The default namespace is the one the clock id parser is expected to fill in for a word that
// names none.
ResourceId rid(std::string path, std::string ns = "voxelmoor") { return ResourceId{std::move(ns), std::move(path)}; }

// An empty clock stands for a line without an "of" clause.
TimeCommand on(std::optional<ResourceId> clock, TimeAction action) { return TimeCommand{std::move(clock), action}; }

// Matching is expected to be exact: the slash and lower case are required, "@s" passes as a target
// while "all" does not, and a doubled space spoils the line.
TEST(GamemodeCommand, Lines) {
  const std::vector<std::pair<std::string, std::optional<GameMode>>> cases = {
      {"/gamemode survival", GameMode::Survival},
      {"/gamemode creative", GameMode::Creative},
      {"/gamemode adventure", GameMode::Adventure},
      {"/gamemode spectator", GameMode::Spectator},
      {"/gamemode creative @s", GameMode::Creative},
      {"/gamemode creative all", std::nullopt},
      {"/gamemode Creative", std::nullopt},
      {"/gamemode", std::nullopt},
      {"/gamemode creative @s x", std::nullopt},
      {"/gamemode  creative", std::nullopt},
      {"/time creative", std::nullopt},
      {"gamemode creative", std::nullopt},
  };
  for (const auto& [line, mode] : cases) EXPECT_EQ(gamemode_command::parse(line), mode) << line;
}

TEST(WeatherCommand, Lines) {
  // A default-constructed command is what a rejected line yields; the last check of this test ties
  // that default to kWeatherNotRecognised.
  const WeatherCommand no{};
  // Durations are expected in ticks, so "1d" gives 24000 and "1.5s" gives 30, while zero and
  // negative durations reject the whole line.
  const std::vector<std::pair<std::string, WeatherCommand>> cases = {
      {"/weather clear", {0, 0, WeatherKind::Clear}},
      {"/weather rain", {0, 0, WeatherKind::Rain}},
      {"/weather thunder 1d", {1, 24000, WeatherKind::Thunder}},
      {"/weather rain 100", {1, 100, WeatherKind::Rain}},
      {"/weather clear 1.5s", {1, 30, WeatherKind::Clear}},
      {"/weather rain 0", no},
      {"/weather rain abc", no},
      {"/weather rain -1t", no},
      {"/weather snow", no},
      {"/weather Rain", no},
      {"/weather", no},
      {"/weather rain 1 2", no},
  };
  for (const auto& [line, expected] : cases) EXPECT_EQ(weather_command::parse(line), expected) << line;
  EXPECT_EQ(no.has_duration, kWeatherNotRecognised);
}

TEST(TimeCommand, TimeValues) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  // The middle column is the lowest accepted result, which is why "-1t" appears twice with
  // different outcomes. Halves round up: 2.5 + 0.5 floors to 3. "100000d" is 2.4 billion ticks and
  // saturates at kMax, as do fifty nines. "1st" fails because everything after the number is the
  // unit, and "st" is none.
  const std::vector<std::tuple<std::string, std::int32_t, std::optional<std::int32_t>>> cases = {
      {"100", 0, 100},
      {"1.5s", 0, 30},
      {"0.5d", 0, 12000},
      {"2.5", 0, 3},
      {"-1t", kMin, -1},
      {"-1t", 0, std::nullopt},
      {"5m", 0, std::nullopt},
      {"ss", 0, std::nullopt},
      {"", 0, std::nullopt},
      {"-", kMin, std::nullopt},
      {"1.2.3", 0, std::nullopt},
      {"1-", 0, std::nullopt},
      {"1st", 0, std::nullopt},
      {".5", 0, 1},
      {"5.", 0, 5},
      {"100000d", 0, kMax},
      {"-100000d", kMin, kMin},
      {std::string(50, '9'), 0, kMax},
      {"0." + std::string(60, '0') + "1", 0, 0},
  };
  for (const auto& [word, minimum, expected] : cases) {
    EXPECT_EQ(time_command::parse_time_value(word, minimum), expected) << word;
  }
}

TEST(TimeCommand, Ids) {
  // An empty namespace falls back to the default, but an empty path is kept as it is. A slash is
  // allowed in the path and not in the namespace, and a second colon or a capital letter rejects
  // the word.
  const std::vector<std::pair<std::string, std::optional<ResourceId>>> cases = {
      {"day", rid("day")},           {":day", rid("day")},
      {"voxelmoor:day", rid("day")}, {"mod:a/b.c-d_e", rid("a/b.c-d_e", "mod")},
      {"mod:", rid("", "mod")},      {"Day", std::nullopt},
      {"a/b:c", std::nullopt},       {"a:b:c", std::nullopt},
  };
  for (const auto& [word, expected] : cases) EXPECT_EQ(command::parse_clock_id(word), expected) << word;
}

TEST(TimeCommand, Lines) {
  const std::optional<TimeCommand> no;
  // Several words are read by context. "set -1" is below the minimum for ticks and so becomes a
  // marker named "-1", whereas "add -1" is a tick count. "gametime" is a query of its own only
  // without a clock; with one it is an ordinary marker.
  const std::vector<std::pair<std::string, std::optional<TimeCommand>>> cases = {
      {"/time of voxelmoor:day query time", on(rid("day"), TimeQueryTime{})},
      {"/time of :day query time", on(rid("day"), TimeQueryTime{})},
      {"/time of Day query time", no},
      {"/time query gametime", on({}, TimeQueryGameTime{})},
      {"/time of day query gametime", on(rid("day"), TimeQueryMarker{rid("gametime"), false})},
      {"/time query noon", on({}, TimeQueryMarker{rid("noon"), false})},
      {"/time query noon repetition", on({}, TimeQueryMarker{rid("noon"), true})},
      {"/time query noon again", no},
      {"/time set 1000", on({}, TimeSetTicks{1000})},
      {"/time set 0.5d", on({}, TimeSetTicks{12000})},
      {"/time set -1", on({}, TimeSetMarker{rid("-1")})},
      {"/time set Noon", no},
      {"/time add -1", on({}, TimeAddTicks{-1})},
      {"/time add noon", no},
      {"/time rate 0.00001", on({}, TimeRate{1e-5f})},
      {"/time rate 1000", on({}, TimeRate{1000.0f})},
      {"/time rate 1e-5", no},
      {"/time rate 1001", no},
      {"/time rate 0", no},
      {"/time of day pause", on(rid("day"), TimePause{})},
      {"/time resume", on({}, TimeResume{})},
      {"/time stop", no},
      {"/time", no},
      {"/time of", no},
      // An empty clock word is no "of" clause, and "of" is then an unknown action.
      {"/time of  pause", no},
      {"/time pause now", no},
      {"/Time pause", no},
  };
  for (const auto& [line, expected] : cases) EXPECT_EQ(time_command::parse(line), expected) << line;
}

TEST(TimeCommand, SplitTicks) {
  struct Case {
    std::int64_t ticks;
    bool has_period;
    std::int32_t period;
    bool repetitions;
    std::int64_t expected;
  };
  // Division truncates toward zero, so -1 by 24000 gives 0 whole periods and a remainder of -1,
  // not 23999. Rows without a usable period expect the ticks unchanged as the remainder and 0 as
  // the count.
  const std::vector<Case> cases = {
      {25000, true, 24000, true, 1},
      {25000, true, 24000, false, 1000},
      {-1, true, 24000, true, 0},
      {-1, true, 24000, false, -1},
      {25000, false, 0, true, 0},
      {25000, false, 0, false, 25000},
      // Quotients wrap to 32 bits and are sign-extended.
      {(std::int64_t{1} << 32) + 5, true, 1, true, 5},
      {std::int64_t{0x80000000}, true, 1, true, std::numeric_limits<std::int32_t>::min()},
      // A period below 1 is no period rather than a division by zero.
      {25000, true, 0, false, 25000},
      {25000, true, -3, true, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(time_command::split_ticks(c.ticks, c.has_period, c.period, c.repetitions), c.expected)
        << c.ticks << " by " << c.period;
  }
}

}  // namespace
}  // namespace loam
