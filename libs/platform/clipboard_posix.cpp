#include "platform/clipboard.h"
#include "platform/native.h"

namespace loam::platform::native {

// SDL's clipboard serves every window of the display.
Result<std::string> read_system_clipboard(const WindowHandle&) {
  return clipboard::limit_text(LOAM_TRY(platform::clipboard_text()));
}

Result<void> write_system_clipboard(const WindowHandle&, std::string_view text) {
  return platform::set_clipboard_text(std::string(text));
}

}  // namespace loam::platform::native
