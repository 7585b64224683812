#include "platform/stdio_file.h"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>

// The read fault for tests, the same on both systems; the stream calls themselves are in fs_posix.cpp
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

}  // namespace loam::platform
