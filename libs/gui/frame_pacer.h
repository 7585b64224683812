#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "gui/settings.h"
#include "platform/window.h"

namespace loam {

// Frames fall on a fixed grid that started at the first deadline, so that a capped rate gives evenly
// spaced frames that neither drift nor bunch up after a stall.
struct FramePacer {
  platform::Instant deadline{};
  std::optional<std::chrono::nanoseconds> interval;  // none: no limit
  std::uint16_t rate = 0;

  void reset(std::uint16_t frames_per_second, platform::Instant now);
  // Whether a frame is due now; a due frame moves the deadline along the grid.
  bool take_frame(platform::Instant now);
};

namespace frame_pacer {

// At this rate and above frames are not limited.
inline constexpr std::uint16_t kUnlimitedRate = 260;
inline constexpr std::uint16_t kMenuRate = 60;
inline constexpr std::uint64_t kFirstIdleMillis = 60'000;
inline constexpr std::uint64_t kLongIdleMillis = 600'000;
inline constexpr std::uint16_t kFirstIdleRate = 30;
inline constexpr std::uint16_t kLongIdleRate = 10;

// The time between frames at `rate` frames per second; none at 260 and above, 1 s for 0 and 1.
std::optional<std::chrono::nanoseconds> interval_for_rate(std::uint16_t rate);

// The next grid point after `now` that leaves at least half an interval; `interval` must not be zero.
platform::Instant next_deadline(platform::Instant deadline, platform::Instant now, std::chrono::nanoseconds interval);

// The rate in force: `base_rate` (`max_fps` in play, 60 in the menu), lowered after a long time
// without input when the limit is afk.
std::uint16_t choose_rate(std::uint16_t base_rate, std::uint16_t max_fps, InactivityFpsLimit limit,
                          std::chrono::nanoseconds since_last_input);

}  // namespace frame_pacer

// One mouse button's latch in the world viewer: held down, and acting.
struct ButtonLatch {
  bool held = false;
  bool active = false;
};

// What cursor capture touches of an application's state.
struct CursorCapture {
  std::optional<platform::WindowHandle> window;
  bool captured = false;
  ButtonLatch attack;
  ButtonLatch use;
};

// The `PlayerInput` kinds pushed when the cursor is released.
inline constexpr std::uint8_t kInputStopBreaking = 25;
inline constexpr std::uint8_t kInputReleaseUse = 26;

// Capturing grabs the cursor locked, else confined, and hides it; when neither grab works the cursor
// stays free and "Could not capture the mouse: " goes to standard error. Releasing clears the button
// latches and, when a game runs (`push_input` set), stops its breaking and use.
void set_cursor_captured(CursorCapture& state, bool capture,
                         const std::function<void(std::uint8_t kind)>& push_input = {});

}  // namespace loam
