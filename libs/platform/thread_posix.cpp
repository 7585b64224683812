#include <pthread.h>
#include <time.h>

#include "platform/native.h"
#include "platform/thread.h"

namespace loam::platform {

void wait_while_equal(const std::atomic<std::uint64_t>& value, std::uint64_t old) { value.wait(old); }

void wake_waiters(std::atomic<std::uint64_t>& value) { value.notify_all(); }

std::chrono::nanoseconds current_thread_cpu_time() {
  timespec now{};
  // The calling thread's own clock always exists; a failure leaves zero, which only a difference reads.
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

std::chrono::nanoseconds process_cpu_time() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace loam::platform

namespace loam::platform::native {

void set_thread_name(const std::string& name) {
  const std::string os_name = name.substr(0, kOsThreadNameLimit);
  pthread_setname_np(pthread_self(), os_name.c_str());
}

}  // namespace loam::platform::native
