
/*
 * Runs the Windows clipboard code against FakeCalls, which stands in for the system's clipboard
 * and memory calls. A test makes a window handle, sets the failures it wants, and passes both to
 * read_text_with or write_text_with. Afterwards it looks at the returned text or error and at what
 * the fake recorded: open state, locks and live blocks. The last test goes through the real system
 * clipboard instead, with a real window.
 */
#include <windows.h>
// windows.h comes before every other Windows header.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/clipboard_win32.h"
#include "platform/native_window.h"

namespace loam {
namespace {

// A window of the given system; only its handle is used.
class HandleWindow final : public platform::WindowBackend, public platform::NativeWindowBackend {
 public:
  explicit HandleWindow(Result<platform::NativeWindow> native) : native_(std::move(native)) {}
  platform::WindowId id() const override { return 1; }
  platform::PhysicalSize inner_size() const override { return {}; }
  bool minimised() const override { return false; }
  platform::PhysicalPosition inner_position() const override { return {}; }
  double scale_factor() const override { return 1; }
  std::optional<platform::PhysicalPosition> cursor_screen_position() const override { return std::nullopt; }
  std::optional<std::uint32_t> refresh_rate_millihertz() const override { return std::nullopt; }
  void request_redraw() override {}
  void set_visible(bool) override {}
  void set_fullscreen(platform::FullscreenMode) override {}
  void set_title(const std::string&) override {}
  void set_inner_size(platform::PhysicalSize) override {}
  void set_ime_allowed(bool) override {}
  Result<void> set_cursor_grab(platform::CursorGrabMode) override { return {}; }
  void set_cursor_visible(bool) override {}
  void set_ime_cursor_area(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
  Result<platform::NativeWindow> native_window() const override { return native_; }

 private:
  // May hold an error instead of a handle; native_window then fails with that error.
  Result<platform::NativeWindow> native_;
};

platform::WindowHandle window_of(Result<platform::NativeWindow> native) {
  return platform::WindowHandle::make(std::make_unique<HandleWindow>(std::move(native)));
}

platform::WindowHandle windows_window(std::uintptr_t handle) {
  return window_of(platform::NativeWindow{platform::NativeWindow::System::Windows, handle});
}

// The clipboard calls over blocks of this process's memory, each call able to fail.
class FakeCalls final : public clipboard::Win32Calls {
 public:
  // Each flag makes one call fail and leaves the fake's state as it was before that call.
  bool open_fails = false, empty_fails = false, set_fails = false, alloc_fails = false, lock_fails = false;
  bool opened = false;
  // Kept after the clipboard is closed, so a test can still see which window opened it.
  std::uintptr_t opened_for = 0;
  void* data = nullptr;  // the clipboard's CF_UNICODETEXT block
  // The live blocks. The vector is used only for its size; the contents are read from the block
  // itself, since that is where the code under test writes.
  std::map<void*, std::vector<std::uint8_t>> blocks;
  // Lock calls minus unlock calls, so zero at the end means they were paired.
  int locks = 0;

  // Frees what is still in the map, including blocks given to the clipboard. A block passed to
  // free was erased there, so it is not deleted twice.
  ~FakeCalls() override {
    for (auto& [block, bytes] : blocks) delete[] static_cast<std::uint8_t*>(block);
  }
  void* make_block(std::vector<std::uint8_t> bytes) {
    auto* block = new std::uint8_t[std::max<std::size_t>(bytes.size(), 1)];
    std::memcpy(block, bytes.data(), bytes.size());
    blocks[block] = std::move(bytes);
    return block;
  }
  bool open_clipboard(std::uintptr_t window) override {
    if (open_fails) return false;
    opened = true;
    opened_for = window;
    return true;
  }
  void close_clipboard() override { opened = false; }
  bool empty_clipboard() override {
    if (empty_fails) return false;
    // Only the clipboard's pointer is dropped; the old block stays in the map until free or the
    // destructor.
    data = nullptr;
    return true;
  }
  void* get_text_data() override { return data; }
  // The pointer is kept without a copy, as SetClipboardData takes over the memory it is given.
  // When it fails, the caller still owns the block and has to free it.
  bool set_text_data(void* memory) override {
    if (set_fails) return false;
    data = memory;
    return true;
  }
  void* alloc_movable(std::size_t bytes) override {
    return alloc_fails ? nullptr : make_block(std::vector<std::uint8_t>(bytes));
  }
  // The blocks do not move, so the handle itself serves as the locked address.
  void* lock(void* memory) override {
    if (lock_fails) return nullptr;
    ++locks;
    return memory;
  }
  void unlock(void*) override { --locks; }
  std::size_t size(void* memory) override { return blocks.at(memory).size(); }
  void free(void* memory) override {
    delete[] static_cast<std::uint8_t*>(memory);
    blocks.erase(memory);
  }
  // Takes the whole block, with its closing zero, so a missing or second zero shows in a
  // comparison. Needs data to be a live block: at throws for a null or unknown pointer.
  std::u16string text() const {
    const std::size_t bytes = blocks.at(data).size();
    return std::u16string(reinterpret_cast<const char16_t*>(data), bytes / 2);
  }
};

// The units' bytes in memory order, two for each unit, with no zero added.
std::vector<std::uint8_t> units_of(std::u16string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  return {bytes, bytes + text.size() * 2};
}

TEST(ClipboardWindows, WritesUtf16WithOneZeroAndReadsItBack) {
  FakeCalls calls;
  const auto window = windows_window(42);
  ASSERT_TRUE(clipboard::write_text_with(calls, &window, "gr\xC3\xBCn \xF0\x9F\x98\x80"));
  EXPECT_FALSE(calls.opened);
  EXPECT_EQ(calls.opened_for, 42u);
  // Seven units of text, as the emoji takes two, and one zero: the block must be exactly 16 bytes.
  EXPECT_EQ(calls.text(), std::u16string(u"gr\u00fcn \U0001F600") + u'\0');
  EXPECT_EQ(clipboard::read_text_with(calls, &window).value(), "gr\xC3\xBCn \xF0\x9F\x98\x80");
  EXPECT_FALSE(calls.opened);
  EXPECT_EQ(calls.locks, 0);
}

TEST(ClipboardWindows, ReadStopsAtZeroAndReplacesUnpairedSurrogates) {
  FakeCalls calls;
  const auto window = windows_window(1);
  // The literal is split so that b is not read as another digit of the hex escape. The seven units
  // are a, D800, b, zero, t, a and i: the lone D800 becomes U+FFFD and nothing after the zero is
  // returned.
  calls.data =
      calls.make_block(units_of(std::u16string(u"a\xD800"
                                               u"b\0tail",
                                               7)));
  EXPECT_EQ(clipboard::read_text_with(calls, &window).value(),
            "a\xEF\xBF\xBD"
            "b");
  // A block without text, or of one byte, reads as the empty text.
  FakeCalls empty;
  EXPECT_EQ(clipboard::read_text_with(empty, &window).value(), "");
  // One byte is less than a UTF-16 unit, so there is no text to take from it.
  empty.data = empty.make_block({'x'});
  EXPECT_EQ(clipboard::read_text_with(empty, &window).value(), "");
  EXPECT_FALSE(empty.opened);
}

// A failing step must undo the earlier ones. The "set" case matters most for memory: the block is
// allocated and filled by then, and the clipboard has not taken it over.
TEST(ClipboardWindows, EachFailureHasItsMessageAndLeavesNothingBehind) {
  struct Case {
    const char* name;
    void (*arrange)(FakeCalls&);
    const char* write_error;
  };
  const Case cases[] = {
      {"open", [](FakeCalls& c) { c.open_fails = true; }, "cannot open clipboard"},
      {"empty", [](FakeCalls& c) { c.empty_fails = true; }, "cannot clear clipboard"},
      {"alloc", [](FakeCalls& c) { c.alloc_fails = true; }, "cannot allocate clipboard text"},
      {"lock", [](FakeCalls& c) { c.lock_fails = true; }, "cannot access clipboard memory"},
      {"set", [](FakeCalls& c) { c.set_fails = true; }, "cannot write clipboard text"},
  };
  const auto window = windows_window(7);
  for (const Case& c : cases) {
    // A new fake for each case, so one failure flag is set at a time and the map starts empty.
    FakeCalls calls;
    c.arrange(calls);
    const auto written = clipboard::write_text_with(calls, &window, "text");
    ASSERT_FALSE(written) << c.name;
    EXPECT_EQ(written.error().to_string(), c.write_error) << c.name;
    EXPECT_TRUE(calls.blocks.empty()) << c.name << ": the block is freed";
    EXPECT_FALSE(calls.opened) << c.name << ": the clipboard is closed";
  }
  FakeCalls calls;
  calls.data = calls.make_block(units_of(u"x"));
  calls.lock_fails = true;
  EXPECT_EQ(clipboard::read_text_with(calls, &window).error().to_string(), "cannot read clipboard text");
  EXPECT_FALSE(calls.opened);
  // lock_fails is still set, so getting the open message shows that opening comes before locking.
  calls.open_fails = true;
  EXPECT_EQ(clipboard::read_text_with(calls, &window).error().to_string(), "cannot open clipboard");
}

TEST(ClipboardWindows, OnlyAWindowsWindowOpensTheClipboard) {
  FakeCalls calls;
  EXPECT_EQ(clipboard::read_text_with(calls, nullptr).error().to_string(), "clipboard window unavailable");
  const auto x11 = window_of(platform::NativeWindow{platform::NativeWindow::System::X11, 5});
  EXPECT_EQ(clipboard::read_text_with(calls, &x11).error().to_string(), "unsupported clipboard window");
  EXPECT_EQ(clipboard::write_text_with(calls, &x11, "x").error().to_string(), "unsupported clipboard window");
  // The refused write was turned away before it left any block behind.
  EXPECT_TRUE(calls.blocks.empty());
  // The window's own error must come through unchanged, not as one of the clipboard's messages.
  const auto broken = window_of(std::unexpected(Error::msg("window is gone")));
  EXPECT_EQ(clipboard::read_text_with(calls, &broken).error().to_string(), "window is gone");
}

TEST(ClipboardWindows, RoundTripThroughTheSystemClipboard) {
  // A message-only window is never shown, yet gives the clipboard a real handle to be opened with.
  HWND hwnd = CreateWindowExW(0, L"STATIC", L"clipboard test", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  const auto window = windows_window(reinterpret_cast<std::uintptr_t>(hwnd));
  // Split after the ß because the e that follows is a hex digit and would be read into the escape.
  const std::string text =
      "Stra\xC3\x9F"
      "e \xE2\x98\x83";
  ASSERT_TRUE(clipboard::write_text(&window, text));
  EXPECT_EQ(clipboard::read_text(&window).value(), text);
  DestroyWindow(hwnd);
}

}  // namespace
}  // namespace loam
