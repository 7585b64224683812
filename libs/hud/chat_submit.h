#pragma once

// The chat line's keys while it is open: the clipboard shortcuts, the keys that scroll the chat or
// edit the line, and what a submitted line becomes (a client command, a chat message or a notice).

#include <string>
#include <string_view>

#include "core/error.h"
#include "hud/game_gui.h"
#include "platform/window.h"

namespace loam {

// The clipboard of the play window.
class ChatClipboard {
 public:
  virtual ~ChatClipboard() = default;
  virtual Result<std::string> read_text() = 0;
  virtual Result<void> write_text(std::string_view text) = 0;
};

// The system clipboard through the window that owns it.
class WindowClipboard final : public ChatClipboard {
 public:
  explicit WindowClipboard(const platform::WindowHandle* window) : window_(window) {}
  Result<std::string> read_text() override;
  Result<void> write_text(std::string_view text) override;

 private:
  const platform::WindowHandle* window_;
};

struct ChatInput {
  // Ctrl with a one-byte logical key a, c, x or v, without Shift or Alt and without a composition;
  // true when the key was taken.
  static bool clipboard_shortcut(GameGui& gui, std::string_view logical_key, bool pressed, bool ctrl, bool shift,
                                 bool alt, ChatClipboard& clipboard);
  static void remove_selection(GameGui& gui);
};

}  // namespace loam
