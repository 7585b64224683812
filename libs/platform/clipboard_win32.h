#pragma once

// The Windows clipboard as Windows reaches it: one window opens it, the text is a block of movable
// global memory in CF_UNICODETEXT. The calls are an interface so that tests reach the failures the
// system cannot be made to produce.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/error.h"
#include "platform/native_window.h"
#include "platform/window.h"

namespace loam::clipboard {

class Win32Calls {
 public:
  virtual ~Win32Calls() = default;
  virtual bool open_clipboard(std::uintptr_t window) = 0;
  virtual void close_clipboard() = 0;
  virtual bool empty_clipboard() = 0;
  // The CF_UNICODETEXT block, null when there is none.
  virtual void* get_text_data() = 0;
  // Hands the block over as CF_UNICODETEXT; false when the system refused it.
  virtual bool set_text_data(void* memory) = 0;
  virtual void* alloc_movable(std::size_t bytes) = 0;
  virtual void* lock(void* memory) = 0;
  virtual void unlock(void* memory) = 0;
  virtual std::size_t size(void* memory) = 0;
  virtual void free(void* memory) = 0;
};

// The system's own calls.
Win32Calls& system_calls();

// Opens the clipboard for the window; on success the caller closes it.
Result<void> open(Win32Calls& calls, const platform::WindowHandle* window);
Result<std::string> read_text_with(Win32Calls& calls, const platform::WindowHandle* window);
Result<void> write_text_with(Win32Calls& calls, const platform::WindowHandle* window, std::string_view text);

}  // namespace loam::clipboard
