/*
 * Splits a numbered range of work over the calling thread and a few helpers, which all draw their
 * indices from one shared atomic counter until it passes the end.
 */
#include "platform/parallel.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/thread.h"

namespace loam::platform {

std::size_t worker_count(std::size_t limit) {
  const std::size_t cores = std::thread::hardware_concurrency();
  return std::max<std::size_t>(1, std::min(cores == 0 ? 1 : cores, limit));
}

void parallel_for(const std::string& name, std::size_t workers, std::size_t items,
                  const std::function<void(std::size_t)>& body) {
  // Relaxed order is enough: `fetch_add` alone gives each index to one thread, and joining the
  // helpers makes their writes visible to the caller.
  std::atomic<std::size_t> next{0};
  const auto drain = [&] {
    for (std::size_t i = next.fetch_add(1, std::memory_order_relaxed); i < items;
         i = next.fetch_add(1, std::memory_order_relaxed))
      body(i);
  };
  // 8 workers and 3 items start 2 helpers; a single item starts none.
  const std::size_t helpers = std::min(workers, items) > 1 ? std::min(workers, items) - 1 : 0;
  {
    // Declared after `next` and `drain`, so every helper is joined before they go.
    std::vector<std::jthread> threads;
    threads.reserve(helpers);
    for (std::size_t t = 0; t < helpers; ++t) {
      try {
        threads.push_back(spawn_named(name, [&drain](std::stop_token) { drain(); }));
      } catch (const std::system_error&) {
        break;
      }
    }
    drain();
  }
}

}  // namespace loam::platform
