#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace loam::platform {

// Linux keeps at most 15 bytes of a thread name; longer names are cut for the OS only.
inline constexpr std::size_t kOsThreadNameLimit = 15;

// Counts a worker as running for as long as it lives; `spawn_named` holds one for every thread it
// starts, until the body and everything it captured are gone. Threads started otherwise take one
// into their body. `name` is what `running_worker_names` tells of it.
class WorkerToken {
 public:
  explicit WorkerToken(std::string name = "unnamed");
  WorkerToken(WorkerToken&& other) noexcept;
  WorkerToken& operator=(WorkerToken&&) = delete;
  WorkerToken(const WorkerToken&) = delete;
  ~WorkerToken();

 private:
  bool held_ = false;
  std::string name_;
};

// Starts a worker thread under `name`; the full name stays readable through `current_thread_name`.
std::jthread spawn_named(std::string name, std::function<void(std::stop_token)> body);

namespace detail {
void start_program_worker(std::string name, std::function<void(std::stop_token)> body);
}  // namespace detail

// Starts a worker that no object of the program holds (a scan, a load, a chooser): it belongs to the
// program, whose end asks it to stop and joins it (`join_program_workers`). Workers that have ended are
// joined as later ones start. `body` may be move-only and may take the stop token or nothing; what it
// captured is gone before the worker counts as ended. Throws std::system_error when the system refuses
// a thread, as `spawn_named` does.
template <typename F>
void spawn_program_worker(std::string name, F body) {
  // The thread's function must be copyable; the body often owns channel ends, which are not.
  auto boxed = std::make_shared<F>(std::move(body));
  detail::start_program_worker(std::move(name), [boxed = std::move(boxed)](std::stop_token stop) {
    if constexpr (std::is_invocable_v<F&, std::stop_token>) {
      (*boxed)(std::move(stop));
    } else {
      (*boxed)();
    }
  });
}

// Gives a thread whose holder goes before it has ended to the program, whose end joins it; `ended`,
// when given, is set once the thread has nothing left to do but end, so that it can be joined sooner.
void leave_to_program_end(std::jthread thread, std::shared_ptr<const std::atomic<bool>> ended = nullptr);

// Workers whose token is still held.
std::size_t running_worker_threads();
// The names of those workers, sorted, a name once for each worker.
std::vector<std::string> running_worker_names();
// The threads the program holds that are not joined yet, ended or not.
std::size_t program_workers_held();
// Waits until no worker runs, at most `limit`; false when some still do.
bool wait_for_worker_threads(std::chrono::milliseconds limit);
// The program's end: asks every worker the program holds to stop, waits at most `limit` for every
// worker to end and joins them; false, with none joined, when some still run. The program waits here
// before it lets go of what workers may use (the window system, the Vulkan loader, static objects).
bool join_program_workers(std::chrono::milliseconds limit);

// Sleeps while `value` holds `old`, until `wake_waiters` is called on it; it may also return early, so
// the caller looks again. Used in place of std::atomic::wait, which on Windows (the MinGW runtime of
// g++ 12) compares the value outside the lock that its notify never takes: a notify between the
// comparison and the sleep is lost, and the waiter sleeps for ever.
void wait_while_equal(const std::atomic<std::uint64_t>& value, std::uint64_t old);
// Wakes every thread in `wait_while_equal` on `value`; the caller has changed it first.
void wake_waiters(std::atomic<std::uint64_t>& value);

// The name given to `spawn_named` for this thread, or "main" for a thread not started by it.
const std::string& current_thread_name();

// The processor time this thread has used so far, user and system together, in the system's own steps
// (a nanosecond on Linux, often a scheduler tick on Windows). Only differences between two readings on
// the same thread mean anything.
std::chrono::nanoseconds current_thread_cpu_time();
// The processor time every thread of the process has used so far, those that have ended among them,
// in the same steps. The C library's clock() is no such clock everywhere: on Windows it counts wall time.
std::chrono::nanoseconds process_cpu_time();

}  // namespace loam::platform
