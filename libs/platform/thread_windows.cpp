
#include <windows.h>
// windows.h comes before every other Windows header.

#include "platform/native.h"
#include "platform/thread.h"
#include "platform/wide.h"

namespace loam::platform {

// The system's own wait on an address compares and sleeps as one step; std::atomic<std::uint64_t> is
// lock-free, so its bytes are the value itself.
void wait_while_equal(const std::atomic<std::uint64_t>& value, std::uint64_t old) {
  static_assert(std::atomic<std::uint64_t>::is_always_lock_free && sizeof(value) == sizeof(old));
  WaitOnAddress(const_cast<std::atomic<std::uint64_t>*>(&value), &old, sizeof(old), INFINITE);
}

void wake_waiters(std::atomic<std::uint64_t>& value) { WakeByAddressAll(&value); }

}  // namespace loam::platform

namespace loam::platform::native {
namespace {

using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);

}  // namespace

// SetThreadDescription exists from Windows 10 1607 on; older systems keep their threads unnamed.
void set_thread_name(const std::string& name) {
  static const auto set_description = reinterpret_cast<SetThreadDescriptionFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (set_description == nullptr) return;
  set_description(GetCurrentThread(), wide(name).c_str());
}

}  // namespace loam::platform::native
