#pragma once

// The software menu frame's steps past the panorama's rays (its overlay image, the blur and the
// overlay composite) split into items of rows and run on several threads at once. Each item computes
// exactly what one thread would for its rows, so the frame is the same for any number of threads.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace loam::frame_bands {

// The most threads one of these steps is split over.
inline constexpr std::uint32_t kMaxFrameThreads = 8;

// The hardware threads, capped at `kMaxFrameThreads`, 1 when the system cannot tell; computed once.
std::uint32_t frame_thread_count();

struct Band {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// Item `index` of the items of `size` consecutive rows or columns over [0, total); the last one may
// be shorter.
Band item_of(std::size_t total, std::size_t size, std::size_t index);
// How many items of `size` cover [0, total).
std::size_t items_over(std::size_t total, std::size_t size);

using Body = std::function<void(std::uint32_t, std::size_t, std::uint32_t)>;

// The helper threads a frame's steps run on, kept from one step and one frame to the next by whoever
// draws the frames: starting seven threads for every step of every frame cost a loaded machine
// milliseconds a step. They are started by `run` as it first needs them and joined when the crew
// goes, both on the thread that owns it, so no helper outlives the crew. The owner lets it go before
// its own thread ends, never from a thread-local: on Windows an ending thread runs its thread-locals'
// destructors holding the threads library's lock, which a helper needs to end, so a join there
// waits for ever.
class Crew {
 public:
  // A crew of up to `threads` threads in a run, the calling thread one of them.
  explicit Crew(std::uint32_t threads = frame_thread_count());
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;
  ~Crew();

  // The most threads a run is split over, 1 to `kMaxFrameThreads`.
  std::uint32_t threads() const;

  // Runs one phase per entry of `items`, each of that many items: body(phase, item, worker) for
  // every item, on up to min(threads, threads()) threads, the calling thread one of them; `worker`
  // (0 to that count - 1) names the thread, for scratch space of its own. Items are taken by
  // whichever thread is free, so a thread the system keeps waiting holds up only the item it has; a
  // phase starts once every item of the one before has ended, and the call returns once the last
  // has, not waiting for a helper that has not woken yet. A helper thread that cannot be started, or
  // that the system keeps waiting, leaves its share to the others: the items of a phase must not
  // depend on one another. `body` must not throw. Called by one thread at a time.
  void run(std::uint32_t threads, std::span<const std::size_t> items, const Body& body);

 private:
  struct Helpers;
  std::uint32_t threads_;
  std::unique_ptr<Helpers> helpers_;
};

}  // namespace loam::frame_bands
