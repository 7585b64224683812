#include <windows.h>
// windows.h comes before every other Windows header.

#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/native.h"

namespace loam::platform::native {

Result<NativeWindow> sdl_native_window(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE)
    return std::unexpected(Error::msg(SDL_GetError()).context("cannot reach the window's system handle"));
  if (info.subsystem == SDL_SYSWM_WINDOWS)
    return NativeWindow{NativeWindow::System::Windows, reinterpret_cast<std::uintptr_t>(info.info.win.window)};
  return NativeWindow{};
}

// Windows reports a message sent to a closed window as a failed call to whoever sent it: nothing to ready.
void prepare_window_system() {}

}  // namespace loam::platform::native
