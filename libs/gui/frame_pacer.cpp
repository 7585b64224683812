/*
 * Decides when the next frame is due and which rate applies, and grabs or frees the mouse cursor.
 * Resetting a pacer turns a rate into an interval and makes a frame due at once; each later query
 * compares the clock with the deadline and, when a frame is due, moves the deadline on. Choosing a
 * rate changes no pacer: the result takes effect once it is passed to a reset. Cursor capture
 * shares no state with the pacing.
 */
#include "gui/frame_pacer.h"

#include <limits>

#include "platform/fs.h"

namespace loam {

void FramePacer::reset(std::uint16_t frames_per_second, platform::Instant now) {
  deadline = now;
  interval = frame_pacer::interval_for_rate(frames_per_second);
  rate = frames_per_second;
}

bool FramePacer::take_frame(platform::Instant now) {
  if (!interval) return true;
  if (now < deadline) return false;
  // The deadline moves only when a frame is taken, so asking early any number of times changes
  // nothing.
  deadline = frame_pacer::next_deadline(deadline, now, *interval);
  return true;
}

namespace frame_pacer {

std::optional<std::chrono::nanoseconds> interval_for_rate(std::uint16_t rate) {
  constexpr std::int64_t kSecond = 1'000'000'000;
  if (rate >= kUnlimitedRate) return std::nullopt;
  if (rate <= 1) return std::chrono::nanoseconds(kSecond);
  // Whole nanoseconds, rounded down: 60 gives 16,666,666 ns.
  return std::chrono::nanoseconds(kSecond / rate);
}

platform::Instant next_deadline(platform::Instant deadline, platform::Instant now, std::chrono::nanoseconds interval) {
  using Nanos = std::chrono::nanoseconds;
  // The rate table never gives an empty interval; should one come, every instant is a frame.
  if (interval <= Nanos::zero()) return now;
  constexpr std::uint64_t kMaxSteps = std::numeric_limits<std::uint32_t>::max();
  const auto as_nanos = [](platform::Instant t) {
    return std::chrono::duration_cast<Nanos>(t.time_since_epoch()).count();
  };
  const std::int64_t deadline_ns = as_nanos(deadline);
  const std::int64_t now_ns = as_nanos(now);
  const auto step = static_cast<std::uint64_t>(interval.count());
  const auto at = [](std::int64_t ns) {
    return platform::Instant(std::chrono::duration_cast<platform::Instant::duration>(Nanos(ns)));
  };
  const auto now_plus_interval = [&] {
    std::int64_t next = 0;
    // Near the end of the clock's range the result stops at the latest instant instead of wrapping
    // into the past.
    if (__builtin_add_overflow(now_ns, interval.count(), &next)) return platform::Instant::max();
    return at(next);
  };

  // Differences of two instants are taken in unsigned arithmetic, where they always fit.
  const std::uint64_t elapsed =
      now_ns > deadline_ns ? static_cast<std::uint64_t>(now_ns) - static_cast<std::uint64_t>(deadline_ns) : 0;
  const std::uint64_t whole_steps = elapsed / step;
  // One step more than the whole ones elapsed lands strictly after `now`. With deadline 0,
  // interval 10 and now 25, two whole steps have passed, so three steps give 30.
  const std::uint64_t steps = whole_steps >= kMaxSteps ? kMaxSteps : whole_steps + 1;
  std::uint64_t advance = 0;
  std::int64_t candidate = 0;
  // The product must fit 64 bits, then the signed range, before the cast and the signed addition
  // are valid; the order of the tests matters.
  if (__builtin_mul_overflow(step, steps, &advance) ||
      advance > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ||
      __builtin_add_overflow(deadline_ns, static_cast<std::int64_t>(advance), &candidate)) {
    return now_plus_interval();
  }
  // Half of whole seconds plus nanoseconds is exactly half the interval counted in nanoseconds.
  const std::uint64_t half = step / 2;
  const std::uint64_t ahead =
      candidate > now_ns ? static_cast<std::uint64_t>(candidate) - static_cast<std::uint64_t>(now_ns) : 0;
  // Too short a gap restarts the grid from `now`. With deadline 0 and interval 10, now 25 leaves
  // 5, not less than half, and keeps 30; now 27 leaves 3 and gives 37.
  if (ahead < half) return now_plus_interval();
  return at(candidate);
}

std::uint16_t choose_rate(std::uint16_t base_rate, std::uint16_t max_fps, InactivityFpsLimit limit,
                          std::chrono::nanoseconds since_last_input) {
  if (limit != InactivityFpsLimit::Afk) return base_rate;
  // A negative idle time is raised to 0 first; cast straight to unsigned it would look like an
  // enormous wait and pick the lowest rate.
  const auto idle_ms = static_cast<std::uint64_t>(
      std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(since_last_input).count()));
  // The longer wait is tested first, since it also passes the shorter test. Both are strict:
  // exactly 60,000 ms still gives the base rate.
  if (idle_ms > kLongIdleMillis) return kLongIdleRate;
  if (idle_ms > kFirstIdleMillis) return std::min(max_fps, kFirstIdleRate);
  return base_rate;
}

}  // namespace frame_pacer

void set_cursor_captured(CursorCapture& state, bool capture, const std::function<void(std::uint8_t kind)>& push_input) {
  if (capture) {
    if (!state.window) return;
    const platform::Window& window = **state.window;
    if (!window.set_cursor_grab(platform::CursorGrabMode::Locked)) {
      // Confinement is tried only after locking fails. If both fail, the return comes before the
      // cursor is hidden or `captured` is set.
      if (auto confined = window.set_cursor_grab(platform::CursorGrabMode::Confined); !confined) {
        platform::write_stderr_line("Could not capture the mouse: " + confined.error().to_string());
        return;
      }
    }
    window.set_cursor_visible(false);
    state.captured = true;
    return;
  }
  // Releasing clears the latches and pushes both inputs even with no window or no earlier capture,
  // so no button stays held.
  state.attack = {};
  state.use = {};
  if (push_input) {
    push_input(kInputStopBreaking);
    push_input(kInputReleaseUse);
  }
  if (state.window) {
    // A grab that cannot be released leaves nothing to do but show the cursor.
    (void)(*state.window)->set_cursor_grab(platform::CursorGrabMode::None);
    (*state.window)->set_cursor_visible(true);
    state.captured = false;
  }
}

}  // namespace loam
