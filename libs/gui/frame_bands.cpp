#include "gui/frame_bands.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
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

// One run's items. A helper may still hold it after its run has returned, but by then every item has
// been taken, so `body`, which lives only as long as the run, is never called again.
struct Job {
  Job(std::span<const std::size_t> counts, const Body& body_, std::uint32_t threads_)
      : phases(new Phase[counts.size()]), items(counts.begin(), counts.end()), body(&body_), threads(threads_) {}

  std::unique_ptr<Phase[]> phases;
  std::vector<std::size_t> items;
  const Body* body;
  std::uint32_t threads;
};

void work(const Job& job, std::uint32_t worker) {
  for (std::uint32_t p = 0; p < job.items.size(); ++p) {
    Phase& phase = job.phases[p];
    const std::size_t count = job.items[p];
    for (std::size_t item = phase.next.fetch_add(1, std::memory_order_relaxed); item < count;
         item = phase.next.fetch_add(1, std::memory_order_relaxed)) {
      (*job.body)(p, item, worker);
      if (phase.ended.fetch_add(1, std::memory_order_acq_rel) + 1 == count) platform::wake_waiters(phase.ended);
    }
    // The next phase reads what every item of this one wrote.
    for (std::uint64_t ended = phase.ended.load(std::memory_order_acquire); ended < count;
         ended = phase.ended.load(std::memory_order_acquire)) {
      platform::wait_while_equal(phase.ended, ended);
    }
  }
}

}  // namespace

// The helper threads and what they share with the crew's runs: the current job, handed over under
// the mutex and announced by a new generation.
struct Crew::Helpers {
  Helpers() = default;
  Helpers(const Helpers&) = delete;
  Helpers& operator=(const Helpers&) = delete;
  ~Helpers() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
      current.reset();
    }
    generation.fetch_add(1, std::memory_order_acq_rel);
    platform::wake_waiters(generation);
    threads.clear();
  }

  void grow(std::size_t wanted) {
    try {
      while (threads.size() < wanted) {
        const auto worker = static_cast<std::uint32_t>(threads.size() + 1);
        threads.push_back(platform::spawn_named(kThreadName, [this, worker](std::stop_token) { serve(worker); }));
      }
    } catch (const std::system_error&) {
      // The helpers started, and the calling thread, take every item between them.
    }
  }

  void serve(std::uint32_t worker) {
    for (;;) {
      const std::uint64_t seen = generation.load(std::memory_order_acquire);
      std::shared_ptr<const Job> job;
      {
        std::lock_guard lock(mutex);
        if (stopping) return;
        job = current;
      }
      if (job && worker < job->threads) work(*job, worker);
      job.reset();
      platform::wait_while_equal(generation, seen);
    }
  }

  std::mutex mutex;
  std::shared_ptr<const Job> current;  // guarded by `mutex`
  bool stopping = false;               // guarded by `mutex`
  std::atomic<std::uint64_t> generation{0};
  std::vector<std::jthread> threads;  // last: joined before the fields above go
};

Crew::Crew(std::uint32_t threads) : threads_(std::clamp<std::uint32_t>(threads, 1, kMaxFrameThreads)) {}

Crew::~Crew() = default;

std::uint32_t Crew::threads() const { return threads_; }

void Crew::run(std::uint32_t threads, std::span<const std::size_t> items, const Body& body) {
  const std::uint32_t wanted = std::clamp<std::uint32_t>(threads, 1, threads_);
  const auto job = std::make_shared<const Job>(items, body, wanted);
  if (wanted == 1) {
    work(*job, 0);
    return;
  }
  if (!helpers_) helpers_ = std::make_unique<Helpers>();
  Helpers& helpers = *helpers_;
  helpers.grow(wanted - 1);
  {
    std::lock_guard lock(helpers.mutex);
    helpers.current = job;
  }
  helpers.generation.fetch_add(1, std::memory_order_acq_rel);
  platform::wake_waiters(helpers.generation);
  work(*job, 0);
  std::lock_guard lock(helpers.mutex);
  helpers.current.reset();
}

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

}  // namespace loam::frame_bands
