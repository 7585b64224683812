#include "platform/thread.h"

#include <SDL_thread.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/native.h"

namespace loam::platform {
namespace {

thread_local std::string t_thread_name = "main";

// Threads started here that have not finished their body yet. Leaked on purpose: a worker may still
// end after the program's static objects are gone.
struct Running {
  std::mutex mutex;
  std::condition_variable finished;
  std::multiset<std::string> names;
};

Running& running() {
  static Running* const instance = new Running;
  return *instance;
}

// The threads the program itself holds until its end. `ended` is set once the body is gone; a thread
// left by its holder without one is joined only at the end.
struct ProgramWorker {
  std::jthread thread;
  std::shared_ptr<const std::atomic<bool>> ended;
};

struct ProgramWorkers {
  std::mutex mutex;
  std::vector<ProgramWorker> workers;
};

void join_at_exit();

// Leaked on purpose, as `running`: a worker that does not end at exit is left to the system.
ProgramWorkers& program_workers() {
  static ProgramWorkers* const instance = [] {
    auto* workers = new ProgramWorkers;
    std::atexit(join_at_exit);
    return workers;
  }();
  return *instance;
}

// The workers that have ended, out of the list, to be joined without the lock.
std::vector<ProgramWorker> take_ended(ProgramWorkers& all) {
  std::vector<ProgramWorker> ended;
  std::vector<ProgramWorker> running;
  for (ProgramWorker& worker : all.workers) {
    const bool done = worker.ended && worker.ended->load(std::memory_order_acquire);
    (done ? ended : running).push_back(std::move(worker));
  }
  all.workers = std::move(running);
  return ended;
}

// How long a process that ends without `join_program_workers` (a test, a tool) gives its workers.
constexpr std::chrono::milliseconds kExitWait{2'000};

// A process that ends without `join_program_workers` still asks its workers to stop and joins those
// that end: a thread still on its way out as the process ends makes Wine's server end the whole
// process with SIGKILL, a passed test with it. One that does not end in time is left to the system.
void join_at_exit() {
  ProgramWorkers& all = program_workers();
  {
    std::lock_guard lock(all.mutex);
    if (all.workers.empty()) return;
    for (ProgramWorker& worker : all.workers) worker.thread.request_stop();
  }
  const bool none_running = wait_for_worker_threads(kExitWait);
  std::vector<ProgramWorker> ended;
  {
    std::lock_guard lock(all.mutex);
    // With no worker running, every thread held has left its body, a thread given without an end flag too.
    ended = none_running ? std::exchange(all.workers, {}) : take_ended(all);
  }
  for (ProgramWorker& worker : ended) worker.thread.join();
}

void hold(ProgramWorker worker) {
  ProgramWorkers& all = program_workers();
  std::vector<ProgramWorker> ended;
  {
    std::lock_guard lock(all.mutex);
    ended = take_ended(all);
    all.workers.push_back(std::move(worker));
  }
  // The ended threads are joined here, outside the lock, each past the end of its body already.
}

}  // namespace

WorkerToken::WorkerToken(std::string name) : held_(true), name_(std::move(name)) {
  Running& r = running();
  std::lock_guard lock(r.mutex);
  r.names.insert(name_);
}

WorkerToken::WorkerToken(WorkerToken&& other) noexcept
    : held_(std::exchange(other.held_, false)), name_(std::move(other.name_)) {}

WorkerToken::~WorkerToken() {
  if (!held_) return;
  Running& r = running();
  {
    std::lock_guard lock(r.mutex);
    r.names.erase(r.names.find(name_));
  }
  r.finished.notify_all();
}

std::jthread spawn_named(std::string name, std::function<void(std::stop_token)> body) {
  WorkerToken token(name);
  return std::jthread(
      [name = std::move(name), body = std::move(body), token = std::move(token)](std::stop_token stop) mutable {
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

void detail::start_program_worker(std::string name, std::function<void(std::stop_token)> body) {
  auto ended = std::make_shared<std::atomic<bool>>(false);
  std::jthread thread = spawn_named(std::move(name), [body = std::move(body), ended](std::stop_token stop) mutable {
    body(std::move(stop));
    body = nullptr;
    ended->store(true, std::memory_order_release);
  });
  hold(ProgramWorker{std::move(thread), std::move(ended)});
}

void leave_to_program_end(std::jthread thread, std::shared_ptr<const std::atomic<bool>> ended) {
  if (thread.joinable()) hold(ProgramWorker{std::move(thread), std::move(ended)});
}

std::size_t program_workers_held() {
  ProgramWorkers& all = program_workers();
  std::lock_guard lock(all.mutex);
  return all.workers.size();
}

bool join_program_workers(std::chrono::milliseconds limit) {
  ProgramWorkers& all = program_workers();
  const auto give_up = std::chrono::steady_clock::now() + limit;
  {
    std::lock_guard lock(all.mutex);
    for (ProgramWorker& worker : all.workers) worker.thread.request_stop();
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
  if (!wait_for_worker_threads(std::max(left, std::chrono::milliseconds(0)))) return false;
  // Every body has ended: each join only waits for its thread's last steps in the system.
  std::vector<ProgramWorker> workers;
  {
    std::lock_guard lock(all.mutex);
    workers = std::exchange(all.workers, {});
  }
  for (ProgramWorker& worker : workers) worker.thread.join();
  return true;
}

const std::string& current_thread_name() { return t_thread_name; }

std::size_t running_worker_threads() {
  Running& r = running();
  std::lock_guard lock(r.mutex);
  return r.names.size();
}

std::vector<std::string> running_worker_names() {
  Running& r = running();
  std::lock_guard lock(r.mutex);
  return {r.names.begin(), r.names.end()};
}

bool wait_for_worker_threads(std::chrono::milliseconds limit) {
  Running& r = running();
  std::unique_lock lock(r.mutex);
  return r.finished.wait_for(lock, limit, [&] { return r.names.empty(); });
}

}  // namespace loam::platform
