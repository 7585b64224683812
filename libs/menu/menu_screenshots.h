#pragma once

// The menu's screenshot writer: started once, kept by the model so that later menu runs reuse the
// same thread, and woken into whichever menu loop runs at the time.

#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>

#include "core/error.h"
#include "core/shared.h"
#include "gpu/screenshot.h"
#include "platform/window.h"

namespace loam {

inline constexpr std::size_t kMenuScreenshotQueueLimit = 4;

// The loop the writer wakes after each result; replaced for each new menu window, empty between runs.
struct ScreenshotWakeTarget {
  mutable std::mutex mutex;
  mutable std::optional<platform::Waker> waker;
};

// Main thread only, apart from the wake target; the fields are mutable because the model and the
// menu application share one writer.
struct MenuScreenshotWriter {
  mutable gpu::ScreenshotWriter writer;
  // The last results, newest last.
  mutable gpu::ScreenshotResultQueue log;
  Shared<ScreenshotWakeTarget> wake_target;
};

namespace menu {

Result<Shared<MenuScreenshotWriter>> start_menu_screenshot_writer();
// Results from now on wake `waker`'s loop.
void wake_screenshots_into(const MenuScreenshotWriter& writer, std::optional<platform::Waker> waker);
// Moves every finished result into the writer's log.
void collect_screenshot_results(const MenuScreenshotWriter& writer);
// Answers each queued request with `message` through the writer, oldest first, and empties the queue.
void answer_queued_screenshots(const MenuScreenshotWriter& writer, std::deque<std::filesystem::path>& queue,
                               std::string_view message);

}  // namespace menu
}  // namespace loam
