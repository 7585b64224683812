#include "platform/stdio_file.h"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>

// The read fault and the read hook for tests, the same on both systems; the stream calls themselves are in fs_posix.cpp
// and fs_windows.cpp.

namespace loam::platform {
namespace {

struct ReadFaults {
  std::atomic<int> alive{0};
  std::mutex mutex;
  std::map<std::filesystem::path, int> codes;
};

ReadFaults& read_faults() {
  static ReadFaults faults;
  return faults;
}

struct ReadHooks {
  std::atomic<int> alive{0};
  std::mutex mutex;
  std::map<std::filesystem::path, std::shared_ptr<const std::function<void()>>> calls;
};

ReadHooks& read_hooks() {
  static ReadHooks hooks;
  return hooks;
}

}  // namespace

ReadFault::ReadFault(std::filesystem::path path, int code) : path_(std::move(path)) {
  ReadFaults& faults = read_faults();
  const std::scoped_lock lock(faults.mutex);
  faults.codes[path_] = code;
  faults.alive.fetch_add(1, std::memory_order_relaxed);
}

ReadFault::~ReadFault() {
  ReadFaults& faults = read_faults();
  const std::scoped_lock lock(faults.mutex);
  faults.codes.erase(path_);
  faults.alive.fetch_sub(1, std::memory_order_relaxed);
}

int read_fault_of(const std::filesystem::path& path) {
  ReadFaults& faults = read_faults();
  if (faults.alive.load(std::memory_order_relaxed) == 0) return 0;
  const std::scoped_lock lock(faults.mutex);
  const auto found = faults.codes.find(path);
  return found == faults.codes.end() ? 0 : found->second;
}

ReadHook::ReadHook(std::filesystem::path path, std::function<void()> before_read) : path_(std::move(path)) {
  ReadHooks& hooks = read_hooks();
  const std::scoped_lock lock(hooks.mutex);
  hooks.calls[path_] = std::make_shared<const std::function<void()>>(std::move(before_read));
  hooks.alive.fetch_add(1, std::memory_order_relaxed);
}

ReadHook::~ReadHook() {
  ReadHooks& hooks = read_hooks();
  const std::scoped_lock lock(hooks.mutex);
  hooks.calls.erase(path_);
  hooks.alive.fetch_sub(1, std::memory_order_relaxed);
}

std::shared_ptr<const std::function<void()>> read_hook_of(const std::filesystem::path& path) {
  ReadHooks& hooks = read_hooks();
  if (hooks.alive.load(std::memory_order_relaxed) == 0) return nullptr;
  const std::scoped_lock lock(hooks.mutex);
  const auto found = hooks.calls.find(path);
  return found == hooks.calls.end() ? nullptr : found->second;
}

}  // namespace loam::platform
