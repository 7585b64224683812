/*
 * Steps through a UTF-8 line by character and by word, counts its UTF-16 length, and opens and
 * paints the chat line. Painting leaves the field unchanged: its scroll start picks the first byte
 * shown, and widths measured from there place selection, text, preedit and caret on a scratch
 * canvas, which is blended over the band. Opening stamps the time from which the caret's blink is
 * counted.
 */
#include "gui/chat_input.h"

#include <algorithm>
#include <chrono>

#include "gui/text_drawing.h"

namespace loam::chat_input {
namespace {

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0u) == 0x80u; }

}  // namespace

// Goes back one byte, then on over continuation bytes to the lead byte: in "aé" (61 C3 A9)
// position 3 first reaches A9, then returns 1. pos must not exceed the text's size.
std::size_t prev_char_boundary(std::string_view text, std::size_t pos) {
  if (pos == 0) return 0;
  std::size_t i = pos - 1;
  while (i > 0 && is_continuation(text[i])) --i;
  return i;
}

std::size_t next_char_boundary(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return text.size();
  std::size_t i = pos + 1;
  while (i < text.size() && is_continuation(text[i])) ++i;
  return i;
}

// Searching bytes is enough, since 0x20 never occurs inside a multi-byte UTF-8 character. In "ab
// cd" forward from 0 gives 4; backward from 6 gives 4, and from 4 gives 0.
std::size_t word_boundary(std::string_view text, std::size_t pos, bool forward) {
  if (forward) {
    const std::size_t space = text.find(' ', pos);
    if (space == std::string_view::npos) return text.size();
    const std::size_t word = text.find_first_not_of(' ', space);
    return word == std::string_view::npos ? text.size() : word;
  }
  std::size_t i = pos;
  while (i > 0 && text[i - 1] == ' ') --i;
  if (i == 0) return 0;
  while (i > 0 && text[i - 1] != ' ') --i;
  return i;
}

std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (char c : text) {
    // Without the cast a signed char from 0x80 up would be negative and count as ASCII.
    // Continuation bytes match neither branch, so C3 A9 counts 1 and F0 9F 98 80 counts 2.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80 || (byte >= 0xC0 && byte < 0xF0)) {
      units += 1;
    } else if (byte >= 0xF0) {
      units += 2;
    }
  }
  return units;
}

}  // namespace loam::chat_input

namespace loam::chat_input {
namespace {

constexpr std::int32_t kBandHeight = 12;
constexpr std::int32_t kBandBottom = 14;
constexpr std::int32_t kMarkRows = 10;
constexpr std::uint32_t kBand = 0x80000000;
constexpr std::uint32_t kSelection = 0xFFFF0000;  // opaque blue
constexpr std::uint32_t kCaret = 0xFFD0D0D0;
constexpr std::uint32_t kText = 0xE0E0E0;
constexpr std::uint32_t kTextShadow = 0x383838;
constexpr std::uint32_t kPreedit = 0xFFFFFF;
constexpr std::uint32_t kPreeditShadow = 0x3F3F3F;
constexpr std::uint32_t kUnderline = 0xFFFFFFFF;

std::int32_t width_of(const GuiAssets* assets, std::string_view text) {
  std::int64_t width = 0;
  for (std::size_t offset = 0; offset < text.size();)
    width += menu_draw::glyph_advance(assets, menu_draw::next_char(text, offset));
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(width, INT32_MIN, INT32_MAX));
}

void draw_shadowed(Canvas& canvas, const GuiAssets* assets, std::int32_t x, std::string_view text, std::uint32_t colour,
                   std::uint32_t shadow) {
  canvas.draw_text(assets, menu_draw::saturating_add(x, 1), 1, text, shadow, 255);
  canvas.draw_text(assets, x, 0, text, colour, 255);
}

// The caret shows for the first 300 ms and hides for the next 300: 299 / 300 is 0, 300 / 300 is 1.
// A field with no opening time has a steady caret.
bool caret_visible(const TextField& field, TextField::Clock::time_point now) {
  if (!field.opened_at) return true;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - *field.opened_at).count();
  // Before the opening (a clock read earlier than it) counts as the first visible phase.
  return elapsed < 0 || (elapsed / kCaretBlinkMillis) % 2 == 0;
}

}  // namespace

void open(TextField& field, bool with_slash, TextField::Clock::time_point now) {
  field.open = true;
  field.dragging = false;
  field.last_click.reset();
  field.opened_at = now;
  field.text.assign(with_slash ? 1 : 0, '/');
  field.cursor = field.anchor = field.text.size();
  field.preedit.clear();
  field.unsent_line.clear();
  field.chat_scroll = 0;
  field.history_index = field.history.size();
}

void draw(const TextField& field, Canvas& canvas, const GuiAssets* assets, TextField::Clock::time_point now) {
  using menu_draw::saturating_add;
  const std::int32_t w = canvas.width;
  const std::int32_t h = canvas.height;
  canvas.fill_rect({2, saturating_add(h, -kBandBottom), std::max(saturating_add(w, -4), 0), kBandHeight}, kBand);

  // The scratch canvas ends where the shown text must end, which cuts long lines: a canvas 320
  // wide gives 312 columns, placed at 4 to 315 inside the band's 2 to 317. A tiny canvas still
  // gets 1 column.
  const std::int32_t v = std::max(saturating_add(w, -8), 1);
  Canvas scratch(static_cast<std::uint32_t>(v), kBandHeight);
  const std::size_t s = field.scroll_start(assets, v);
  const std::string_view text = field.text;
  // end must not lie before s: the unsigned difference would wrap, and the whole rest of the line
  // would be measured.
  const auto width_from_s = [&](std::size_t end) { return width_of(assets, text.substr(s, end - s)); };

  const std::size_t sel_start = field.selection_start();
  const std::size_t sel_end = field.selection_end();
  if (sel_start != sel_end && s < sel_end) {
    const std::int32_t x0 = width_from_s(std::max(sel_start, s));
    const std::int32_t x1 = std::min(v, width_from_s(sel_end));
    scratch.fill_rect({x0, 0, x1 - x0, kMarkRows}, kSelection);
  }

  const auto pos = static_cast<std::size_t>(field.cursor);
  const std::int32_t c = width_from_s(pos);
  const std::int32_t preedit_width = width_of(assets, field.preedit);
  draw_shadowed(scratch, assets, 0, text.substr(s, pos - s), kText, kTextShadow);
  draw_shadowed(scratch, assets, c, field.preedit, kPreedit, kPreeditShadow);
  draw_shadowed(scratch, assets, saturating_add(c, preedit_width), text.substr(pos), kText, kTextShadow);
  if (!field.preedit.empty()) {
    const std::int32_t from = std::max(c, 0);
    const std::int32_t to = std::min<std::int32_t>(v, saturating_add(c, preedit_width));
    scratch.fill_rect({from, kMarkRows, to - from, 1}, kUnderline);
  } else if (caret_visible(field, now)) {
    const std::int32_t from = std::max(c, 0);
    const std::int32_t to = std::min<std::int32_t>(v, saturating_add(c, 1));
    scratch.fill_rect({from, 0, to - from, kMarkRows}, kCaret);
  }
  // Text row 0 lands two rows below the band's top, and the underline in row 10 falls just under
  // the band.
  canvas.draw_canvas(scratch, 4, saturating_add(h, -kBandHeight));
}

}  // namespace loam::chat_input
