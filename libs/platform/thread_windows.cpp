
#include <windows.h>
// windows.h comes before every other Windows header.

#include "platform/native.h"
#include "platform/wide.h"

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

// The C++ runtime of this toolchain keeps thread-local objects in storage it allocates per thread and
// frees through a thread-exit handler; their destructors run from another such handler. The handlers
// run in the order they were registered, and the storage's registers on the first thread-local use,
// ahead of the destructors', so a thread's objects were destroyed in memory already freed (a second
// free of their buffers, corrupting the heap). Registering the destructors' handler first, before any
// constructor of the program runs, puts them ahead.
extern "C" int __cxa_thread_atexit(void (*destructor)(void*), void* object, void* dso_handle);

namespace {

void nothing(void*) {}

}  // namespace

extern "C" __attribute__((constructor(101))) void loam_order_thread_exit_handlers() {
  __cxa_thread_atexit(nothing, nullptr, nullptr);
}
