/*
 * Works on the chat line held by GameGui and marks the overlay stale after an edit or a scroll.
 * chat_key_input offers a key to submit_chat_line first and inserts the event's text only if the
 * key did not settle the matter. A submitted line ends up either in pending_command or as an
 * appended chat entry. clipboard_shortcut is a separate entry point, and chat_key_input leaves
 * Ctrl+A to it. While a composition is open, both entry points leave the line alone.
 */
#include "hud/chat_submit.h"

#include <fmt/format.h>

#include <algorithm>

#include "gui/chat_input.h"
#include "gui/text_drawing.h"
#include "platform/clipboard.h"
#include "platform/fs.h"
#include "session/game/state/gamemode_command.h"
#include "session/game/state/time_command.h"
#include "session/game/state/weather_command.h"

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
  // The size test also guards the read of the first byte below.
  if (!pressed || !ctrl || shift || alt || !line.preedit.empty() || logical_key.size() != 1) return false;
  // Folds ASCII capitals, so "C" works like "c" when Caps Lock is on. Other bytes pass through and
  // reach the default case.
  const char key =
      logical_key[0] >= 'A' && logical_key[0] <= 'Z' ? static_cast<char>(logical_key[0] - 'A' + 'a') : logical_key[0];
  switch (key) {
    case 'a':
      line.handle_key(platform::KeyCode::KeyA, true, false);
      gui.mark_overlay_stale();
      return true;
    case 'c':
    case 'x': {
      // Copy and cut share this write. A cut removes the selection only after the write succeeded,
      // so a failed cut loses no text; the key still counts as taken.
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

namespace loam {
namespace {

// One acceptable character is enough for false, so "a" followed by a newline goes on to
// insert_text whole. Empty text gives true and is not inserted. The loop relies on next_char to
// move the offset.
bool only_refused_characters(std::string_view text) {
  for (std::size_t offset = 0; offset < text.size();) {
    const char32_t ch = menu_draw::next_char(text, offset);
    if (!(ch < 0x20 || ch == 0x7F || ch == 0xA7)) return false;
  }
  return true;
}

// The first match wins. "/seed" has to match exactly, so "/seed " with a trailing space goes on to
// the parsers. The weather parser reports a miss through has_duration, not through an empty
// optional.
std::optional<ClientCommand> command_of(std::string_view line) {
  if (line == "/seed") return ClientCommand{ClientCommand::ShowSeed{}};
  if (const std::optional<GameMode> mode = gamemode_command::parse(line))
    return ClientCommand{ClientCommand::SetGameMode{*mode}};
  if (std::optional<TimeCommand> time = time_command::parse(line))
    return ClientCommand{Shared<TimeCommand>::make(std::move(*time))};
  if (const WeatherCommand weather = weather_command::parse(line); weather.has_duration != kWeatherNotRecognised)
    return ClientCommand{weather};
  return std::nullopt;
}

}  // namespace

TextFieldKeyResult GameGui::submit_chat_line(platform::KeyCode key, bool word_wise, bool shift,
                                             std::uint64_t game_tick) {
  using platform::KeyCode;
  if (key == KeyCode::PageUp || key == KeyCode::PageDown) {
    const auto height = static_cast<std::int32_t>(std::min<std::uint32_t>(scaled_size().second, INT32_MAX));
    const std::optional<ChatLineLayout> layout = chat_hud::line_layout(assets->chat_options, height, 0, true);
    // A page is one line less than the chat shows, so one line stays in view: 20 lines scroll by
    // 19. Without a layout or lines the step is 0 and the scroll stays put.
    const std::uint64_t step = layout && layout->max_lines > 0 ? static_cast<std::uint64_t>(layout->max_lines) - 1 : 0;
    std::uint64_t& scroll = chat_line.chat_scroll;
    if (key == KeyCode::PageUp) {
      scroll = std::min(scroll + step, TextField::kMaxChatScroll);
    } else {
      // The scroll is unsigned, so the comparison keeps it from wrapping below zero: 5 minus a
      // step of 19 gives 0.
      scroll = scroll > step ? scroll - step : 0;
    }
    mark_overlay_stale();
    return {};
  }
  TextFieldKeyResult answer = chat_line.handle_key(key, word_wise, shift);
  mark_overlay_stale();
  if (answer.kind != TextFieldKeyResult::Kind::Submit || answer.line.empty()) return answer;
  if (std::optional<ClientCommand> command = command_of(answer.line)) {
    // There is a single slot, so a command still waiting here is replaced.
    pending_command = std::move(command);
    return answer;
  }
  ChatEntry entry;
  entry.stamp = game_ui::saturating_stamp(game_tick);
  // A slash line that command_of did not recognise becomes a notice and is not shown as chat.
  if (answer.line.starts_with('/')) {
    entry.kind = ChatKind::CommandsNotAvailable;
  } else {
    entry.kind = ChatKind::ChatLine;
    entry.line = Shared<std::string>::make(answer.line);
  }
  append_chat(std::move(entry));
  return answer;
}

// True means the key ended in something other than Continue, such as a submit. Typed text returns
// false even when it was inserted.
bool GameGui::chat_key_input(std::optional<platform::KeyCode> key, bool released,
                             const std::optional<std::string>& text, bool ctrl, bool shift, bool alt,
                             std::uint64_t game_tick) {
  if (released || !chat_line.preedit.empty()) return false;
  if (key) {
    bool word_wise = ctrl;
    if (*key == platform::KeyCode::KeyA && ctrl) {
      // Select-all is the clipboard shortcut's; with AltGr the key is a character, not a shortcut.
      if (!alt) return false;
      word_wise = false;
    }
    const TextFieldKeyResult answer = submit_chat_line(*key, word_wise, shift, game_tick);
    if (answer.kind != TextFieldKeyResult::Kind::Continue) return true;
  }
  // Ctrl alone marks a shortcut, so its text is dropped. Ctrl with Alt is how AltGr arrives, and
  // that text is typed.
  if ((ctrl && !alt) || !text || only_refused_characters(*text)) return false;
  chat_line.insert_text(*text, chat_input::kChatLineLimit);
  mark_overlay_stale();
  return false;
}

}  // namespace loam
