#include <dlfcn.h>

#include "platform/native.h"
// SDL_syswm.h brings the window system's headers and their macros (None, Bool): it comes last.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xproto.h>

namespace loam::platform::native {
namespace {

using XErrorHandlerFn = int (*)(Display*, XErrorEvent*);
using XSetErrorHandlerFn = XErrorHandlerFn (*)(XErrorHandlerFn);

XErrorHandlerFn g_previous_x_error_handler = nullptr;

// SDL wakes an event loop waiting on X by sending an event to the loop's newest window, over a
// connection of its own. A wake-up sent just as that window closes can reach the server after the
// window is gone, and Xlib's own handler ends the process for the error that comes back, at whatever
// SDL call next reads that connection, often at the very end of a clean quit. An event sent to a window
// that no longer exists has nobody left to reach; every other error goes on as before.
int on_x_error(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return g_previous_x_error_handler != nullptr ? g_previous_x_error_handler(display, error) : 0;
}

}  // namespace

Result<NativeWindow> sdl_native_window(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE)
    return std::unexpected(Error::msg(SDL_GetError()).context("cannot reach the window's system handle"));
  if (info.subsystem == SDL_SYSWM_X11)
    return NativeWindow{NativeWindow::System::X11, static_cast<std::uintptr_t>(info.info.x11.window)};
  return NativeWindow{};
}

void prepare_window_system() {
  // Installed before SDL starts: SDL puts its own handler over this one, and when its video system
  // stops it puts back the one it found, just before it closes the connection a last wake-up's late
  // error comes back on. The X library is the one SDL runs on (a library is loaded once per process);
  // where there is none, SDL cannot use X either.
  static const bool installed = [] {
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (xlib == nullptr) return false;
    auto set_handler = reinterpret_cast<XSetErrorHandlerFn>(dlsym(xlib, "XSetErrorHandler"));
    if (set_handler == nullptr) return false;
    g_previous_x_error_handler = set_handler(on_x_error);
    return true;
  }();
  (void)installed;
}

}  // namespace loam::platform::native
