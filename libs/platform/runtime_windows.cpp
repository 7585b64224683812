// What the C and C++ runtimes of this toolchain need set before any of the program's own code runs.
// The platform's build makes every program that links it take this file.
#include <windows.h>
// windows.h comes before every other Windows header.

#include <fcntl.h>
#include <io.h>
#include <pthread.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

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

// A thread the threads library has detached may never run: under load, a thread started just after
// another detached one ended was seen to start and never reach its function, so whoever waited for
// it waited for ever. A joined thread never showed this. The build sends every detach here instead
// (the linker's --wrap), and one reaper thread, started by the system outside the threads library,
// joins each detached thread once it has ended.
namespace {

struct Reaper {
  std::mutex mutex;
  std::vector<pthread_t> added;
  HANDLE wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
};

// Leaked on purpose: detached threads may still end while static objects go.
Reaper& reaper() {
  static Reaper* const instance = new Reaper;
  return *instance;
}

DWORD WINAPI reap_detached_threads(void*) {
  Reaper& r = reaper();
  std::vector<pthread_t> running;
  std::vector<HANDLE> handles;
  for (;;) {
    {
      const std::lock_guard lock(r.mutex);
      running.insert(running.end(), r.added.begin(), r.added.end());
      r.added.clear();
    }
    // The wake event first; past the system's limit, later threads wait for a place.
    handles.assign(1, r.wake);
    for (std::size_t i = 0; i < running.size() && handles.size() < MAXIMUM_WAIT_OBJECTS; ++i)
      handles.push_back(pthread_gethandle(running[i]));
    const DWORD signalled = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, INFINITE);
    if (signalled > WAIT_OBJECT_0 && signalled < WAIT_OBJECT_0 + handles.size()) {
      const std::size_t ended = signalled - WAIT_OBJECT_0 - 1;
      pthread_join(running[ended], nullptr);
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(ended));
    }
  }
}

}  // namespace

extern "C" int __wrap_pthread_detach(pthread_t thread) {
  Reaper& r = reaper();
  static const bool started = [] {
    const HANDLE reaper_thread = CreateThread(nullptr, 0, reap_detached_threads, nullptr, 0, nullptr);
    if (reaper_thread == nullptr) return false;
    CloseHandle(reaper_thread);
    return true;
  }();
  // Without a reaper the thread stays joinable: its handle is kept, and it runs as any other.
  if (!started || r.wake == nullptr) return 0;
  {
    const std::lock_guard lock(r.mutex);
    r.added.push_back(thread);
  }
  SetEvent(r.wake);
  return 0;
}

// The program is a GUI program, so that started from the desktop it opens no console window beside its
// own. Started from a console, it writes there as a console program would: it joins the console of the
// process that started it, and each standard stream that the starter did not send to a file, a pipe or
// a device goes to that console. Without a console to join (the desktop) nothing changes.
namespace {

bool is_gui_program() {
  const auto* image = reinterpret_cast<const std::byte*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
  return nt->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_GUI;
}

// A handle the starter gave: a file, a pipe, a device such as NUL, or the console itself.
bool given_by_starter(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  const DWORD type = GetFileType(handle);
  return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE || type == FILE_TYPE_CHAR;
}

// The C runtime keeps its own handle of each stream, taken when it started: without one that works it
// is opened on the console, and the system's handle, which the platform's writers use, follows it.
void stream_to_console(DWORD which, std::FILE* stream, const wchar_t* device, const wchar_t* mode) {
  const bool system_given = given_by_starter(GetStdHandle(which));
  const int fd = _fileno(stream);
  const bool runtime_given = fd >= 0 && given_by_starter(reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
  if (system_given && runtime_given) return;
  if (!runtime_given && _wfreopen(device, mode, stream) == nullptr) return;
  if (!system_given) SetStdHandle(which, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))));
}

void join_starting_console() {
  if (!is_gui_program() || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
  stream_to_console(STD_INPUT_HANDLE, stdin, L"CONIN$", L"r");
  stream_to_console(STD_OUTPUT_HANDLE, stdout, L"CONOUT$", L"w");
  stream_to_console(STD_ERROR_HANDLE, stderr, L"CONOUT$", L"w");
}

}  // namespace

extern "C" __attribute__((constructor(101))) void loam_windows_runtime_start() {
  join_starting_console();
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
