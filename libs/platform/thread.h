#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <thread>

namespace loam::platform {

// Linux keeps at most 15 bytes of a thread name; longer names are cut for the OS only.
inline constexpr std::size_t kOsThreadNameLimit = 15;

// Counts a worker as running for as long as it lives; `spawn_named` holds one for every thread it
// starts, until the body and everything it captured are gone. Threads started otherwise take one
// into their body.
class WorkerToken {
 public:
  WorkerToken();
  WorkerToken(WorkerToken&& other) noexcept;
  WorkerToken& operator=(WorkerToken&&) = delete;
  WorkerToken(const WorkerToken&) = delete;
  ~WorkerToken();

 private:
  bool held_ = false;
};

// Starts a worker thread under `name`; the full name stays readable through `current_thread_name`.
std::jthread spawn_named(std::string name, std::function<void(std::stop_token)> body);

// Workers whose token is still held, detached ones included.
std::size_t running_worker_threads();
// Waits until no worker runs, at most `limit`; false when some still do. The program waits here
// before it lets go of what workers may use (the window system, the Vulkan loader, static objects).
bool wait_for_worker_threads(std::chrono::milliseconds limit);

// Sleeps while `value` holds `old`, until `wake_waiters` is called on it; it may also return early, so
// the caller looks again. Used in place of std::atomic::wait, which on Windows (the MinGW runtime of
// g++ 12) compares the value outside the lock that its notify never takes: a notify between the
// comparison and the sleep is lost, and the waiter sleeps for ever.
void wait_while_equal(const std::atomic<std::uint64_t>& value, std::uint64_t old);
// Wakes every thread in `wait_while_equal` on `value`; the caller has changed it first.
void wake_waiters(std::atomic<std::uint64_t>& value);

// The name given to `spawn_named` for this thread, or "main" for a thread not started by it.
const std::string& current_thread_name();

}  // namespace loam::platform
