#include <pthread.h>

#include "platform/native.h"
#include "platform/thread.h"

namespace loam::platform::native {

void set_thread_name(const std::string& name) {
  const std::string os_name = name.substr(0, kOsThreadNameLimit);
  pthread_setname_np(pthread_self(), os_name.c_str());
}

}  // namespace loam::platform::native
