#include <windows.h>
// windows.h comes before every other Windows header.
#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <stop_token>
#include <thread>

#include "platform/file_chooser.h"

namespace loam::platform {
namespace {

constexpr char kTitle[] = "Loam chooser stop test";
constexpr wchar_t kWideTitle[] = L"Loam chooser stop test";

// The moment of the chooser's life at which the stop is asked.
enum class StopAt {
  BeforeTheCall,
  // From the chooser's own thread, in a hook of the test's, while the dialog's window is being made:
  // there is no window to cancel yet, and no folder change has named one.
  WindowMade,
  // From the test's thread, once the dialog's window can be found.
  WindowFound,
};

std::stop_source* g_stop = nullptr;
StopAt g_at = StopAt::BeforeTheCall;

bool is_dialog(HWND window) {
  wchar_t name[16] = {};
  return GetClassNameW(window, name, 16) > 0 && std::wstring_view(name) == L"#32770";
}

LRESULT CALLBACK stop_on_window(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_CREATEWND && g_at == StopAt::WindowMade && is_dialog(reinterpret_cast<HWND>(wparam)))
    g_stop->request_stop();
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

// A stop ends the system's folder chooser as a cancel whenever it comes, and its thread ends: the
// program's end joins that thread.
TEST(FileChooserWindows, AStopAtAnyMomentOfTheChoosersLifeEndsItAsACancel) {
  for (const StopAt at : {StopAt::BeforeTheCall, StopAt::WindowMade, StopAt::WindowFound}) {
    SCOPED_TRACE(static_cast<int>(at));
    std::stop_source stop;
    g_stop = &stop;
    g_at = at;
    if (at == StopAt::BeforeTheCall) stop.request_stop();
    std::optional<Result<std::optional<std::filesystem::path>>> answer;
    // The chooser's thread waits for the test's hook on it (a promise: std::latch can miss its wake-up
    // with this threads library).
    std::promise<DWORD> started;
    std::promise<void> hooked;
    std::thread chooser([&, hooked_done = hooked.get_future()] {
      started.set_value(GetCurrentThreadId());
      hooked_done.wait();
      answer = choose_folder(kTitle, stop.get_token());
    });
    HHOOK hook = SetWindowsHookExW(WH_CBT, stop_on_window, nullptr, started.get_future().get());
    hooked.set_value();
    if (hook == nullptr) {
      stop.request_stop();
      chooser.join();
      FAIL() << "no window hook on the chooser's thread (error " << GetLastError() << ")";
    }
    if (at == StopAt::WindowFound) {
      // Bounded by the test's own time-out: a chooser that never shows fails there.
      while (FindWindowW(L"#32770", kWideTitle) == nullptr) Sleep(20);
      stop.request_stop();
    }
    chooser.join();
    UnhookWindowsHookEx(hook);
    ASSERT_TRUE(stop.stop_requested());
    ASSERT_TRUE(answer.has_value());
    ASSERT_TRUE(answer->has_value()) << answer->error().to_string();
    EXPECT_EQ(**answer, std::nullopt);
    EXPECT_EQ(FindWindowW(L"#32770", kWideTitle), nullptr);
  }
  g_stop = nullptr;
}

}  // namespace
}  // namespace loam::platform
