#pragma once

#include <cstdint>

#include "core/error.h"

namespace loam::platform {

// A window as the window system knows it.
struct NativeWindow {
  enum class System : std::uint8_t { Windows, X11, Other };
  System system = System::Other;
  std::uintptr_t handle = 0;  // an HWND on Windows, an X window id on X11
};

// Back ends whose windows belong to the system's window manager implement this beside `WindowBackend`.
class NativeWindowBackend {
 public:
  virtual ~NativeWindowBackend() = default;
  virtual Result<NativeWindow> native_window() const = 0;
};

}  // namespace loam::platform
