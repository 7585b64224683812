#pragma once

// The one single-line text editor: the create-world fields, the language search and the chat line.
// It keeps no length limit of its own; callers pass theirs to every insertion. Main thread only.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/canvas.h"
#include "gui/menu_assets.h"
#include "platform/key_code.h"

namespace loam {

struct TextFieldKeyResult {
  enum class Kind : std::uint8_t { Continue, Cancel, Submit };
  Kind kind = Kind::Continue;
  std::string line;  // Submit: the normalised line, possibly empty

  friend bool operator==(const TextFieldKeyResult&, const TextFieldKeyResult&) = default;
};

struct TextField {
  using Clock = std::chrono::steady_clock;

  static constexpr std::size_t kHistoryLimit = 100;
  static constexpr std::uint64_t kMaxChatScroll = 10000;
  static constexpr std::chrono::milliseconds kDoubleClick{250};

  std::string text;
  std::string preedit;
  std::vector<std::string> history;
  std::string unsent_line;
  std::optional<Clock::time_point> opened_at;
  std::optional<Clock::time_point> last_click;
  std::uint64_t cursor = 0;
  std::uint64_t anchor = 0;
  std::uint64_t history_index = 0;
  std::uint64_t chat_scroll = 0;
  bool open = true;
  bool dragging = false;

  static TextField make(std::string_view initial, std::size_t limit, Clock::time_point now = Clock::now());
  void close();

  std::size_t selection_start() const { return static_cast<std::size_t>(std::min(cursor, anchor)); }
  std::size_t selection_end() const { return static_cast<std::size_t>(std::max(cursor, anchor)); }

  void insert_text(std::string_view inserted, std::size_t limit);
  void delete_selection();
  std::string_view selected_text() const;
  void replace_range(std::size_t start, std::size_t end, std::string_view replacement);
  TextFieldKeyResult handle_key(platform::KeyCode key, bool ctrl, bool shift);
  void browse_history(int step);

  void click_at(const GuiAssets* font, std::int32_t field_width, std::int32_t x, bool shift,
                Clock::time_point now = Clock::now());
  void cursor_from_click(const GuiAssets* font, std::int32_t field_width, std::int32_t x, bool extend);
  bool register_click(Clock::time_point now);
  std::int32_t caret_x(const GuiAssets* font, std::int32_t field_width) const;
  std::size_t scroll_start(const GuiAssets* font, std::int32_t visible_width) const;

  void draw(Canvas& canvas, const GuiAssets* assets, PixelRect rect, bool focused, std::string_view placeholder) const;

 private:
  void delete_range(std::size_t start, std::size_t end);
  void move_cursor(std::size_t position, bool extend);
};

namespace text_field {
// "Less than 250 ms later"; a clock that went backwards counts as no time at all.
bool within_double_click(TextField::Clock::time_point previous, TextField::Clock::time_point now);
// Split at Unicode white space, empty pieces dropped, joined with single spaces.
std::string normalise_line(std::string_view text);
}  // namespace text_field

}  // namespace loam
