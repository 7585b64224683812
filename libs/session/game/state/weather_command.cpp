/*
 * Splits the line into words, matches the second against a table of kinds and reads an optional
 * third as a tick count. A failed step returns a default WeatherCommand, which carries the
 * not-recognised mark.
 */
#include "session/game/state/weather_command.h"

#include <array>
#include <vector>

#include "session/game/state/command.h"
#include "session/game/state/time_command.h"

namespace loam::weather_command {

namespace {

// Order matters: parse casts the index found here straight to WeatherKind, so "rain" at index 1
// becomes value 1.
constexpr std::array<std::string_view, 3> kKinds = {"clear", "rain", "thunder"};

}  // namespace

WeatherCommand parse(std::string_view line) {
  const std::vector<std::string_view> words = command::split_words(line);
  if ((words.size() != 2 && words.size() != 3) || words[0] != "/weather") return {};
  WeatherCommand out;
  bool known = false;
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    if (words[1] == kKinds[i]) {
      out.kind = static_cast<WeatherKind>(i);
      known = true;
    }
  }
  if (!known) return {};
  if (words.size() == 2) {
    out.has_duration = 0;
    return out;
  }
  const auto ticks = time_command::parse_time_value(words[2], 1);
  if (!ticks) return {};
  out.has_duration = 1;
  out.duration = *ticks;
  return out;
}

}  // namespace loam::weather_command
