#include "gui/frame_bands.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/thread.h"

namespace loam::frame_bands {
namespace {

constexpr const char* kThreadName = "menu-frame-band";

// One phase's items: the next to take and how many have ended.
struct Phase {
  std::atomic<std::size_t> next{0};
  std::atomic<std::uint64_t> ended{0};
};

}  // namespace

std::uint32_t frame_thread_count() {
  static const std::uint32_t count = [] {
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware == 0 ? 1u : std::min<std::uint32_t>(hardware, kMaxFrameThreads);
  }();
  return count;
}

Band item_of(std::size_t total, std::size_t size, std::size_t index) {
  const std::size_t step = std::max<std::size_t>(size, 1);
  const std::size_t begin = std::min(total, step * index);
  return {begin, std::min(total, begin + step)};
}

std::size_t items_over(std::size_t total, std::size_t size) {
  const std::size_t step = std::max<std::size_t>(size, 1);
  return (total + step - 1) / step;
}

void run(std::uint32_t threads, std::span<const std::size_t> items,
         const std::function<void(std::uint32_t, std::size_t, std::uint32_t)>& body) {
  const std::unique_ptr<Phase[]> phases(new Phase[items.size()]);
  const auto work = [&](std::uint32_t worker) {
    for (std::uint32_t p = 0; p < items.size(); ++p) {
      Phase& phase = phases[p];
      const std::size_t count = items[p];
      for (std::size_t item = phase.next.fetch_add(1, std::memory_order_relaxed); item < count;
           item = phase.next.fetch_add(1, std::memory_order_relaxed)) {
        body(p, item, worker);
        if (phase.ended.fetch_add(1, std::memory_order_acq_rel) + 1 == count) platform::wake_waiters(phase.ended);
      }
      // The next phase reads what every item of this one wrote.
      for (std::uint64_t ended = phase.ended.load(std::memory_order_acquire); ended < count;
           ended = phase.ended.load(std::memory_order_acquire)) {
        platform::wait_while_equal(phase.ended, ended);
      }
    }
  };
  std::vector<std::jthread> helpers;
  const std::uint32_t wanted = std::clamp<std::uint32_t>(threads, 1, kMaxFrameThreads);
  helpers.reserve(wanted - 1);
  try {
    for (std::uint32_t worker = 1; worker < wanted; ++worker)
      helpers.push_back(platform::spawn_named(kThreadName, [&work, worker](std::stop_token) { work(worker); }));
  } catch (const std::system_error&) {
    // The threads started, and this one, take every item between them.
  }
  work(0);
  // The helpers are joined here, before the phases they read go.
  helpers.clear();
}

}  // namespace loam::frame_bands
