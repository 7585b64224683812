#include "fuzz/fuzz_support.h"
#include "session/game/state/gamemode_command.h"
#include "session/game/state/time_command.h"
#include "session/game/state/weather_command.h"

// A submitted chat line, read by each command the chat line knows, as a submitted line is.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  loam::fuzz::reached_reader();
  const std::string_view line = loam::fuzz::text(data, size);
  (void)loam::gamemode_command::parse(line);
  (void)loam::weather_command::parse(line);
  if (const auto time = loam::time_command::parse(line)) {
    for (const std::int64_t ticks : {std::int64_t{0}, std::int64_t{-1}, INT64_MAX, INT64_MIN}) {
      for (const std::int32_t period : {0, 1, 24000, INT32_MAX}) {
        (void)loam::time_command::split_ticks(ticks, true, period, true);
        (void)loam::time_command::split_ticks(ticks, true, period, false);
      }
    }
  }
  return 0;
}
