/*
 * Checks two separate pieces: the arithmetic that spaces frames, and the state that holds the
 * mouse. The pacing tests build up from pure functions: choose_rate picks a rate,
 * interval_for_rate turns it into a gap, next_deadline places the next frame, and FramePacer joins
 * the last two behind reset and take_frame. Instants are made up, so no test waits for a clock.
 * The cursor tests share a fixture whose fake window records grab and visibility and can be told
 * to refuse grabs.
 */
#include "gui/frame_pacer.h"

#include <gtest/gtest.h>

#include "testing/fake_window.h"

namespace loam {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

platform::Instant at(nanoseconds since_start) { return platform::Instant(since_start); }

// The next point of the grid deadline + n * interval is taken if it is at least half an interval
// after now. Otherwise the result is now + interval, which starts a new grid: at 1006 the point
// 1010 is 4 ms away, less than 5, so the answer is 1016 and not 1020.
TEST(FramePacer, NextDeadlineStaysOnTheGridAndLeavesHalfAnInterval) {
  struct Case {
    nanoseconds deadline, now, interval, expected;
  };
  const Case cases[] = {
      {1000ms, 1000ms, 10ms, 1010ms}, {1000ms, 1006ms, 10ms, 1016ms},  // 1010 is only 4 ms away
      {1000ms, 1032ms, 10ms, 1040ms},                                  // passed grid points are skipped
      {1000ms, 1005ms, 10ms, 1010ms},                                  // exactly half an interval is enough
      {1000ms, 900ms, 10ms, 1010ms},                                   // early: the next grid point
      {0ms, 400ms, 1s, 1s},           {0ms, 600ms, 1s, 1600ms},       {0ns, 2ns, 3ns, 3ns},  // half of 3 ns is 1 ns
      {0s, 1500ms, 3s, 3s},  // half of 3 s is 1.5 s exactly
      {0s, 1501ms, 3s, 4501ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.deadline.count() << " " << c.now.count() << " " << c.interval.count());
    EXPECT_EQ(frame_pacer::next_deadline(at(c.deadline), at(c.now), c.interval), at(c.expected));
  }
}

TEST(FramePacer, NextDeadlineFallsBackToAFullIntervalOnOverflow) {
  // Far more than 2^32 steps behind: the steps are capped, and the candidate lies far in the past.
  const nanoseconds interval = 2ns;
  // 2^40 ns at 2 ns a step is 2^39 steps, above the cap, so the capped candidate is still before
  // now and the fallback applies.
  const auto late = at(nanoseconds(std::int64_t{1} << 40));
  EXPECT_EQ(frame_pacer::next_deadline(at(0ns), late, interval), late + interval);
  // A candidate beyond the clock's range.
  const auto end = platform::Instant::max() - 5ns;
  // Here the fallback of now + interval does not fit either, so the result saturates at the
  // largest instant.
  EXPECT_EQ(frame_pacer::next_deadline(end, end, 1s), platform::Instant::max());
}

TEST(FramePacer, IntervalsForRates) {
  // Rate 0 shares the interval of rate 1, and fractions are cut off: 1e9 / 259 is 3,861,003.86.
  // From 260 upwards there is no interval, which means no limit.
  const std::pair<std::uint16_t, std::optional<nanoseconds>> cases[] = {
      {0, 1s},
      {1, 1s},
      {2, 500ms},
      {60, 16'666'666ns},
      {120, 8'333'333ns},
      {259, 3'861'003ns},
      {260, std::nullopt},
      {65535, std::nullopt},
  };
  for (const auto& [rate, interval] : cases) EXPECT_EQ(frame_pacer::interval_for_rate(rate), interval) << rate;
}

TEST(FramePacer, TakeFrameHonoursTheDeadline) {
  FramePacer pacer;
  pacer.reset(100, at(1000ms));
  EXPECT_EQ(pacer.deadline, at(1000ms));
  EXPECT_EQ(pacer.rate, 100);
  EXPECT_TRUE(pacer.take_frame(at(1000ms)));
  EXPECT_EQ(pacer.deadline, at(1010ms));
  // A refused frame leaves the deadline alone; moving it on every poll would push the frame away
  // for as long as the caller keeps asking.
  EXPECT_FALSE(pacer.take_frame(at(1009ms)));
  EXPECT_EQ(pacer.deadline, at(1010ms));
  // From 1010 the points 1020 and 1030 have passed and 1040 is 8 ms off, so one late frame is
  // taken and the missed ones are not made up.
  EXPECT_TRUE(pacer.take_frame(at(1032ms)));
  EXPECT_EQ(pacer.deadline, at(1040ms));

  pacer.reset(260, at(0ms));
  EXPECT_FALSE(pacer.interval);
  // Without an interval two frames at the very same instant are both accepted.
  EXPECT_TRUE(pacer.take_frame(at(0ms)));
  EXPECT_TRUE(pacer.take_frame(at(0ms)));
}

TEST(FramePacer, IdleRule) {
  using frame_pacer::choose_rate;
  constexpr auto afk = InactivityFpsLimit::Afk;
  EXPECT_EQ(choose_rate(120, 120, afk, 60'001ms), 30);
  // The idle limit only lowers a rate; 20 is already under 30 and stays.
  EXPECT_EQ(choose_rate(20, 20, afk, 60'001ms), 20);
  EXPECT_EQ(choose_rate(120, 120, afk, 60'000ms + 999'999ns), 120);  // whole milliseconds count
  EXPECT_EQ(choose_rate(120, 120, afk, 600'001ms), 10);
  EXPECT_EQ(choose_rate(120, 120, afk, 600'000ms), 30);
  EXPECT_EQ(choose_rate(120, 120, InactivityFpsLimit::Minimized, 1h), 120);
  // The menu runs at 60 whatever max_fps is, and drops like the play applications.
  EXPECT_EQ(choose_rate(frame_pacer::kMenuRate, 260, afk, 0ms), 60);
  EXPECT_EQ(choose_rate(frame_pacer::kMenuRate, 260, afk, 61s), 30);
  // Once idle, max_fps does count for the menu: the lower of 20 and 30 wins.
  EXPECT_EQ(choose_rate(frame_pacer::kMenuRate, 20, afk, 61s), 20);
  EXPECT_EQ(choose_rate(frame_pacer::kMenuRate, 260, afk, 601s), 10);

  // At 60 fps a frame is 16,666,666 ns; at 20 fps after ten idle minutes the rule gives 10 fps.
  EXPECT_EQ(frame_pacer::interval_for_rate(choose_rate(60, 60, afk, 0ms)), 16'666'666ns);
  EXPECT_EQ(frame_pacer::interval_for_rate(choose_rate(20, 20, afk, 600'000ms)), 50'000'000ns);  // not yet above
  EXPECT_EQ(frame_pacer::interval_for_rate(choose_rate(20, 20, afk, 600'001ms)), 100'000'000ns);
}

class CursorCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto window = loop.create_window({});
    // A fatal failure in SetUp skips the test body, so no test runs with an unset window.
    ASSERT_TRUE(window);
    state.window = *window;
  }
  testing::FakeEventLoop loop;
  CursorCapture state;
};

TEST_F(CursorCaptureTest, CapturesLockedElseConfined) {
  set_cursor_captured(state, true);
  EXPECT_EQ(loop.window().grab, platform::CursorGrabMode::Locked);
  EXPECT_FALSE(loop.window().cursor_visible);
  EXPECT_TRUE(state.captured);

  // Releasing first makes the second capture start from a free cursor.
  set_cursor_captured(state, false);
  loop.window().failing_grabs = {platform::CursorGrabMode::Locked};
  set_cursor_captured(state, true);
  EXPECT_EQ(loop.window().grab, platform::CursorGrabMode::Confined);
  EXPECT_TRUE(state.captured);
}

TEST_F(CursorCaptureTest, WhenNoGrabWorksTheCursorStaysFreeWithAWarning) {
  loop.window().failing_grabs = {platform::CursorGrabMode::Locked, platform::CursorGrabMode::Confined};
  ::testing::internal::CaptureStderr();
  set_cursor_captured(state, true);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Could not capture the mouse: cursor grab is not supported\n");
  EXPECT_FALSE(state.captured);
  EXPECT_TRUE(loop.window().cursor_visible);
  EXPECT_EQ(loop.window().grab, platform::CursorGrabMode::None);
}

TEST_F(CursorCaptureTest, ReleaseClearsLatchesAndStopsTheGameEvenWithoutAWindow) {
  set_cursor_captured(state, true);
  state.attack = {true, true};
  // Only one of the two flags is set for use, and its release is still pushed below.
  state.use = {true, false};
  std::vector<std::uint8_t> pushed;
  const auto push = [&](std::uint8_t kind) { pushed.push_back(kind); };
  set_cursor_captured(state, false, push);
  EXPECT_FALSE(state.captured);
  EXPECT_EQ(loop.window().grab, platform::CursorGrabMode::None);
  EXPECT_TRUE(loop.window().cursor_visible);
  EXPECT_EQ(pushed, (std::vector<std::uint8_t>{kInputStopBreaking, kInputReleaseUse}));

  CursorCapture windowless;
  windowless.attack = {true, true};
  windowless.use = {true, true};
  pushed.clear();
  // Capturing without a window fails quietly, so the release that follows starts from captured ==
  // false and must still clear the latches.
  set_cursor_captured(windowless, true);
  EXPECT_FALSE(windowless.captured);
  set_cursor_captured(windowless, false, push);
  EXPECT_FALSE(windowless.attack.held || windowless.attack.active || windowless.use.held || windowless.use.active);
  // The same two kinds as above, written as numbers so that a renumbering of the constants shows
  // up here.
  EXPECT_EQ(pushed, (std::vector<std::uint8_t>{25, 26}));
}

}  // namespace
}  // namespace loam
