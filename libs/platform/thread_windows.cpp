
#include <windows.h>
// windows.h comes before every other Windows header.

#include <cstdint>
#include <semaphore>
#include <type_traits>

#include "platform/native.h"
#include "platform/thread.h"
#include "platform/wide.h"

// std::stop_callback's destructor waits on a std::binary_semaphore: built on libstdc++'s own atomic
// wait, which loses wakes on Windows, a worker woken by its stop request could hang there for ever.
// The build makes std's semaphores the threads library's (CMakeLists.txt).
#if !_GLIBCXX_USE_POSIX_SEMAPHORE
#error "std::binary_semaphore must be the threads library's semaphore on Windows"
#endif
static_assert(std::is_same_v<std::__semaphore_impl, std::__platform_semaphore>);

namespace loam::platform {

// The system's own wait on an address compares and sleeps as one step; std::atomic<std::uint64_t> is
// lock-free, so its bytes are the value itself.
void wait_while_equal(const std::atomic<std::uint64_t>& value, std::uint64_t old) {
  static_assert(std::atomic<std::uint64_t>::is_always_lock_free && sizeof(value) == sizeof(old));
  WaitOnAddress(const_cast<std::atomic<std::uint64_t>*>(&value), &old, sizeof(old), INFINITE);
}

void wake_waiters(std::atomic<std::uint64_t>& value) { WakeByAddressAll(&value); }

std::chrono::nanoseconds current_thread_cpu_time() {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return {};
  const auto ticks = [](const FILETIME& t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  // FILETIME counts 100 ns steps.
  return std::chrono::nanoseconds((ticks(kernel) + ticks(user)) * 100);
}

std::chrono::nanoseconds process_cpu_time() {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return {};
  const auto ticks = [](const FILETIME& t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return std::chrono::nanoseconds((ticks(kernel) + ticks(user)) * 100);
}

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
