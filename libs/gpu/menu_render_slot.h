#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "core/channel.h"
#include "core/error.h"
#include "gpu/screenshot.h"

namespace loam::gpu {

inline constexpr std::size_t kMenuFrameScreenshotLimit = 4;

// The hand-over of menu frames to the menu renderer thread. It holds one job at most, so the
// renderer always draws the newest and a slow GPU never builds up a queue. `Job` is the menu's frame
// job: it has `screenshots` (a vector of `FrameScreenshotRequest`) and an optional `overlay`.
template <typename Job>
// Shared by handle between the two threads, so every field is guarded by `mutex` and mutable.
struct MenuRenderJobSlot {
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  mutable std::optional<Job> pending;
  mutable bool closed = false;
};

namespace menu_slot_detail {

inline void answer_all(std::vector<FrameScreenshotRequest>& requests, std::string_view message) {
  for (auto& request : requests) reply_screenshot_error(std::move(request), Error::msg(std::string(message)));
  requests.clear();
}

}  // namespace menu_slot_detail

// Posts `job`, replacing a pending one whose screenshots go first and whose overlay carries over
// when `job` has none. On a stopped slot the job's screenshots are answered and the error tells why
// the renderer stopped: its own failure when `renderer_errors` holds one.
template <typename Job>
Result<void> post_menu_render_job(const MenuRenderJobSlot<Job>& slot, Job job, Receiver<Error>* renderer_errors) {
  std::unique_lock lock(slot.mutex);
  if (slot.closed) {
    menu_slot_detail::answer_all(job.screenshots, kMenuRendererStoppedBeforeScreenshot);
    lock.unlock();
    if (renderer_errors != nullptr) {
      auto failure = renderer_errors->try_recv();
      if (failure) return std::unexpected(std::move(*failure));
      if (failure.error() == TryRecvError::Disconnected) return fail("menu renderer stopped unexpectedly");
    }
    return fail("menu renderer stopped");
  }
  if (slot.pending) {
    Job& older = *slot.pending;
    std::vector<FrameScreenshotRequest> screenshots = std::move(older.screenshots);
    for (auto& request : job.screenshots) screenshots.push_back(std::move(request));
    job.screenshots = std::move(screenshots);
    if (!job.overlay) job.overlay = std::move(older.overlay);
  }
  if (job.screenshots.size() > kMenuFrameScreenshotLimit) {
    std::vector<FrameScreenshotRequest> beyond(
        std::make_move_iterator(job.screenshots.begin() + kMenuFrameScreenshotLimit),
        std::make_move_iterator(job.screenshots.end()));
    job.screenshots.resize(kMenuFrameScreenshotLimit);
    menu_slot_detail::answer_all(beyond, kScreenshotQueueFull);
  }
  slot.pending = std::move(job);
  lock.unlock();
  slot.changed.notify_one();
  return {};
}

// Waits for a job; none once the slot is closed, which wins over a pending job.
template <typename Job>
std::optional<Job> take_menu_render_job(const MenuRenderJobSlot<Job>& slot) {
  std::unique_lock lock(slot.mutex);
  slot.changed.wait(lock, [&] { return slot.closed || slot.pending.has_value(); });
  if (slot.closed) return std::nullopt;
  return std::exchange(slot.pending, std::nullopt);
}

// Stops the slot; a pending job's screenshots are answered and the job dropped.
template <typename Job>
void close_menu_render_slot(const MenuRenderJobSlot<Job>& slot) {
  std::optional<Job> dropped;
  {
    std::lock_guard lock(slot.mutex);
    slot.closed = true;
    if (slot.pending) menu_slot_detail::answer_all(slot.pending->screenshots, kMenuRendererStoppedBeforeScreenshot);
    dropped = std::move(slot.pending);
    slot.pending.reset();
  }
  slot.changed.notify_all();
}

}  // namespace loam::gpu
