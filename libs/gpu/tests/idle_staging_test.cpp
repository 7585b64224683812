#include "gpu/idle_staging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace loam::gpu::backend {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

struct Chunk {
  int id = 0;
  std::uint64_t size = 0;
  StagingClock::time_point idle_since{};
};

// The ids left after a trim at `now`, and those given back.
struct Trimmed {
  std::vector<int> kept;
  std::vector<int> given_back;
};

Trimmed trim(std::vector<Chunk> idle, StagingClock::time_point now, std::uint64_t kept = kKeptIdleStagingBytes,
             StagingClock::duration hold = kIdleStagingHold) {
  Trimmed out;
  trim_idle_staging(
      idle, now, [&](Chunk& c) { out.given_back.push_back(c.id); }, kept, hold);
  for (const Chunk& c : idle) out.kept.push_back(c.id);
  std::sort(out.given_back.begin(), out.given_back.end());
  return out;
}

TEST(IdleStaging, MemoryOverTheKeptBytesGoesOnlyOnceIdleForTheHold) {
  const StagingClock::time_point t0{};
  // Oldest first: three bursts' chunks, the last one just idle.
  const std::vector<Chunk> idle{{1, 16 * kMiB, t0}, {2, 16 * kMiB, t0 + 500ms}, {3, 16 * kMiB, t0 + 1500ms}};
  struct Case {
    StagingClock::duration at;
    std::vector<int> kept, given_back;
  };
  // 16 MiB always kept; the others each go at its own idle time + 1 s, never the latest.
  for (const Case& c : {Case{900ms, {1, 2, 3}, {}}, Case{1s, {2, 3}, {1}}, Case{1499ms, {2, 3}, {1}},
                        Case{1500ms, {3}, {1, 2}}, Case{1h, {3}, {1, 2}}}) {
    const Trimmed t = trim(idle, t0 + c.at, 16 * kMiB, 1s);
    EXPECT_EQ(t.kept, c.kept) << c.at.count();
    EXPECT_EQ(t.given_back, c.given_back) << c.at.count();
  }
}

TEST(IdleStaging, TheLatestChunksAreKeptUpToTheKeptBytes) {
  const StagingClock::time_point t0{};
  // All long idle: the latest that fit in 40 MiB together stay, and every chunk before them goes.
  const std::vector<Chunk> idle{
      {1, 8 * kMiB, t0}, {2, 16 * kMiB, t0}, {3, 8 * kMiB, t0}, {4, 16 * kMiB, t0}, {5, 16 * kMiB, t0}};
  const Trimmed t = trim(idle, t0 + 1h, 40 * kMiB, 1s);
  EXPECT_EQ(t.kept, (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(t.given_back, (std::vector<int>{1, 2}));
  // A chunk larger than the kept bytes goes on its own once idle for the hold.
  EXPECT_EQ(trim({{5, 80 * kMiB, t0}}, t0 + 1h, 40 * kMiB, 1s).given_back, (std::vector<int>{5}));
  EXPECT_TRUE(trim({}, t0 + 1h).kept.empty());
}

TEST(IdleStaging, AnOpeningsWorthOfStagingIsKeptThroughItsFramesAndGoesAfterwards) {
  // 200 chunks of 16 MiB idle at the last frame of a burst: the next frames reuse them, and two
  // seconds after the burst only the everyday 64 MiB is left.
  const StagingClock::time_point end_of_burst = StagingClock::time_point{} + 10s;
  std::vector<Chunk> idle;
  for (int i = 0; i < 200; ++i) idle.push_back({i, 16 * kMiB, end_of_burst});
  EXPECT_EQ(trim(idle, end_of_burst + 1999ms).kept.size(), 200u);
  const Trimmed after = trim(idle, end_of_burst + 2s);
  EXPECT_EQ(after.kept, (std::vector<int>{196, 197, 198, 199}));
  EXPECT_EQ(after.given_back.size(), 196u);
}

TEST(IdleStaging, WritesTakeTheLatestChunkThatFits) {
  std::vector<Chunk> idle{{1, 16 * kMiB}, {2, 32 * kMiB}, {3, 16 * kMiB}};
  EXPECT_EQ(latest_idle_fitting(idle, kMiB)->id, 3);
  EXPECT_EQ(latest_idle_fitting(idle, 16 * kMiB)->id, 3);
  EXPECT_EQ(latest_idle_fitting(idle, 20 * kMiB)->id, 2);
  EXPECT_EQ(latest_idle_fitting(idle, 40 * kMiB), idle.end());
  std::vector<Chunk> none;
  EXPECT_EQ(latest_idle_fitting(none, 1), none.end());
}

}  // namespace
}  // namespace loam::gpu::backend
