#include "render/world/viewer_screenshots.h"

namespace loam::viewer_screenshots {

Result<ViewerScreenshotService> start_service(platform::Waker waker) {
  auto target = Shared<ViewerScreenshotWindow>::make(std::move(waker));
  // The window itself belongs to the main thread; the writer only checks that it still exists and
  // wakes the loop that draws it.
  auto wake = gpu::ScreenshotWaker::make([target] {
    bool live = false;
    {
      std::lock_guard lock(target->mutex);
      live = target->window.lock().has_value();
    }
    if (live) target->waker.wake_up();
  });
  gpu::ScreenshotWriter writer = LOAM_TRY(gpu::start_screenshot_writer(std::move(wake)));
  return ViewerScreenshotService{std::move(writer), {}, std::move(target)};
}

void set_window(const ViewerScreenshotService& service, const platform::WindowHandle& window) {
  std::lock_guard lock(service.target->mutex);
  service.target->window = Weak<platform::Window>(window);
}

std::optional<gpu::TakenScreenshotResult> take_finished(ViewerScreenshotService& service,
                                                        gpu::ScreenshotClock::time_point now) {
  return gpu::take_screenshot_result(service.writer.results, service.results, now);
}

}  // namespace loam::viewer_screenshots
