#include "platform/native.h"
// SDL_syswm.h brings the window system's headers and their macros (None, Bool): it comes last.
#include <SDL.h>
#include <SDL_syswm.h>

namespace loam::platform::native {

Result<NativeWindow> sdl_native_window(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE)
    return std::unexpected(Error::msg(SDL_GetError()).context("cannot reach the window's system handle"));
  if (info.subsystem == SDL_SYSWM_X11)
    return NativeWindow{NativeWindow::System::X11, static_cast<std::uintptr_t>(info.info.x11.window)};
  return NativeWindow{};
}

}  // namespace loam::platform::native
