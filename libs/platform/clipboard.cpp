/*
 * Routes clipboard reads and writes to the window's backend when that implements ClipboardBackend,
 * and to the system clipboard otherwise. Text read from such a backend goes through limit_text.
 * Written text is made valid UTF-8 first but is not shortened here.
 */
#include "platform/clipboard.h"

#include <cstdint>

#include "platform/native.h"
#include "platform/os_text.h"

namespace loam::clipboard {

std::string limit_text(std::string_view text) {
  const std::string valid = os_text::lossy_utf8(text.substr(0, text.find('\0')));
  std::string out;
  std::size_t units = 0;
  std::size_t at = 0;
  while (at < valid.size() && units < kMaxTextUnits) {
    const auto lead = static_cast<std::uint8_t>(valid[at]);
    // The lead byte alone gives the length, because lossy_utf8 has already replaced the invalid
    // sequences.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // With 1,048,575 units taken, a four-byte character would need two more, so a single U+FFFD
    // fills the last unit.
    if (length == 4 && units + 2 > kMaxTextUnits) {
      // Only the high half of the pair fits: an unpaired surrogate.
      out += "\xEF\xBF\xBD";
      break;
    }
    out.append(valid, at, length);
    units += length == 4 ? 2 : 1;
    at += length;
  }
  return out;
}

Result<std::string> read_text(const platform::WindowHandle* window) {
  if (window == nullptr) return fail("clipboard window unavailable");
  if (auto* own = dynamic_cast<platform::ClipboardBackend*>(&(*window)->backend()))
    return limit_text(LOAM_TRY(own->clipboard_text()));
  return platform::native::read_system_clipboard(*window);
}

Result<void> write_text(const platform::WindowHandle* window, std::string_view text) {
  if (window == nullptr) return fail("clipboard window unavailable");
  if (auto* own = dynamic_cast<platform::ClipboardBackend*>(&(*window)->backend()))
    return own->set_clipboard_text(os_text::lossy_utf8(text));
  return platform::native::write_system_clipboard(*window, os_text::lossy_utf8(text));
}

}  // namespace loam::clipboard
