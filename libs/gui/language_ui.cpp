#include "gui/language_ui.h"

#include <algorithm>
#include <cmath>

#include "core/saturating.h"
#include "gui/text_component.h"
#include "gui/text_drawing.h"
#include "platform/text_case.h"

namespace loam {
namespace {

using text_component::translate;

constexpr std::int32_t kListTop = 36;
constexpr std::int32_t kListChrome = 89;
constexpr std::int32_t kRowHeight = 18;
constexpr std::int32_t kHalfListWidth = 135;
constexpr std::int32_t kScrollbarOffset = 140;
constexpr std::int32_t kScrollbarWidth = 6;
constexpr std::int32_t kMinThumb = 32;
constexpr std::uint32_t kListBackground = 0xA0000000;
constexpr std::uint32_t kSelectedFrame = 0xFFA0A0A0;
constexpr std::uint32_t kSelectedInside = 0xFF000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kNote = 0xBABABA;

std::u16string utf16_units(std::string_view text) {
  std::u16string units;
  for (std::size_t offset = 0; offset < text.size();) {
    const auto code = static_cast<std::uint32_t>(menu_draw::next_char(text, offset));
    if (code >= 0x10000) {
      units += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(code);
    }
  }
  return units;
}

struct Geometry {
  std::int64_t list_height;  // L
  std::int64_t rows;         // R
  std::int64_t count;        // N
  std::int64_t max_scroll() const { return std::max<std::int64_t>(count - rows, 0); }
};

Geometry geometry(const LanguageScreen& state, std::int32_t gui_height) {
  const std::int64_t l = std::max<std::int64_t>(std::int64_t{gui_height} - kListChrome, 0);
  return {l, l / kRowHeight, static_cast<std::int64_t>(state.filtered().size())};
}

}  // namespace

LanguageScreen LanguageScreen::make(const GuiAssets& assets, std::int32_t gui_height) {
  LanguageScreen state;
  for (const auto& [code, definition] : assets.languages) {
    state.entries.push_back({code, definition.name, definition.region, definition.bidirectional});
  }
  std::stable_sort(state.entries.begin(), state.entries.end(), [](const LanguageEntry& a, const LanguageEntry& b) {
    return utf16_units(a.code) < utf16_units(b.code);
  });
  std::int64_t n = 0;
  if (assets.languages.contains(assets.language_code)) {
    state.selected_code = assets.language_code;
    const auto found = std::find_if(state.entries.begin(), state.entries.end(),
                                    [&](const LanguageEntry& e) { return e.code == assets.language_code; });
    n = found - state.entries.begin();
  }
  state.search = TextField::make("", language_ui::kSearchLimit);
  const Geometry g = geometry(state, gui_height);
  const std::int64_t centred = std::max<std::int64_t>(n - g.list_height / (2 * kRowHeight), 0);
  state.scroll = static_cast<std::uint64_t>(std::min(g.max_scroll(), centred));
  return state;
}

std::vector<const LanguageEntry*> LanguageScreen::filtered() const {
  std::vector<const LanguageEntry*> out;
  if (search.text.empty()) {
    for (const LanguageEntry& entry : entries) out.push_back(&entry);
    return out;
  }
  const std::string needle = platform::to_lower(search.text);
  for (const LanguageEntry& entry : entries) {
    if (platform::to_lower(entry.name).find(needle) != std::string::npos ||
        platform::to_lower(entry.region).find(needle) != std::string::npos)
      out.push_back(&entry);
  }
  return out;
}

namespace language_ui {

ScrollbarGeometry scrollbar_geometry(const LanguageScreen& state, std::int32_t gui_width, std::int32_t gui_height) {
  const Geometry g = geometry(state, gui_height);
  if (gui_height <= kListChrome || g.rows >= g.count) return {};
  const std::int32_t x = gui_width / 2 + kScrollbarOffset;
  const std::int64_t l = g.list_height;
  const std::int64_t thumb =
      std::min(std::max(l * l / (g.count * kRowHeight), std::min<std::int64_t>(l, kMinThumb)), l);
  const std::int64_t top = kListTop + (l - thumb) * static_cast<std::int64_t>(state.scroll) / (g.count - g.rows);
  return {true,
          {x, kListTop, kScrollbarWidth, static_cast<std::int32_t>(l)},
          {x, static_cast<std::int32_t>(top), kScrollbarWidth, static_cast<std::int32_t>(thumb)}};
}

bool entry_at(LanguageScreen& state, std::int32_t gui_width, std::int32_t gui_height, std::int32_t pointer_x,
              std::int32_t pointer_y) {
  const Geometry g = geometry(state, gui_height);
  const std::int64_t c = gui_width / 2;
  if (pointer_x < c - kHalfListWidth || pointer_y < kListTop || pointer_x >= c + kHalfListWidth ||
      pointer_y >= kListTop + g.list_height)
    return false;
  const std::int64_t row = (std::int64_t{pointer_y} - kListTop) / kRowHeight;
  if (row >= g.rows) return false;
  const std::vector<const LanguageEntry*> shown = state.filtered();
  const std::uint64_t index = state.scroll + static_cast<std::uint64_t>(row);
  if (index >= shown.size()) return false;
  state.selected_code = shown[index]->code;
  return true;
}

void select_relative(LanguageScreen& state, bool forward, std::int32_t gui_height) {
  const std::vector<const LanguageEntry*> shown = state.filtered();
  if (shown.empty()) return;
  const auto n = static_cast<std::int64_t>(shown.size());
  std::int64_t next = 0;
  if (state.selected_code) {
    const auto found = std::find_if(shown.begin(), shown.end(),
                                    [&](const LanguageEntry* e) { return e->code == *state.selected_code; });
    if (found != shown.end()) {
      const std::int64_t i = found - shown.begin();
      next = forward ? std::min(i + 1, n - 1) : std::max<std::int64_t>(i - 1, 0);
    }
  }
  state.selected_code = shown[static_cast<std::size_t>(next)]->code;
  const std::int64_t r = std::max<std::int64_t>(geometry(state, gui_height).rows, 1);
  const auto scroll = static_cast<std::int64_t>(state.scroll);
  if (next < scroll) {
    state.scroll = static_cast<std::uint64_t>(next);
  } else if (next >= scroll + r) {
    state.scroll = static_cast<std::uint64_t>(next + 1 - r);
  }
}

void search_changed(LanguageScreen& state, std::int32_t gui_height) {
  state.selected_code.reset();
  const auto top = static_cast<std::uint64_t>(geometry(state, gui_height).max_scroll());
  state.scroll = std::min(state.scroll, top);
}

void scroll_wheel(LanguageScreen& state, double amount, std::int32_t gui_height) {
  if (!std::isfinite(amount)) return;
  const double x = amount + state.wheel_remainder;
  const std::int32_t k = saturating_cast<std::int32_t>(x);
  state.wheel_remainder = x - k;
  const auto top = static_cast<std::uint64_t>(geometry(state, gui_height).max_scroll());
  std::uint64_t next = state.scroll;
  if (k > 0) {
    next = next > static_cast<std::uint64_t>(k) ? next - static_cast<std::uint64_t>(k) : 0;
  } else {
    next += static_cast<std::uint64_t>(-std::int64_t{k});
  }
  state.scroll = std::min(top, next);
}

bool press_scrollbar(LanguageScreen& state, std::int32_t gui_width, std::int32_t gui_height, std::int32_t pointer_x,
                     std::int32_t pointer_y) {
  const ScrollbarGeometry bar = scrollbar_geometry(state, gui_width, gui_height);
  const PixelRect& t = bar.track;
  if (!bar.shown || pointer_x < t.x || pointer_x >= t.x + t.width || pointer_y < t.y || pointer_y >= t.y + t.height)
    return false;
  state.scrollbar_held = true;
  drag_scrollbar(state, gui_width, gui_height, pointer_y);
  return true;
}

bool drag_scrollbar(LanguageScreen& state, std::int32_t gui_width, std::int32_t gui_height, std::int32_t pointer_y) {
  if (!state.scrollbar_held) return false;
  // Typing into the search while the bar is held can leave no scrollbar at all (or no entries):
  // the drag ends there instead of dividing by the vanished list.
  const ScrollbarGeometry bar = scrollbar_geometry(state, gui_width, gui_height);
  if (!bar.shown) {
    state.scrollbar_held = false;
    return false;
  }
  const Geometry g = geometry(state, gui_height);
  const std::int64_t thumb = bar.thumb.height;
  const std::int64_t travel = g.list_height - thumb;
  const std::int64_t u = travel < 2 ? 1 : travel;
  const std::int64_t t = std::clamp<std::int64_t>(std::int64_t{pointer_y} - (kListTop + thumb / 2), 0, u);
  const double scroll =
      std::round(static_cast<double>(g.max_scroll()) * static_cast<double>(t) / static_cast<double>(u));
  state.scroll = static_cast<std::uint64_t>(scroll);
  return true;
}

void draw(const LanguageScreen& state, Canvas& canvas, const GuiAssets& assets, bool search_focused) {
  const std::int32_t c = canvas.width / 2;
  const std::int32_t h = canvas.height;
  canvas.draw_centered_text(&assets, c, 4, translate(&assets, "options.language.title", "Language"), kWhite);
  state.search.draw(canvas, &assets, {c - 100, 17, 200, 15}, search_focused,
                    translate(&assets, "gui.language.search", "Search..."));
  const Geometry g = geometry(state, h);
  const auto list_height = static_cast<std::int32_t>(g.list_height);
  canvas.fill_rect({c - kHalfListWidth, kListTop, 2 * kHalfListWidth, list_height}, kListBackground);
  const std::vector<const LanguageEntry*> shown = state.filtered();
  for (std::int64_t o = 0; o < g.rows; ++o) {
    const std::uint64_t index = state.scroll + static_cast<std::uint64_t>(o);
    if (index >= shown.size()) break;
    const LanguageEntry& entry = *shown[index];
    const auto top = static_cast<std::int32_t>(kListTop + kRowHeight * o);
    if (state.selected_code == entry.code) {
      canvas.fill_rect({c - kHalfListWidth, top, 2 * kHalfListWidth, kRowHeight}, kSelectedFrame);
      canvas.fill_rect({c - kHalfListWidth + 1, top + 1, 2 * kHalfListWidth - 2, kRowHeight - 2}, kSelectedInside);
    }
    canvas.draw_centered_text(&assets, c, top + 5, entry.name + " (" + entry.region + ")", kWhite);
  }
  const ScrollbarGeometry bar = scrollbar_geometry(state, canvas.width, h);
  if (bar.shown) {
    canvas.draw_gui_sprite(assets.scroller_background.image, bar.track, assets.scroller_background.scaling);
    canvas.draw_gui_sprite(assets.scroller.image, bar.thumb, assets.scroller.scaling);
  }
  canvas.draw_centered_text(
      &assets, c, h - 44,
      translate(&assets, "options.languageAccuracyWarning", "Language translations may not be 100% accurate"), kNote);
}

}  // namespace language_ui

namespace menu {

bool is_double_click(std::string_view name, std::chrono::steady_clock::time_point now,
                     const std::optional<LastClick>& last_click) {
  return last_click && last_click->first == name && text_field::within_double_click(last_click->second, now);
}

}  // namespace menu
}  // namespace loam
