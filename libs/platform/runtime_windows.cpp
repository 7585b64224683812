// What the C and C++ runtimes of this toolchain need set before any of the program's own code runs.
// The platform's build makes every program that links it take this file.
#include <windows.h>
// windows.h comes before every other Windows header.

#include <fcntl.h>
#include <io.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <new>

// Thread-local objects live in storage the compiler's runtime allocates per thread and frees from a
// threads-library exit handler when the thread's function returns. The toolchain's own registry of
// their destructors runs them later, as the thread ends in the system, so each thread's objects were
// destroyed in memory already freed: their buffers were freed twice and the heap corrupted. This
// registry runs them from a threads-library exit handler created before any other, so that it runs
// first, while the storage is still the thread's.
namespace {

struct ThreadExit {
  void (*destructor)(void*);
  void* object;
  ThreadExit* next;
};

pthread_key_t g_thread_exits;

// Newest first, as destructors run in the reverse order of construction.
void run_thread_exits(void* head) {
  for (auto* exit = static_cast<ThreadExit*>(head); exit != nullptr;) {
    exit->destructor(exit->object);
    ThreadExit* done = exit;
    exit = exit->next;
    delete done;
  }
}

}  // namespace

extern "C" int __cxa_thread_atexit(void (*destructor)(void*), void* object, void* /*dso_handle*/) {
  auto* exit =
      new (std::nothrow) ThreadExit{destructor, object, static_cast<ThreadExit*>(pthread_getspecific(g_thread_exits))};
  if (exit == nullptr) return -1;
  pthread_setspecific(g_thread_exits, exit);
  return 0;
}

extern "C" __attribute__((constructor(101))) void loam_windows_runtime_start() {
  pthread_key_create(&g_thread_exits, run_thread_exits);
  // The main thread's objects go when the program exits.
  std::atexit([] {
    void* head = pthread_getspecific(g_thread_exits);
    pthread_setspecific(g_thread_exits, nullptr);
    run_thread_exits(head);
  });
  // Standard output and error carry UTF-8 text with LF line ends, as on every other system: the C
  // runtime's text mode would add a CR before each LF of some lines and not of others.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}
