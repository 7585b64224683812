#include "hud/chat_submit.h"

#include <fmt/format.h>

#include "gui/chat_input.h"
#include "platform/clipboard.h"
#include "platform/fs.h"

namespace loam {

Result<std::string> WindowClipboard::read_text() { return clipboard::read_text(window_); }
Result<void> WindowClipboard::write_text(std::string_view text) { return clipboard::write_text(window_, text); }

void ChatInput::remove_selection(GameGui& gui) {
  gui.chat_line.delete_selection();
  gui.mark_overlay_stale();
}

bool ChatInput::clipboard_shortcut(GameGui& gui, std::string_view logical_key, bool pressed, bool ctrl, bool shift,
                                   bool alt, ChatClipboard& clipboard) {
  TextField& line = gui.chat_line;
  if (!pressed || !ctrl || shift || alt || !line.preedit.empty() || logical_key.size() != 1) return false;
  const char key =
      logical_key[0] >= 'A' && logical_key[0] <= 'Z' ? static_cast<char>(logical_key[0] - 'A' + 'a') : logical_key[0];
  switch (key) {
    case 'a':
      line.handle_key(platform::KeyCode::KeyA, true, false);
      gui.mark_overlay_stale();
      return true;
    case 'c':
    case 'x': {
      const Result<void> written = clipboard.write_text(line.selected_text());
      if (!written) {
        platform::write_stderr_line(fmt::format("Cannot copy chat text: {}", written.error().to_string()));
      } else if (key == 'x') {
        remove_selection(gui);
      }
      return true;
    }
    case 'v': {
      const Result<std::string> text = clipboard.read_text();
      if (!text) {
        platform::write_stderr_line(fmt::format("Cannot paste chat text: {}", text.error().to_string()));
        return true;
      }
      line.insert_text(*text, chat_input::kChatLineLimit);
      gui.mark_overlay_stale();
      return true;
    }
    default: return false;
  }
}

}  // namespace loam
