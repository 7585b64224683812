#pragma once

// The world viewer's own screenshot writer: its finished outcomes reach the chat with how long ago they
// were written, and each one wakes the viewer's loop while the window it is kept for still exists.

#include <mutex>
#include <optional>
#include <utility>

#include "core/error.h"
#include "core/shared.h"
#include "gpu/screenshot.h"
#include "platform/window.h"

namespace loam {

// What the writer thread reads after each result; the window is replaced on the main thread for each
// new one.
struct ViewerScreenshotWindow {
  explicit ViewerScreenshotWindow(platform::Waker loop_waker) : waker(std::move(loop_waker)) {}
  mutable std::mutex mutex;
  mutable Weak<platform::Window> window;
  platform::Waker waker;
};

struct ViewerScreenshotService {
  gpu::ScreenshotWriter writer;
  gpu::ScreenshotResultQueue results;
  Shared<ViewerScreenshotWindow> target;

  gpu::ScreenshotChannels channels() const { return writer.channels(); }
};

namespace viewer_screenshots {

// Starts the writer; each result wakes the loop through `waker` while the service's window lives.
Result<ViewerScreenshotService> start_service(platform::Waker waker);
// The window the results are for; the previous one is let go.
void set_window(const ViewerScreenshotService& service, const platform::WindowHandle& window);
// The oldest finished outcome with the time from its writing to `now`.
std::optional<gpu::TakenScreenshotResult> take_finished(
    ViewerScreenshotService& service, gpu::ScreenshotClock::time_point now = gpu::ScreenshotClock::now());

}  // namespace viewer_screenshots
}  // namespace loam
