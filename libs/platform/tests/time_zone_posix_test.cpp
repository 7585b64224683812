// The time zone kept loaded: local times convert as before, and a zone the player named stays theirs.

#include <gtest/gtest.h>

#include <array>
#include <ctime>
#include <string>

#include "platform/fs.h"
#include "platform/time_zone.h"
#include "testing/scoped_env.h"

namespace loam::platform {
namespace {

// Local midday in winter and in summer, so that a zone with daylight saving is tried on both sides.
std::array<std::time_t, 2> local_middays() {
  std::array<std::time_t, 2> times{};
  for (int i = 0; i < 2; ++i) {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = i == 0 ? 0 : 6;
    local.tm_mday = 15;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    times[i] = std::mktime(&local);
  }
  return times;
}

TEST(TimeZone, WithoutAZoneInTheEnvironmentTheSystemZoneIsNamedAndLocalTimesStayTheSame) {
  testing::ScopedEnv tz("TZ", std::nullopt);
  tzset();
  const std::array<std::time_t, 2> before = local_middays();
  keep_time_zone_loaded();
  EXPECT_EQ(env_var("TZ"), ":/etc/localtime");
  EXPECT_EQ(local_middays(), before);
}

TEST(TimeZone, AZoneThePlayerNamedIsKept) {
  testing::ScopedEnv tz("TZ", "EST5EDT");
  keep_time_zone_loaded();
  EXPECT_EQ(env_var("TZ"), "EST5EDT");
}

}  // namespace
}  // namespace loam::platform
