#include "platform/thread.h"

#include <SDL_thread.h>

#include <condition_variable>
#include <mutex>
#include <utility>

#include "platform/native.h"

namespace loam::platform {
namespace {

thread_local std::string t_thread_name = "main";

// Threads started here that have not finished their body yet. Leaked on purpose: a worker may still
// end after the program's static objects are gone.
struct Running {
  std::mutex mutex;
  std::condition_variable finished;
  std::size_t count = 0;
};

Running& running() {
  static Running* const instance = new Running;
  return *instance;
}

}  // namespace

WorkerToken::WorkerToken() : held_(true) {
  Running& r = running();
  std::lock_guard lock(r.mutex);
  ++r.count;
}

WorkerToken::WorkerToken(WorkerToken&& other) noexcept : held_(std::exchange(other.held_, false)) {}

WorkerToken::~WorkerToken() {
  if (!held_) return;
  Running& r = running();
  {
    std::lock_guard lock(r.mutex);
    --r.count;
  }
  r.finished.notify_all();
}

std::jthread spawn_named(std::string name, std::function<void(std::stop_token)> body) {
  return std::jthread(
      [name = std::move(name), body = std::move(body), token = WorkerToken()](std::stop_token stop) mutable {
        t_thread_name = name;
        native::set_thread_name(name);
        body(std::move(stop));
        // What the body captured goes before the thread counts as finished.
        body = nullptr;
        // An SDL call that failed on this thread (the Vulkan loader refused where no driver is
        // installed) left its error text in SDL's storage for the thread, which SDL frees only for
        // threads of its own.
        SDL_TLSCleanup();
        WorkerToken done = std::move(token);
      });
}

const std::string& current_thread_name() { return t_thread_name; }

std::size_t running_worker_threads() {
  Running& r = running();
  std::lock_guard lock(r.mutex);
  return r.count;
}

bool wait_for_worker_threads(std::chrono::milliseconds limit) {
  Running& r = running();
  std::unique_lock lock(r.mutex);
  return r.finished.wait_for(lock, limit, [&] { return r.count == 0; });
}

}  // namespace loam::platform
