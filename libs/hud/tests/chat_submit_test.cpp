/*
 * Follows a chat line from the keyboard to its result. `ChatInput::clipboard_shortcut` handles the
 * Ctrl shortcuts against a fake clipboard, and `chat_key_input` handles typing, Enter, Escape and
 * paging. Enter either leaves a parsed command in `pending_command` or adds an entry to the chat
 * view, and the last test draws such an entry and compares it with a stored picture. The two entry
 * points share `gui.chat_line`, and a key that belongs to one must be left alone by the other.
 */
#include "hud/chat_submit.h"

#include <gtest/gtest.h>


#include "gui/chat_input.h"
#include "gui/tests/golden_canvas.h"
#include "testing/gui_asset_fixture.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

// Keeps the text in memory. With `fail` set, reads and writes both return an error and `contents`
// stays as it was.
class FakeClipboard final : public ChatClipboard {
 public:
  Result<std::string> read_text() override {
    // The namespace is spelled out because the member `fail` hides the function of that name
    // inside this class.
    if (fail) return loam::fail("clipboard window unavailable");
    return contents;
  }
  Result<void> write_text(std::string_view text) override {
    if (fail) return loam::fail("clipboard window unavailable");
    contents = std::string(text);
    return {};
  }
  std::string contents;
  bool fail = false;
};

// The text goes in after the line is opened, and the caret ends up behind it, so setting `anchor`
// to 0 selects the whole line.
GameGui open_chat(std::string_view text) {
  GameGui gui = GameGui::make(Shared<GuiAssets>::make(), SoundSettings{}, std::nullopt);
  chat_input::open(gui.chat_line, false);
  gui.chat_line.insert_text(text, chat_input::kChatLineLimit);
  return gui;
}

TEST(ChatClipboardShortcuts, CopyCutPasteAndSelectAll) {
  FakeClipboard clipboard;
  GameGui gui = open_chat("hello world");
  // The flags after the key are pressed, Ctrl, Shift and Alt. The capital letter must work like
  // the small one.
  EXPECT_TRUE(ChatInput::clipboard_shortcut(gui, "A", true, true, false, false, clipboard));
  EXPECT_EQ(gui.chat_line.selected_text(), "hello world");
  EXPECT_TRUE(ChatInput::clipboard_shortcut(gui, "c", true, true, false, false, clipboard));
  EXPECT_EQ(clipboard.contents, "hello world");
  EXPECT_EQ(gui.chat_line.text, "hello world");
  gui.last_overlay_key = GuiRedrawKey{};
  // Cut needs the selection from Ctrl+A, so copying must not have cleared it.
  EXPECT_TRUE(ChatInput::clipboard_shortcut(gui, "x", true, true, false, false, clipboard));
  EXPECT_EQ(gui.chat_line.text, "");
  EXPECT_FALSE(gui.last_overlay_key);

  // A paste that is too long is shortened, not refused: 256 of the 300 characters remain.
  clipboard.contents = std::string(300, 'q');
  EXPECT_TRUE(ChatInput::clipboard_shortcut(gui, "v", true, true, false, false, clipboard));
  EXPECT_EQ(gui.chat_line.text, std::string(256, 'q'));
  GameGui lines = open_chat("");
  // The line break is removed without a space in its place, and the text after it is kept.
  clipboard.contents = "one\ntwo";
  EXPECT_TRUE(ChatInput::clipboard_shortcut(lines, "v", true, true, false, false, clipboard));
  EXPECT_EQ(lines.chat_line.text, "onetwo");
}

TEST(ChatClipboardShortcuts, KeysNotTaken) {
  FakeClipboard clipboard;
  clipboard.contents = "pasted";
  GameGui gui = open_chat("abc");
  struct Case {
    std::string_view key;
    bool pressed, ctrl, shift, alt;
  };
  // A false result leaves the key to other handling. AltGr arrives as Ctrl with Alt, so taking it
  // here would swallow characters typed with it.
  const Case cases[] = {
      {"v", true, true, true, false},    // Ctrl+Shift+V
      {"v", true, true, false, true},    // AltGr
      {"v", false, true, false, false},  // release
      {"v", true, false, false, false},  // no Ctrl
      {"vv", true, true, false, false}, {"", true, true, false, false}, {"z", true, true, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(ChatInput::clipboard_shortcut(gui, c.key, c.pressed, c.ctrl, c.shift, c.alt, clipboard)) << c.key;
  }
  // While an input method is composing, even a plain Ctrl+V is turned down.
  gui.chat_line.preedit = "ime";
  EXPECT_FALSE(ChatInput::clipboard_shortcut(gui, "v", true, true, false, false, clipboard));
  EXPECT_EQ(gui.chat_line.text, "abc");
}

TEST(ChatClipboardShortcuts, FailuresGoToStandardErrorAndKeepTheText) {
  FakeClipboard clipboard;
  clipboard.fail = true;
  GameGui gui = open_chat("keep me");
  gui.chat_line.anchor = 0;
  ::testing::internal::CaptureStderr();
  // A failed shortcut still counts as taken. Cut removes the text only once the clipboard has
  // accepted it, so a failed write loses nothing; the selection stays too.
  EXPECT_TRUE(ChatInput::clipboard_shortcut(gui, "x", true, true, false, false, clipboard));
  EXPECT_TRUE(ChatInput::clipboard_shortcut(gui, "v", true, true, false, false, clipboard));
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(
      errors,
      "Cannot copy chat text: clipboard window unavailable\nCannot paste chat text: clipboard window unavailable\n");
  EXPECT_EQ(gui.chat_line.text, "keep me");
  EXPECT_EQ(gui.chat_line.selected_text(), "keep me");
  // Without a window the system clipboard fails the same way.
  WindowClipboard none(nullptr);
  EXPECT_FALSE(none.read_text());
}

using platform::KeyCode;

// Types `text` and presses Enter; returns whether Enter closed the line.
bool submit(GameGui& gui, std::string_view text, std::uint64_t tick = 0) {
  // Opened anew for each call, since Enter closes the line.
  chat_input::open(gui.chat_line, false);
  gui.chat_line.insert_text(text, chat_input::kChatLineLimit);
  return gui.chat_key_input(KeyCode::Enter, false, std::nullopt, false, false, false, tick);
}

std::string last_text(const GameGui& gui) {
  // An empty view has no last entry to read. Null assets give the built-in text whatever the GUI
  // has loaded.
  return gui.chat_view->empty() ? "" : chat_hud::message_of(nullptr, gui.chat_view->back()).text;
}

TEST(ChatSubmission, LinesBecomeCommandsMessagesOrTheNotice) {
  GameGui gui = open_chat("");
  EXPECT_TRUE(submit(gui, "/gamemode creative @s"));
  ASSERT_TRUE(gui.pending_command);
  EXPECT_EQ(gui.pending_command->kind(), 0);
  EXPECT_EQ(std::get<ClientCommand::SetGameMode>(gui.pending_command->command).mode, GameMode::Creative);
  EXPECT_FALSE(gui.chat_line.open);
  EXPECT_EQ(gui.chat_line.history.back(), "/gamemode creative @s");

  // A trailing space doesn't spoil a command, while a further word does, as "/seed x" shows below.
  for (const std::string_view line : {"/seed", "/seed "}) {
    gui.pending_command.reset();
    submit(gui, line);
    ASSERT_TRUE(gui.pending_command) << line;
    EXPECT_EQ(gui.pending_command->kind(), 3);
  }
  // The pending command is not reset here, so the new one has to replace the seed request.
  submit(gui, "/time query gametime");
  EXPECT_EQ(gui.pending_command->kind(), 2);
  submit(gui, "/weather rain 10s");
  ASSERT_EQ(gui.pending_command->kind(), 1);
  // Ten seconds at 20 ticks each make 200.
  EXPECT_EQ(std::get<WeatherCommand>(gui.pending_command->command).duration, 200);
  EXPECT_TRUE(gui.chat_view->empty());

  // Bad arguments and unknown commands end alike: nothing is pending and the notice is added,
  // stamped 40 + 200 = 240.
  for (const std::string_view line : {"/seed x", "/gamemode god", "/gamemode creative me", "/help"}) {
    gui.pending_command.reset();
    submit(gui, line, 40);
    EXPECT_FALSE(gui.pending_command) << line;
    EXPECT_EQ(last_text(gui), "Commands are not available yet.") << line;
    EXPECT_EQ(gui.chat_view->back().stamp, 240u);
  }
  const std::size_t before = gui.chat_view->size();
  // Outer spaces are dropped and inner runs become one space.
  submit(gui, "  hello   world ", 50);
  EXPECT_EQ(last_text(gui), "<Player> hello world");
  EXPECT_EQ(gui.chat_view->size(), before + 1);
  submit(gui, "   ");  // an empty line adds nothing
  EXPECT_EQ(gui.chat_view->size(), before + 1);
}

TEST(ChatSubmission, TypingAndIgnoredEvents) {
  GameGui gui = open_chat("");
  // Sends text without a key code, so only the typing path is exercised.
  const auto type = [&](std::string text, bool ctrl = false, bool alt = false) {
    return gui.chat_key_input(std::nullopt, false, text, ctrl, false, alt, 0);
  };
  // Control characters are filtered out one by one: a lone tab adds nothing, and "a\t" still adds
  // its letter.
  EXPECT_FALSE(type("\t"));
  EXPECT_EQ(gui.chat_line.text, "");
  type("a\t");
  EXPECT_EQ(gui.chat_line.text, "a");
  type("v", true);  // Ctrl+V is the shortcut's, not text
  EXPECT_EQ(gui.chat_line.text, "a");
  type("@", true, true);  // AltGr
  EXPECT_EQ(gui.chat_line.text, "a@");
  gui.chat_line.preedit = "ime";
  // Text sent during a composition is ignored, as the unchanged "a@" further down shows, and Enter
  // then neither submits nor closes.
  type("hi");
  EXPECT_FALSE(gui.chat_key_input(KeyCode::Enter, false, std::nullopt, false, false, false, 0));
  EXPECT_TRUE(gui.chat_line.open);
  gui.chat_line.preedit.clear();
  // A release does nothing; Ctrl+A is left to the shortcut.
  EXPECT_FALSE(gui.chat_key_input(KeyCode::Enter, true, std::nullopt, false, false, false, 0));
  EXPECT_TRUE(gui.chat_line.open);
  EXPECT_FALSE(gui.chat_key_input(KeyCode::KeyA, false, "a", true, false, false, 0));
  EXPECT_EQ(gui.chat_line.selected_text(), "");
  EXPECT_EQ(gui.chat_line.text, "a@");
  // Escape closes without a line.
  EXPECT_TRUE(gui.chat_key_input(KeyCode::Escape, false, std::nullopt, false, false, false, 0));
  EXPECT_FALSE(gui.chat_line.open);
  EXPECT_TRUE(gui.chat_view->empty());
}

TEST(ChatSubmission, PagesScrollByTheOpenChat) {
  GameGui gui = open_chat("");
  gui.resize(1280, 720);  // 427 x 240: 20 lines open
  const auto page = [&](KeyCode key) { return gui.chat_key_input(key, false, std::nullopt, false, false, false, 0); };
  EXPECT_FALSE(page(KeyCode::PageUp));
  // A page is one line less than the 20 shown, which keeps a line of overlap. The chat is empty
  // here, so paging isn't limited by the number of lines; `build_lines` does that when the lines
  // are laid out.
  EXPECT_EQ(gui.chat_line.chat_scroll, 19u);
  page(KeyCode::PageDown);
  // The first page down is already back at 0; the second must stay there.
  page(KeyCode::PageDown);
  EXPECT_EQ(gui.chat_line.chat_scroll, 0u);
  gui.chat_line.chat_scroll = 9990;
  page(KeyCode::PageUp);
  EXPECT_EQ(gui.chat_line.chat_scroll, TextField::kMaxChatScroll);
  EXPECT_TRUE(gui.chat_line.open);
}

const std::filesystem::path kGoldenDir = LOAM_HUD_GOLDEN_DIR;

void expect_golden(const Canvas& canvas, const std::string& name) { testing::expect_golden(canvas, kGoldenDir, name); }

TEST(ChatSubmission, SubmittedLineInTheChatHud) {
  testing::TempDir dir;
  const std::filesystem::path root = testing::GuiAssetFixture().write(dir / "game");
  // The directory has to outlive the loading below, which reads the fixture's files from it.
  Result<GuiAssets> loaded = load_menu_assets(root, {}, std::nullopt, false, false);
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  GameGui gui = GameGui::make(Shared<GuiAssets>::make(std::move(*loaded)), SoundSettings{}, std::nullopt);
  submit(gui, "  hello   world ", 1000);
  Canvas canvas(160, 60);
  // The line sent at tick 1000 is stamped 1200, so drawing at 1200 gives it age 0 and it has not
  // begun to fade.
  chat_hud::draw(canvas, *gui.assets, std::span<const ChatEntry>(*gui.chat_view), 1200, false, 0);
  expect_golden(canvas, "chat_hello");
}

}  // namespace
}  // namespace loam
