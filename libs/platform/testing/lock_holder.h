#pragma once

#include <cstdint>
#include <filesystem>

namespace loam::testing {

// Another holder of a file's lock for as long as this lives. On POSIX a child process takes the lock,
// reports through a pipe whether it got it and keeps it until the other pipe closes. On Windows a
// LockFileEx lock belongs to a file handle, so a second handle of this process is seen exactly as one
// of another process is; every kind is that lock there.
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
  std::intptr_t holder_ = -1;   // the child's process id, or the file handle
  std::intptr_t release_ = -1;  // the pipe whose closing lets the child go
  bool held_ = false;
};

}  // namespace loam::testing
