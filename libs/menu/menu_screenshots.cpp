/*
 * Starts the menu's screenshot writer and routes its wake-ups through a shared target, so the loop
 * to wake can be swapped while the writer thread keeps running. Queued requests that cannot be
 * served are answered through the same writer's channels.
 */
#include "menu/menu_screenshots.h"

#include <string>
#include <utility>

namespace loam::menu {

Result<Shared<MenuScreenshotWriter>> start_menu_screenshot_writer() {
  auto target = Shared<ScreenshotWakeTarget>::make();
  auto waker = gpu::ScreenshotWaker::make([target] {
    std::optional<platform::Waker> current;
    {
      // The waker is copied under the lock and called after its release, so wake_up never holds up
      // wake_screenshots_into on the mutex. With an empty target, no loop is woken.
      std::lock_guard lock(target->mutex);
      current = target->waker;
    }
    if (current) current->wake_up();
  });
  gpu::ScreenshotWriter writer = LOAM_TRY(gpu::start_screenshot_writer(std::move(waker)));
  return Shared<MenuScreenshotWriter>::make(std::move(writer), gpu::ScreenshotResultQueue{}, std::move(target));
}

void wake_screenshots_into(const MenuScreenshotWriter& writer, std::optional<platform::Waker> waker) {
  std::lock_guard lock(writer.wake_target->mutex);
  writer.wake_target->waker = std::move(waker);
}

void collect_screenshot_results(const MenuScreenshotWriter& writer) {
  gpu::drain_screenshot_results(writer.writer.results, writer.log);
}

void answer_queued_screenshots(const MenuScreenshotWriter& writer, std::deque<std::filesystem::path>& queue,
                               std::string_view message) {
  while (!queue.empty()) {
    gpu::FrameScreenshotRequest request{writer.writer.channels(), std::move(queue.front())};
    queue.pop_front();
    gpu::reply_screenshot_error(std::move(request), Error::msg(std::string(message)));
  }
}

}  // namespace loam::menu
