/*
 * Lays out chat messages as wrapped lines and either draws them or finds the link under the
 * cursor. Messages are walked from newest to oldest, each is wrapped to the layout's width, and
 * the resulting lines are stacked upwards from the bottom. Drawing and click testing both go
 * through build_lines and measure with text_width, so links are clickable where they appear,
 * provided both get the same messages, scroll and canvas height. Layout is done in unscaled chat
 * units, and the scale is applied only when converting to canvas pixels. Byte offsets tie each
 * line back to its message, which is how the bold prefix and marked ranges survive wrapping.
 */
#include "hud/chat_hud.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <variant>

#include "core/saturating.h"
#include "gui/text_component.h"
#include "gui/text_drawing.h"

namespace loam::chat_hud {
namespace {

constexpr float kMinScale = 0.001f;
constexpr double kMinFade = 0.00001;
constexpr std::int32_t kScaledLineHeight = 10;

// Prefix characters are drawn bold and count one pixel wider. The test must come before next_char,
// which moves the offset on.
std::int32_t advance_at(const GuiAssets* assets, std::string_view text, std::size_t& offset, std::size_t prefix_bytes) {
  const bool in_prefix = offset < prefix_bytes;
  return menu_draw::glyph_advance(assets, menu_draw::next_char(text, offset)) + (in_prefix ? 1 : 0);
}

// The width of `text` whose first byte sits at `message_offset` of a message with `prefix_bytes`.
std::int64_t width_in_message(const GuiAssets* assets, std::string_view text, std::size_t message_offset,
                              std::size_t prefix_bytes) {
  // Used for the tail carried over by a word wrap: the tail may still begin inside the prefix, so
  // each character is tested at its position in the whole message.
  std::int64_t width = 0;
  for (std::size_t offset = 0; offset < text.size();) {
    const bool in_prefix = message_offset + offset < prefix_bytes;
    width += menu_draw::glyph_advance(assets, menu_draw::next_char(text, offset)) + (in_prefix ? 1 : 0);
  }
  return width;
}

// The line being filled by wrap_text. Its text is one unbroken run of message bytes beginning at
// `start`, which lets build_lines map marked ranges by simple subtraction.
struct CurrentLine {
  std::string text;
  std::int64_t width = 0;
  std::size_t prefix_bytes = 0;
  std::size_t start = 0;
  std::optional<std::size_t> break_mark;  // just after the line's last space

  void append(std::string_view ch, std::size_t offset, std::int64_t ch_width, bool in_prefix) {
    // The start is taken at the first character rather than at the break, so spaces dropped there
    // are not counted into the line.
    if (text.empty()) start = offset;
    text += ch;
    width += ch_width;
    if (in_prefix) prefix_bytes += ch.size();
    if (ch == " ") break_mark = text.size();
  }
};

std::int32_t floor_scaled(float value, float scale) { return saturating_cast<std::int32_t>(std::floor(value * scale)); }
std::int32_t ceil_scaled(float value, float scale) { return saturating_cast<std::int32_t>(std::ceil(value * scale)); }

// Opacity as a byte, truncated: 0.1 becomes 25.
std::uint8_t line_alpha(const ChatLineLayout& layout) {
  return static_cast<std::uint8_t>(std::clamp(layout.text_opacity * 255.0f, 0.0f, 255.0f));
}

std::uint32_t with_alpha(std::uint32_t colour, std::uint8_t alpha) {
  return (colour & 0xFFFFFFu) | static_cast<std::uint32_t>(alpha) << 24;
}

// The shadow goes first, one pixel down and right, so that the text covers it where they overlap.
void draw_shadowed(Canvas& canvas, const GuiAssets* assets, std::int32_t x, std::int32_t y, std::string_view text,
                   std::uint32_t colour, std::uint32_t shadow, std::uint8_t alpha) {
  canvas.draw_text(assets, menu_draw::saturating_add(x, 1), menu_draw::saturating_add(y, 1), text, shadow, alpha);
  canvas.draw_text(assets, x, y, text, colour, alpha);
}

// The bottom edge of line i, in chat units.
std::int32_t line_bottom(const ChatLine& line, std::size_t i) {
  const std::int64_t g = std::int64_t{line.layout.bottom} - static_cast<std::int64_t>(i) * line.layout.line_height;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(g, INT32_MIN, INT32_MAX));
}

}  // namespace

std::optional<ChatLineLayout> line_layout(const ChatOptions& options, std::int32_t canvas_height, std::uint64_t age,
                                          bool open) {
  // An open chat shows messages of any age; a closed one drops them from age 200 on.
  if (!options.visible || !(open || age < kShownTicks)) return std::nullopt;
  const auto scale = static_cast<float>(options.scale);
  if (scale <= 0.0f || scale < kMinScale) return std::nullopt;
  double fade = 1.0;
  if (!open) {
    // Full strength up to age 180, then a quadratic fade over the last tenth: age 190 gives t =
    // 0.5 and a fade of 0.25.
    const double t = std::clamp((1.0 - static_cast<double>(age) / static_cast<double>(kShownTicks)) * 10.0, 0.0, 1.0);
    fade = t * t;
  }
  if (fade <= kMinFade) return std::nullopt;
  ChatLineLayout layout;
  layout.scale = scale;
  // Dividing by the scale keeps the chat's size on screen while the text changes size: a width
  // option of 1.0 means 320 pixels, which is 320 units at scale 1 and 640 at scale 0.5. The bottom
  // edge stays 40 pixels above the canvas's lower edge in the same way.
  const double width = std::floor(options.width * 280.0 + 40.0);
  layout.width = saturating_cast<std::int32_t>(std::ceil(static_cast<float>(width) / scale));
  layout.bottom = saturating_cast<std::int32_t>(std::floor((static_cast<float>(canvas_height) - 40.0f) / scale));
  layout.text_offset = saturating_cast<std::int32_t>(std::round(8.0 + 4.0 * options.line_spacing));
  const double height = std::floor((open ? options.height_focused : options.height_unfocused) * 160.0 + 20.0);
  layout.line_height = saturating_cast<std::int32_t>(std::trunc(9.0 * (1.0 + options.line_spacing)));
  // A height option of 1.0 gives 180; with no extra spacing that is 180 / 9 = 20 lines, with
  // spacing 1.0 it is 180 / 18 = 10. The test guards the division against a zero line height.
  layout.max_lines = layout.line_height > 0 ? saturating_cast<std::int32_t>(height) / layout.line_height : 0;
  // The text option runs from a floor of 0.1, so an option of 0 still leaves faint text, whereas
  // the background can vanish entirely.
  layout.text_opacity = static_cast<float>((options.text_opacity * 0.9 + 0.1) * fade);
  layout.background_opacity =
      static_cast<std::uint8_t>(std::clamp(options.background_opacity * fade * 255.0, 0.0, 255.0));
  return layout;
}

// Greedy wrapping, one character at a time. On overflow the line is cut at its last space, or
// right before the character if it has none. If every glyph were 6 wide, "aaa bbb" at width 36
// would overflow on the last b: "aaa" is emitted, "bb" is carried over with start 4, and the b
// joins it.
std::vector<WrappedLine> wrap_text(const GuiAssets* assets, std::string_view text, std::int32_t width,
                                   std::size_t prefix_bytes) {
  std::vector<WrappedLine> lines;
  CurrentLine line;
  const auto emit = [&](std::string value, std::size_t prefix, std::size_t start) {
    lines.push_back({std::move(value), prefix, start});
  };
  std::size_t offset = 0;
  // Characters past the limit are left out, which bounds the work for one message.
  for (std::size_t count = 0; offset < text.size() && count < kMaxWrappedCharacters; ++count) {
    const std::size_t at = offset;
    const bool in_prefix = at < prefix_bytes;
    const char32_t ch = menu_draw::next_char(text, offset);
    const std::string_view bytes = text.substr(at, offset - at);
    if (ch == U'\n') {
      emit(std::move(line.text), line.prefix_bytes, line.start);
      line = CurrentLine{.text = {}, .width = 0, .prefix_bytes = 0, .start = offset, .break_mark = std::nullopt};
      continue;
    }
    const std::int64_t ch_width = menu_draw::glyph_advance(assets, ch) + (in_prefix ? 1 : 0);
    const bool space = ch == U' ';
    // An empty line takes any character, even one wider than the limit, so a tiny width still
    // makes progress.
    if (line.width + ch_width <= width || line.text.empty()) {
      line.append(bytes, at, ch_width, in_prefix);
    } else if (line.break_mark) {
      const std::size_t cut = *line.break_mark;  // up to and including the space
      std::string before = line.text.substr(0, cut - 1);
      // The dropped space may itself belong to the prefix, in which case the prefix count has to
      // shrink with the text.
      const std::size_t before_prefix = std::min(before.size(), line.prefix_bytes);
      emit(std::move(before), before_prefix, line.start);
      CurrentLine rest;
      rest.text = line.text.substr(cut);
      rest.start = line.start + cut;
      // Whatever part of the prefix lies beyond the cut continues on the next line, so a long
      // prefix stays bold after wrapping.
      rest.prefix_bytes = line.prefix_bytes > cut ? line.prefix_bytes - cut : 0;
      rest.width = width_in_message(assets, rest.text, rest.start, prefix_bytes);
      line = std::move(rest);
      // A space that overflows right after the line's last space would open the new line, so it is
      // swallowed.
      if (!(space && line.text.empty())) line.append(bytes, at, ch_width, in_prefix);
    } else {
      emit(std::move(line.text), line.prefix_bytes, line.start);
      line = CurrentLine{.text = {}, .width = 0, .prefix_bytes = 0, .start = offset, .break_mark = std::nullopt};
      if (!space) line.append(bytes, at, ch_width, in_prefix);
    }
  }
  // An empty message still yields one empty line, but a trailing newline adds no extra one.
  if (!line.text.empty() || lines.empty()) emit(std::move(line.text), line.prefix_bytes, line.start);
  return lines;
}

// Width of the line's first `position` bytes, which is also the x offset of that byte. Positions
// past the end measure the whole line.
std::int32_t text_width(const GuiAssets* assets, const ChatLine& line, std::size_t position) {
  const std::string_view text = std::string_view(line.text).substr(0, std::min(position, line.text.size()));
  std::int64_t width = 0;
  for (std::size_t offset = 0; offset < text.size();) width += advance_at(assets, text, offset, line.prefix_bytes);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(width, INT32_MIN, INT32_MAX));
}

std::optional<ChatLines> build_lines(const GuiAssets& assets, std::span<const StampedMessage> messages,
                                     std::uint64_t now, bool open, std::uint64_t scroll, std::int32_t canvas_height) {
  // Age 0 gives the unfaded layout, so none here means the chat as a whole is hidden, not that a
  // message has expired. The line count does not depend on age.
  const std::optional<ChatLineLayout> base = line_layout(assets.chat_options, canvas_height, 0, open);
  if (!base) return std::nullopt;
  const auto visible = static_cast<std::size_t>(std::max(base->max_lines, 0));
  std::vector<ChatLine> lines;
  for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
    // A closed chat cannot scroll, so it stops once the window is full; an open one wraps every
    // message because the scroll limit needs the total.
    if (!open && lines.size() >= visible) break;
    // A stamp later than `now` counts as age 0 instead of wrapping round to a huge unsigned age.
    const std::uint64_t age = now > it->stamp ? now - it->stamp : 0;
    const std::optional<ChatLineLayout> layout = line_layout(assets.chat_options, canvas_height, age, open);
    if (!layout) continue;
    const ChatMessage& message = it->message;
    const std::vector<WrappedLine> wrapped =
        wrap_text(&assets, message.text, std::max(layout->width, 1), message.prefix_bytes);
    // Lines are collected bottom first, so a message's last line comes before its first.
    for (auto w = wrapped.rbegin(); w != wrapped.rend(); ++w) {
      if (!open && lines.size() >= visible) break;
      ChatLine line{.click = message.click,
                    .text = w->text,
                    .marked = {},
                    .layout = *layout,
                    .prefix_bytes = w->prefix_bytes,
                    .error = message.error};
      const std::size_t start = w->start;
      const std::size_t end = start + w->text.size();
      for (const auto& [from, to] : message.marked) {
        // Cuts each message range to this line and makes it relative. For a line covering [6, 14),
        // the range [10, 20) becomes [4, 8); its remainder goes to the following lines, and a
        // range that misses the line leaves nothing.
        const std::size_t a = std::max(from, start);
        const std::size_t b = std::min(to, end);
        if (a < b) line.marked.emplace_back(a - start, b - start);
      }
      lines.push_back(std::move(line));
    }
  }
  const std::uint64_t largest = lines.size() > visible ? lines.size() - visible : 0;
  if (open) {
    // With 30 lines and 20 visible the limit is 10, so a scroll of 15 skips 10. Skipped lines come
    // off the front, which is the bottom of the window.
    const std::size_t skip = static_cast<std::size_t>(std::min(scroll, largest));
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(skip));
    if (lines.size() > visible) lines.resize(visible);
  }
  return ChatLines{std::move(lines), largest};
}

void draw_line_text(Canvas& canvas, const GuiAssets* assets, const ChatLine& line, std::int32_t x, std::int32_t y,
                    std::uint8_t alpha) {
  using menu_draw::saturating_add;
  const std::string_view text = line.text;
  const std::size_t prefix = std::min(line.prefix_bytes, text.size());
  // The prefix is drawn apart from the rest, which then starts at the width that text_width gives
  // for it, bold pixels included.
  if (prefix > 0) canvas.draw_bold_text_shadowed(assets, x, y, text.substr(0, prefix), kPrefixColour, alpha);
  const auto at = [&](std::size_t position) { return saturating_add(x, text_width(assets, line, position)); };
  const bool copies = line.click && std::holds_alternative<ChatClick::CopyText>(line.click->action);
  if (copies) {
    // `from` marks how far the text has been drawn. Ranges are taken in order, each is trimmed to
    // begin no earlier than `from`, and the gaps between them get the plain colour, so neither the
    // prefix nor an overlap is drawn twice.
    std::size_t from = prefix;
    for (const auto& [start, end] : line.marked) {
      const std::size_t a = std::max(start, from);
      if (a > from)
        draw_shadowed(canvas, assets, at(from), y, text.substr(from, a - from), kTextColour, kTextShadow, alpha);
      if (end > a)
        draw_shadowed(canvas, assets, at(a), y, text.substr(a, end - a), kMarkedColour, kMarkedShadow, alpha);
      from = std::max(from, end);
    }
    if (from < text.size())
      draw_shadowed(canvas, assets, at(from), y, text.substr(from), kTextColour, kTextShadow, alpha);
  } else {
    draw_shadowed(canvas, assets, at(prefix), y, text.substr(prefix), line.error ? kErrorColour : kTextColour,
                  line.error ? kErrorShadow : kTextShadow, alpha);
  }
  // File links keep the text colour and are underlined instead, in the pixel row 8 below the top
  // of the text.
  if (line.click && std::holds_alternative<ChatClick::OpenFile>(line.click->action)) {
    for (const auto& [start, end] : line.marked) {
      const std::int32_t x0 = at(start);
      canvas.fill_rect({x0, saturating_add(y, 8), at(end) - x0, 1}, with_alpha(kTextColour, alpha));
    }
  }
}

std::uint64_t draw(Canvas& canvas, const GuiAssets& assets, std::span<const StampedMessage> messages, std::uint64_t now,
                   bool open, std::uint64_t scroll) {
  const std::optional<ChatLines> built = build_lines(assets, messages, now, open, scroll, canvas.height);
  if (!built || built->lines.empty()) return 0;
  const std::vector<ChatLine>& lines = built->lines;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const ChatLineLayout& layout = lines[i].layout;
    const auto g = static_cast<float>(line_bottom(lines[i], i));
    const std::int32_t top = floor_scaled(g - static_cast<float>(layout.line_height), layout.scale);
    const std::int32_t right = ceil_scaled(static_cast<float>(layout.width) + 12.0f, layout.scale);
    canvas.fill_rect({0, top, right, ceil_scaled(g, layout.scale) - top},
                     static_cast<std::uint32_t>(layout.background_opacity) << 24);
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const ChatLine& line = lines[i];
    const ChatLineLayout& layout = line.layout;
    const float scale = layout.scale;
    const std::uint8_t alpha = line_alpha(layout);
    const auto g = static_cast<float>(line_bottom(line, i));
    const std::int32_t top = floor_scaled(g - static_cast<float>(layout.line_height), scale);
    canvas.fill_rect({0, top, ceil_scaled(2.0f, scale), ceil_scaled(g, scale) - top},
                     with_alpha(kSideBarColour, alpha));
    const std::int32_t x = floor_scaled(4.0f, scale);
    const std::int32_t y = floor_scaled(g - static_cast<float>(layout.text_offset), scale);
    if (scale == 1.0f) {
      draw_line_text(canvas, &assets, line, x, y, alpha);
      continue;
    }
    // Drawn at full size and scaled by nearest sampling: the font has no other sizes.
    const std::int32_t w = std::clamp(text_width(&assets, line, line.text.size()), 1, kMaxScaledLineWidth);
    Canvas scratch(static_cast<std::uint32_t>(w + 2), kScaledLineHeight);
    draw_line_text(scratch, &assets, line, 0, 0, alpha);
    const std::int32_t columns = ceil_scaled(static_cast<float>(w + 2), scale);
    const std::int32_t rows = ceil_scaled(static_cast<float>(kScaledLineHeight), scale);
    for (std::int32_t j = 0; j < rows; ++j) {
      // Each target pixel looks up its source by dividing by the scale: at 0.5 the 10 rows become
      // 5, read from rows 0, 2, 4, 6 and 8. The bounds test catches a quotient that rounding
      // pushes past the edge.
      const std::int32_t sy = saturating_cast<std::int32_t>(static_cast<float>(j) / scale);
      if (sy < 0 || sy >= scratch.height) continue;
      for (std::int32_t i2 = 0; i2 < columns; ++i2) {
        const std::int32_t sx = saturating_cast<std::int32_t>(static_cast<float>(i2) / scale);
        if (sx < 0 || sx >= scratch.width) continue;
        const std::uint32_t stored = scratch.pixel(sx, sy);
        // Untouched scratch pixels are transparent and are skipped, leaving the background already
        // on the canvas.
        if ((stored >> 24) == 0) continue;
        canvas.blend_pixel(menu_draw::saturating_add(x, i2), menu_draw::saturating_add(y, j),
                           menu_draw::store_colour(stored));
      }
    }
  }
  return built->largest_scroll;
}

std::optional<ChatClick> click_at(const GuiAssets& assets, std::span<const StampedMessage> messages,
                                  std::uint64_t scroll, std::int32_t canvas_height, std::int32_t x, std::int32_t y) {
  // An open chat ignores age, so passing 0 as the time changes nothing.
  const std::optional<ChatLines> built = build_lines(assets, messages, 0, true, scroll, canvas_height);
  if (!built) return std::nullopt;
  for (std::size_t i = 0; i < built->lines.size(); ++i) {
    const ChatLine& line = built->lines[i];
    const float scale = line.layout.scale;
    const auto g = static_cast<float>(line_bottom(line, i));
    const std::int32_t y0 = floor_scaled(g - static_cast<float>(line.layout.text_offset), scale);
    // The hit area is the 9 units of text height, not the whole row, so extra line spacing is not
    // clickable.
    const std::int32_t y1 = menu_draw::saturating_add(y0, ceil_scaled(9.0f, scale));
    for (const auto& [start, end] : line.marked) {
      const std::int32_t left = floor_scaled(4.0f, scale);
      // The left edge rounds down and the right edge up, so a narrow link at a small scale keeps
      // at least a pixel of width. Both areas are half-open.
      const std::int32_t x0 =
          menu_draw::saturating_add(left, floor_scaled(static_cast<float>(text_width(&assets, line, start)), scale));
      const std::int32_t x1 =
          menu_draw::saturating_add(left, ceil_scaled(static_cast<float>(text_width(&assets, line, end)), scale));
      if (x0 <= x && x < x1 && y0 <= y && y < y1) return line.click;
    }
  }
  return std::nullopt;
}

// Records where the argument lands while joining the segments: a literal of 6 bytes followed by
// "a.png" gives the range [6, 11). A template that uses the argument twice yields two ranges.
MarkedFill fill_marked(std::string_view templ, std::string_view argument) {
  const auto segments = text_component::parse_template(templ);
  if (!segments) return {std::string(templ), {}};
  MarkedFill result;
  for (const text_component::TemplateSegment& segment : *segments) {
    if (const auto* text = std::get_if<std::string>(&segment)) {
      result.text += *text;
    } else if (std::get<std::size_t>(segment) == 0) {
      const std::size_t start = result.text.size();
      result.text += argument;
      // An empty argument would make a range with nothing to click or colour, so none is added.
      if (!argument.empty()) result.ranges.emplace_back(start, result.text.size());
    } else {
      // Any other index discards what was built so far and returns the raw template without
      // ranges, as for one that does not parse.
      return {std::string(templ), {}};
    }
  }
  return result;
}

std::string rate_text(float rate) {
  std::array<char, 64> buffer{};
  // Written as a negation so that NaN, which fails every comparison, takes the plain path too.
  if (!(rate < 0.001f)) {
    const auto plain = std::to_chars(buffer.data(), buffer.data() + buffer.size(), rate, std::chars_format::fixed);
    return std::string(buffer.data(), plain.ptr);
  }
  const auto scientific =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), rate, std::chars_format::scientific);
  const std::string_view text(buffer.data(), scientific.ptr);
  const std::size_t e = text.find('e');
  if (e == std::string_view::npos) return std::string(text);  // an infinity has no exponent
  std::string mantissa(text.substr(0, e));
  // Gives the mantissa at least one decimal and strips the exponent's padding: 0.0005 comes out of
  // to_chars as "5e-04" and is returned as "5.0E-4", and zero becomes "0.0E0".
  if (mantissa.find('.') == std::string::npos) mantissa += ".0";
  int exponent = 0;
  std::string_view digits = text.substr(e + 1);
  // std::from_chars does not accept a leading plus sign, so it has to go first or the exponent
  // would stay 0.
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
  return mantissa + "E" + std::to_string(exponent);
}

}  // namespace loam::chat_hud
