#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace loam {

// Work items numbered 0, 1, 2, ... finished on any threads in any order and handed on in number
// order, so that whoever receives them sees what one thread working through them would show. No
// thread waits for its turn: an item finished early is left marked, and the thread that finishes the
// item whose turn it is hands on that one and every finished one after it. A waiting thread would
// hold up every item after its own whenever the system paused the thread whose turn it was.
//
// Items at most `window` past the next one to hand on may be finished ahead of it; the marks are a
// ring of that size, and whoever keeps the items' results in a ring of its own indexes it the same
// way (`slot`).
class OrderedTurns {
 public:
  explicit OrderedTurns(std::size_t window) : finished_(window == 0 ? 1 : window, false) {}

  std::size_t window() const { return finished_.size(); }
  std::size_t slot(std::uint64_t item) const { return static_cast<std::size_t>(item % finished_.size()); }

  // Marks `item` finished and, when the turn has come to it, hands on it and every finished item
  // after it through `hand_on(i)`, under the turns' lock. `hand_on` may refuse an item (false): the
  // run stops there and that item stays next. Answers the items this call handed on, as
  // [item, end); none when the turn had not come.
  template <typename F>
  std::pair<std::uint64_t, std::uint64_t> arrive(std::uint64_t item, F&& hand_on) {
    std::pair<std::uint64_t, std::uint64_t> handed{item, item};
    {
      const std::lock_guard lock(mutex_);
      finished_[slot(item)] = true;
      if (next_ != item) return handed;
      while (finished_[slot(next_)] && hand_on(next_)) finished_[slot(next_++)] = false;
      handed.second = next_;
    }
    if (handed.second != handed.first) room_.notify_all();
    return handed;
  }

  // Blocks until `item` may be started without running more than the window ahead of the next item
  // to hand on; false once the turns are stopped.
  bool wait_for_room(std::uint64_t item) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return stopped_ || item < next_ + finished_.size(); });
    return !stopped_;
  }

  // Wakes every waiter for good.
  void stop() {
    {
      const std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    room_.notify_all();
  }

  bool stopped() const {
    const std::lock_guard lock(mutex_);
    return stopped_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable room_;
  std::vector<bool> finished_;
  std::uint64_t next_ = 0;
  bool stopped_ = false;
};

}  // namespace loam
