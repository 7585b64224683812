
/*
 * Moves text between UTF-8 strings and the Windows clipboard, where it lies as UTF-16 in global
 * memory. read_system_clipboard and write_system_clipboard pass the system's calls to
 * read_text_with and write_text_with, which do the work through the Win32Calls interface. Both use
 * open to check the window and acquire the clipboard, and after a successful open they reach
 * close_clipboard whether or not the transfer worked.
 */
#include <windows.h>
// windows.h comes before every other Windows header.

#include <algorithm>
#include <cstring>

#include "platform/clipboard.h"
#include "platform/clipboard_win32.h"
#include "platform/native.h"
#include "platform/native_window.h"
#include "platform/os_text.h"
#include "platform/utf16.h"

namespace loam::clipboard {
namespace {

class SystemCalls final : public Win32Calls {
 public:
  bool open_clipboard(std::uintptr_t window) override { return OpenClipboard(reinterpret_cast<HWND>(window)) != 0; }
  void close_clipboard() override { CloseClipboard(); }
  bool empty_clipboard() override { return EmptyClipboard() != 0; }
  void* get_text_data() override { return GetClipboardData(CF_UNICODETEXT); }
  bool set_text_data(void* memory) override { return SetClipboardData(CF_UNICODETEXT, memory) != nullptr; }
  void* alloc_movable(std::size_t bytes) override { return GlobalAlloc(GMEM_MOVEABLE, bytes); }
  void* lock(void* memory) override { return GlobalLock(memory); }
  void unlock(void* memory) override { GlobalUnlock(memory); }
  std::size_t size(void* memory) override { return GlobalSize(memory); }
  void free(void* memory) override { GlobalFree(memory); }
};

}  // namespace

Win32Calls& system_calls() {
  static SystemCalls calls;
  return calls;
}

// The window checks all come before open_clipboard, so a failed result means the clipboard was not
// opened and the caller must not close it.
Result<void> open(Win32Calls& calls, const platform::WindowHandle* window) {
  if (window == nullptr) return fail("clipboard window unavailable");
  auto* native = dynamic_cast<const platform::NativeWindowBackend*>(&(*window)->backend());
  if (native == nullptr) return fail("unsupported clipboard window");
  const platform::NativeWindow handle = LOAM_TRY(native->native_window());
  if (handle.system != platform::NativeWindow::System::Windows) return fail("unsupported clipboard window");
  if (!calls.open_clipboard(handle.handle)) return fail("cannot open clipboard");
  return {};
}

Result<std::string> read_text_with(Win32Calls& calls, const platform::WindowHandle* window) {
  LOAM_TRY(open(calls, window));
  // Stays the empty text when there is no text block or the block is too small for one unit.
  Result<std::string> text = std::string();
  if (void* data = calls.get_text_data(); data != nullptr) {
    if (const std::size_t bytes = calls.size(data); bytes >= 2) {
      if (const void* locked = calls.lock(data); locked == nullptr) {
        text = fail("cannot read clipboard text");
      } else {
        // The size is in bytes and may be odd: 7 bytes give 3 whole units. The cap bounds the
        // copy, however large the block is.
        const std::size_t limit = std::min(bytes / 2, kMaxTextUnits);
        std::u16string units(limit, u'\0');
        std::memcpy(units.data(), locked, limit * 2);
        // Without a terminator find gives npos, and min then keeps every copied unit.
        units.resize(std::min(units.find(u'\0'), units.size()));
        text = os_text::utf8_from_utf16(units);
        calls.unlock(data);
      }
    }
  }
  // The block still belongs to the clipboard, so it is not freed, and its text has to be copied
  // out before this close.
  calls.close_clipboard();
  return text;
}

// The block is filled before the clipboard is opened, so a failed allocation or lock leaves the
// present clipboard content in place.
Result<void> write_text_with(Win32Calls& calls, const platform::WindowHandle* window, std::string_view text) {
  std::u16string units = os_text::utf16_from_utf8(text);
  // CF_UNICODETEXT ends at a zero unit, which counts towards the block: "Hi" takes 3 units, 6
  // bytes.
  units.push_back(u'\0');
  void* memory = calls.alloc_movable(units.size() * 2);
  if (memory == nullptr) return fail("cannot allocate clipboard text");
  void* locked = calls.lock(memory);
  if (locked == nullptr) {
    calls.free(memory);
    return fail("cannot access clipboard memory");
  }
  std::memcpy(locked, units.data(), units.size() * 2);
  calls.unlock(memory);
  if (auto opened = open(calls, window); !opened) {
    calls.free(memory);
    return opened;
  }
  Result<void> written;
  // Emptying also makes the opening window the clipboard's owner, so it has to come before the new
  // data is set.
  if (!calls.empty_clipboard()) {
    written = fail("cannot clear clipboard");
  } else if (!calls.set_text_data(memory)) {
    written = fail("cannot write clipboard text");
  }
  // Once set, the block belongs to the system.
  if (!written) calls.free(memory);
  calls.close_clipboard();
  return written;
}

}  // namespace loam::clipboard

namespace loam::platform::native {

Result<std::string> read_system_clipboard(const WindowHandle& window) {
  return clipboard::read_text_with(clipboard::system_calls(), &window);
}

Result<void> write_system_clipboard(const WindowHandle& window, std::string_view text) {
  return clipboard::write_text_with(clipboard::system_calls(), &window, text);
}

}  // namespace loam::platform::native
