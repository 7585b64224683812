#include "platform/stdio_file.h"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>

// The read fault and the read hook for tests, the same on both systems; the stream calls themselves are
// in fs_posix.cpp and fs_windows.cpp.

namespace loam::platform {
namespace {

// What the files opened from a path are to meet, while a test's guard for it lives.
template <typename Value>
class ByPath {
 public:
  void put(const std::filesystem::path& path, Value value) {
    const std::scoped_lock lock(mutex_);
    values_[path] = std::move(value);
    alive_.fetch_add(1, std::memory_order_relaxed);
  }
  void erase(const std::filesystem::path& path) {
    const std::scoped_lock lock(mutex_);
    values_.erase(path);
    alive_.fetch_sub(1, std::memory_order_relaxed);
  }
  // With none alive, one atomic load.
  Value of(const std::filesystem::path& path) {
    if (alive_.load(std::memory_order_relaxed) == 0) return Value{};
    const std::scoped_lock lock(mutex_);
    const auto found = values_.find(path);
    return found == values_.end() ? Value{} : found->second;
  }

 private:
  std::atomic<int> alive_{0};
  std::mutex mutex_;
  std::map<std::filesystem::path, Value> values_;
};

using BeforeRead = std::shared_ptr<const std::function<void()>>;

ByPath<int>& read_faults() {
  static ByPath<int> faults;
  return faults;
}

ByPath<BeforeRead>& read_hooks() {
  static ByPath<BeforeRead> hooks;
  return hooks;
}

}  // namespace

ReadFault::ReadFault(std::filesystem::path path, int code) : path_(std::move(path)) { read_faults().put(path_, code); }

ReadFault::~ReadFault() { read_faults().erase(path_); }

int read_fault_of(const std::filesystem::path& path) { return read_faults().of(path); }

ReadHook::ReadHook(std::filesystem::path path, std::function<void()> before_read) : path_(std::move(path)) {
  read_hooks().put(path_, std::make_shared<const std::function<void()>>(std::move(before_read)));
}

ReadHook::~ReadHook() { read_hooks().erase(path_); }

BeforeRead read_hook_of(const std::filesystem::path& path) { return read_hooks().of(path); }

}  // namespace loam::platform
