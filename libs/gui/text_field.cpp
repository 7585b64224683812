/*
 * Edits, measures and paints one line of UTF-8 text. The cursor and the anchor are byte offsets
 * into `text`, with the selection between them, and they must lie on character boundaries. The
 * scroll position is not stored: scroll_start derives it from the cursor at each call, and
 * drawing, caret placement and click mapping all start from it, so they agree on the first visible
 * character. Key presses and clicks end in a few small edits or moves, which also clear the
 * preedit, the uncommitted text that is drawn at the cursor but is not part of `text`.
 */
#include "gui/text_field.h"

#include <algorithm>

#include "core/error.h"
#include "core/utf8.h"
#include "gui/chat_input.h"
#include "gui/text_drawing.h"

namespace loam {
namespace {

using platform::KeyCode;

// Twice kTextInset: the text keeps 4 pixels free on the left and as many on the right.
constexpr std::int32_t kInnerMargin = 8;
constexpr std::int32_t kTextInset = 4;
constexpr std::int32_t kFieldTop = 6;
constexpr std::int32_t kScratchHeight = 12;
// The selection and the caret fill rows 0 to 9 of the scratch canvas; the preedit underline takes
// row 10, so kScratchHeight must stay above this.
constexpr std::int32_t kMarkRows = 10;
constexpr std::uint32_t kFocusedBorder = 0xFFFFFFFF;
constexpr std::uint32_t kBorder = 0xFFA0A0A0;
constexpr std::uint32_t kInside = 0xFF000000;
constexpr std::uint32_t kSelection = 0xFFFF0000;
constexpr std::uint32_t kCaret = 0xFFD0D0D0;
// The text colours carry no alpha byte, unlike the fill colours above. Each shadow is
// shadow_colour of its text colour, so change them together: 0xE0 >> 2 = 0x38.
constexpr std::uint32_t kText = 0xE0E0E0;
constexpr std::uint32_t kTextShadow = 0x383838;
constexpr std::uint32_t kPreedit = 0xFFFFFF;
constexpr std::uint32_t kPreeditShadow = 0x3F3F3F;
constexpr std::uint32_t kUnderline = 0xFFFFFFFF;
constexpr std::uint32_t kPlaceholder = 0x808080;

// Applies to inserted text only: control characters, DEL and U+00A7 never enter through
// insert_text.
bool dropped(char32_t ch) { return ch < 0x20 || ch == 0x7F || ch == 0xA7; }

bool is_white_space(char32_t ch) {
  return (ch >= 0x09 && ch <= 0x0D) || ch == 0x20 || ch == 0x85 || ch == 0xA0 || ch == 0x1680 ||
         (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F || ch == 0x205F || ch == 0x3000;
}

std::int32_t width_of(const GuiAssets* font, std::string_view text) {
  std::int64_t width = 0;
  for (std::size_t offset = 0; offset < text.size();) {
    width += menu_draw::glyph_advance(font, menu_draw::next_char(text, offset));
  }
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(width, INT32_MIN, INT32_MAX));
}

// At least 1, because draw casts the result to unsigned for a canvas width: a field 5 wide would
// otherwise give -3.
std::int32_t visible_width_of(std::int32_t field_width) {
  return std::max(menu_draw::saturating_add(field_width, -kInnerMargin), 1);
}

}  // namespace

namespace text_field {

// A `now` before `previous` gives zero, which counts as a double click; exactly 250 ms does not.
bool within_double_click(TextField::Clock::time_point previous, TextField::Clock::time_point now) {
  const auto elapsed = now > previous ? now - previous : TextField::Clock::duration::zero();
  return elapsed < TextField::kDoubleClick;
}

// Copies each word as the bytes between two white-space characters, so nothing inside a word is
// re-encoded. "  a \t b " becomes "a b", and a text of white space alone becomes empty.
std::string normalise_line(std::string_view text) {
  std::string line;
  std::size_t word_start = 0;
  bool in_word = false;
  for (std::size_t offset = 0; offset < text.size();) {
    const std::size_t start = offset;
    const char32_t ch = menu_draw::next_char(text, offset);
    if (is_white_space(ch)) {
      if (in_word) {
        if (!line.empty()) line += ' ';
        line.append(text.substr(word_start, start - word_start));
        in_word = false;
      }
    } else if (!in_word) {
      word_start = start;
      in_word = true;
    }
  }
  // The last word has no white space after it to trigger the copy in the loop.
  if (in_word) {
    if (!line.empty()) line += ' ';
    line.append(text.substr(word_start));
  }
  return line;
}

}  // namespace text_field

TextField TextField::make(std::string_view initial, std::size_t limit, Clock::time_point now) {
  TextField field;
  field.opened_at = now;
  field.insert_text(initial, limit);
  return field;
}

// Ends the input state only: `text`, the cursor, the history and the unsent line survive.
void TextField::close() {
  open = false;
  dragging = false;
  last_click.reset();
  opened_at.reset();
  preedit.clear();
  chat_scroll = 0;
}

// Replaces the selection, or inserts at the cursor when there is none. `limit` counts UTF-16 units
// of the whole text, without the selected part that is about to go. With limit 5 and "bc" selected
// in "abcd", 2 units are kept and 3 are free: "x", U+1F600 and "y" need 1 + 2 + 1, so "y" is left
// out.
void TextField::insert_text(std::string_view inserted, std::size_t limit) {
  const std::size_t start = selection_start();
  const std::size_t end = selection_end();
  const std::string_view whole = text;
  const std::size_t kept =
      chat_input::utf16_length(whole.substr(0, start)) + chat_input::utf16_length(whole.substr(end));
  // Checked before anything changes, so a full field keeps its selection instead of losing it to
  // an insertion that cannot fit.
  if (kept >= limit) return;
  std::string insertion;
  std::size_t added = 0;
  for (std::size_t offset = 0; offset < inserted.size();) {
    const char32_t ch = menu_draw::next_char(inserted, offset);
    if (dropped(ch)) continue;
    added += ch >= 0x10000 ? 2 : 1;
    // Stops rather than skips: a later, narrower character must not slip in after one that did not
    // fit.
    if (kept + added > limit) break;
    append_utf8(insertion, ch);
  }
  // With a selection, an empty insertion goes on and deletes it; without one there is nothing to
  // do, and the preedit stays.
  if (start == end && insertion.empty()) return;
  // The insertion was built in its own string, so `inserted` may be a view of `text` itself.
  text.replace(start, end - start, insertion);
  cursor = anchor = start + insertion.size();
  preedit.clear();
}

// Needs start <= end <= text.size(): a reversed range would wrap the count and erase everything
// after `start`.
void TextField::delete_range(std::size_t start, std::size_t end) {
  text.erase(start, end - start);
  cursor = anchor = start;
  preedit.clear();
}

void TextField::delete_selection() {
  if (cursor == anchor) return;
  delete_range(selection_start(), selection_end());
}

// A view into `text`, stale after the next edit.
std::string_view TextField::selected_text() const {
  return std::string_view(text).substr(selection_start(), selection_end() - selection_start());
}

// Leaves the cursor, the anchor and the preedit alone, unlike the other edits; a caller that
// changes the length has to place them itself.
void TextField::replace_range(std::size_t start, std::size_t end, std::string_view replacement) {
  if (start > end || end > text.size()) fatal("text field range off the text");
  text.replace(start, end - start, replacement);
}

// With `extend` the anchor stays behind and the selection stretches to the new position; otherwise
// both meet there and it collapses.
void TextField::move_cursor(std::size_t position, bool extend) {
  cursor = position;
  if (!extend) anchor = position;
  preedit.clear();
}

// Handles editing and movement keys; characters are added through insert_text instead. A result
// other than Continue means that the field has closed itself.
TextFieldKeyResult TextField::handle_key(KeyCode key, bool ctrl, bool shift) {
  const auto pos = static_cast<std::size_t>(cursor);
  switch (key) {
    case KeyCode::KeyA:
      if (ctrl) {
        anchor = 0;
        cursor = text.size();
      }
      break;
    case KeyCode::Backspace:
      if (cursor != anchor) {
        delete_selection();
      } else {
        delete_range(ctrl ? chat_input::word_boundary(text, pos, false) : chat_input::prev_char_boundary(text, pos),
                     pos);
      }
      break;
    case KeyCode::Delete:
      if (cursor != anchor) {
        delete_selection();
      } else {
        delete_range(pos,
                     ctrl ? chat_input::word_boundary(text, pos, true) : chat_input::next_char_boundary(text, pos));
      }
      break;
    case KeyCode::Enter:
    case KeyCode::NumpadEnter: {
      // The history and the result get the normalised line, while `text` keeps what was typed. An
      // empty line is still submitted but not remembered, nor is a repeat of the latest entry.
      std::string line = text_field::normalise_line(text);
      if (!line.empty() && (history.empty() || history.back() != line)) {
        if (history.size() >= kHistoryLimit) history.erase(history.begin());
        history.push_back(line);
      }
      close();
      return {TextFieldKeyResult::Kind::Submit, std::move(line)};
    }
    case KeyCode::End: move_cursor(text.size(), shift); break;
    case KeyCode::Home: move_cursor(0, shift); break;
    case KeyCode::ArrowLeft:
      move_cursor(ctrl ? chat_input::word_boundary(text, pos, false) : chat_input::prev_char_boundary(text, pos),
                  shift);
      break;
    case KeyCode::ArrowRight:
      move_cursor(ctrl ? chat_input::word_boundary(text, pos, true) : chat_input::next_char_boundary(text, pos), shift);
      break;
    case KeyCode::ArrowUp: browse_history(-1); break;
    case KeyCode::ArrowDown: browse_history(1); break;
    case KeyCode::Escape: close(); return {TextFieldKeyResult::Kind::Cancel, {}};
    default: break;
  }
  return {};
}

// Index history.size() stands for the line not yet sent, smaller ones for entries, oldest first.
// With 3 entries and index 3, step -1 saves `text` and shows entry 2; step 1 then returns to 3 and
// restores the saved line.
void TextField::browse_history(int step) {
  const auto n = static_cast<std::int64_t>(history.size());
  const auto i = static_cast<std::int64_t>(std::min<std::uint64_t>(history_index, history.size()));
  const std::int64_t next = std::clamp<std::int64_t>(i + step, 0, n);
  if (next == static_cast<std::int64_t>(history_index)) return;
  // Saved only when leaving the unsent line. Changes made to a recalled entry are dropped on the
  // next step, as the history itself is not written.
  if (static_cast<std::int64_t>(history_index) >= n) unsent_line = text;
  history_index = static_cast<std::uint64_t>(next);
  text = next == n ? unsent_line : history[static_cast<std::size_t>(next)];
  cursor = anchor = text.size();
  preedit.clear();
}

// Every click is remembered, so a third quick click counts as a double click as well.
bool TextField::register_click(Clock::time_point now) {
  const bool twice = last_click && text_field::within_double_click(*last_click, now);
  last_click = now;
  return twice;
}

void TextField::click_at(const GuiAssets* font, std::int32_t field_width, std::int32_t x, bool shift,
                         Clock::time_point now) {
  const bool twice = register_click(now);
  cursor_from_click(font, field_width, x, shift);
  // The second click selects the word around the position it has just set, which overrides any
  // anchor that shift kept.
  if (twice) {
    const auto pos = static_cast<std::size_t>(cursor);
    anchor = chat_input::word_boundary(text, pos, false);
    cursor = chat_input::word_boundary(text, pos, true);
    preedit.clear();
  }
  dragging = true;
}

void TextField::cursor_from_click(const GuiAssets* font, std::int32_t field_width, std::int32_t x, bool extend) {
  const std::int32_t visible = visible_width_of(field_width);
  // Must come before the cursor changes, since the scroll position depends on the old one, the one
  // the user saw when clicking.
  const std::size_t first = scroll_start(font, visible);
  const std::int64_t click = std::max<std::int64_t>(std::int64_t{x} - kTextInset, 0);
  std::size_t position = text.size();
  std::int64_t sum = 0;
  // A click anywhere on a glyph lands before it. With advances of 6 and no scrolling, x = 15 gives
  // click 11: the sum 6 is passed, 12 is not, so the position is 1.
  for (std::size_t offset = first; offset < text.size();) {
    const std::size_t before = offset;
    sum += menu_draw::glyph_advance(font, menu_draw::next_char(text, offset));
    if (click < sum) {
      position = before;
      break;
    }
    // Past the visible edge the cursor goes after the last character in view, not to the end of
    // the text.
    if (sum >= std::int64_t{field_width} - kInnerMargin) {
      position = offset;
      break;
    }
  }
  cursor = position;
  if (!extend) anchor = position;
  preedit.clear();
}

std::int32_t TextField::caret_x(const GuiAssets* font, std::int32_t field_width) const {
  const std::size_t first = scroll_start(font, visible_width_of(field_width));
  const std::string_view view = text;
  return menu_draw::saturating_add(kTextInset, width_of(font, view.substr(first, cursor - first)));
}

// Finds the first character from which the text up to the cursor is narrower than the view. With
// 20 one-byte characters of advance 6, the cursor at the end and a view of 50, 120 falls to 48
// after 12 characters, so it returns 12.
std::size_t TextField::scroll_start(const GuiAssets* font, std::int32_t visible_width) const {
  const std::string_view view = text;
  const auto pos = static_cast<std::size_t>(cursor);
  std::int64_t remaining = width_of(font, view.substr(0, pos));
  // Strictly less, so that a pixel column remains for the caret.
  if (pos == 0 || remaining < visible_width) return 0;
  for (std::size_t offset = 0; offset < pos;) {
    remaining -= menu_draw::glyph_advance(font, menu_draw::next_char(view, offset));
    if (remaining < visible_width || offset >= pos) return offset;
  }
  return pos;
}

void TextField::draw(Canvas& canvas, const GuiAssets* assets, PixelRect rect, bool focused,
                     std::string_view placeholder) const {
  using menu_draw::saturating_add;
  canvas.fill_rect(rect, focused ? kFocusedBorder : kBorder);
  canvas.fill_rect({saturating_add(rect.x, 1), saturating_add(rect.y, 1), saturating_add(rect.width, -2),
                    saturating_add(rect.height, -2)},
                   kInside);

  const std::int32_t v = visible_width_of(rect.width);
  // The text is painted on a canvas as wide as the view, which cuts off whatever runs past it
  // before it reaches the field's border.
  Canvas scratch(static_cast<std::uint32_t>(v), kScratchHeight);
  const std::size_t s = scroll_start(assets, v);
  const std::string_view view = text;
  const auto width_from_s = [&](std::size_t end) { return width_of(assets, view.substr(s, end - s)); };

  const std::size_t sel_start = selection_start();
  const std::size_t sel_end = selection_end();
  // A selection that ends before the scroll position is skipped, and one that starts before it is
  // cut to it; otherwise `end - s` would wrap.
  if (focused && sel_start != sel_end && s < sel_end) {
    const std::int32_t x0 = width_from_s(std::max(sel_start, s));
    const std::int32_t x1 = std::min(v, width_from_s(sel_end));
    scratch.fill_rect({x0, 0, x1 - x0, kMarkRows}, kSelection);
  }

  const auto pos = static_cast<std::size_t>(cursor);
  const std::int32_t c = width_from_s(pos);
  const std::int32_t preedit_width = width_of(assets, preedit);
  if (!text.empty() || !preedit.empty()) {
    // The preedit is drawn between the two halves of the text and pushes the second one right by
    // its own width.
    const std::string_view before = view.substr(s, pos - s);
    scratch.draw_text(assets, 1, 1, before, kTextShadow, 255);
    scratch.draw_text(assets, 0, 0, before, kText, 255);
    scratch.draw_text(assets, saturating_add(c, 1), 1, preedit, kPreeditShadow, 255);
    scratch.draw_text(assets, c, 0, preedit, kPreedit, 255);
    const std::string_view after = view.substr(pos);
    const std::int32_t after_x = saturating_add(c, preedit_width);
    scratch.draw_text(assets, saturating_add(after_x, 1), 1, after, kTextShadow, 255);
    scratch.draw_text(assets, after_x, 0, after, kText, 255);
  }
  // While there is a preedit, its underline replaces both the caret and the placeholder.
  if (!preedit.empty()) {
    const std::int32_t from = std::max(c, 0);
    const std::int32_t to = std::min<std::int32_t>(v, saturating_add(c, preedit_width));
    scratch.fill_rect({from, kMarkRows, to - from, 1}, kUnderline);
  } else {
    if (text.empty() && !placeholder.empty()) scratch.draw_text_shadowed(assets, 0, 0, placeholder, kPlaceholder);
    if (focused) {
      const std::int32_t from = std::max(c, 0);
      const std::int32_t to = std::min<std::int32_t>(v, saturating_add(c, 1));
      scratch.fill_rect({from, 0, to - from, kMarkRows}, kCaret);
    }
  }
  canvas.draw_canvas(scratch, saturating_add(rect.x, kTextInset), saturating_add(rect.y, kFieldTop));
}

}  // namespace loam
