#include <windows.h>
// windows.h comes before every other Windows header.

#include "platform/testing/lock_holder.h"

namespace loam::testing {

LockHolder::LockHolder(const std::filesystem::path& path, Kind) {
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  holder_ = reinterpret_cast<std::intptr_t>(file);
  OVERLAPPED at{};
  held_ = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &at) != 0;
}

LockHolder::~LockHolder() {
  // Closing the handle lets its lock go.
  if (holder_ != -1) CloseHandle(reinterpret_cast<HANDLE>(holder_));
}

}  // namespace loam::testing
