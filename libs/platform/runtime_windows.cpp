// What the C and C++ runtimes of this toolchain need set before any of the program's own code runs.
// The platform's build makes every program that links it take this file.
#include <windows.h>
// windows.h comes before every other Windows header.

#include <fcntl.h>
#include <io.h>

#include <cstdio>

// The C++ runtime keeps thread-local objects in storage it allocates per thread and frees through a
// thread-exit handler; their destructors run from another such handler. The handlers run in the
// order they were registered, and the storage's registers on the first thread-local use, ahead of
// the destructors', so a thread's objects were destroyed in memory already freed (a second free of
// their buffers, corrupting the heap). Registering the destructors' handler first puts them ahead.
extern "C" int __cxa_thread_atexit(void (*destructor)(void*), void* object, void* dso_handle);

namespace {

void nothing(void*) {}

}  // namespace

extern "C" __attribute__((constructor(101))) void loam_windows_runtime_start() {
  __cxa_thread_atexit(nothing, nullptr, nullptr);
  // Standard output and error carry UTF-8 text with LF line ends, as on every other system: the C
  // runtime's text mode would add a CR before each LF of some lines and not of others.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}
