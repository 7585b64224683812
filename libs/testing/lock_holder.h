#pragma once

#include <sys/types.h>

#include <filesystem>

namespace loam::testing {

// Another process holding a file with one kind of lock for as long as this lives: the child takes
// the lock, reports through a pipe whether it got it and keeps it until the other pipe closes.
class LockHolder {
 public:
  // An open-file-description lock, a BSD `flock`, a classic process-owned `fcntl` lock.
  enum class Kind { Description, Bsd, Process };
  LockHolder(const std::filesystem::path& path, Kind kind);
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  ~LockHolder();
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool held_ = false;
};

}  // namespace loam::testing
