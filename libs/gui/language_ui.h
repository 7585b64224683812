#pragma once

// The language screen: the available languages sorted by code, the search filter, selection by
// pointer and keys, the wheel and the scrollbar, and its drawing. The menu and the in-game option
// page each keep their own state.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/canvas.h"
#include "gui/menu_assets.h"
#include "gui/text_field.h"

namespace loam {

struct LanguageEntry {
  std::string code;
  std::string name;
  std::string region;
  bool bidirectional = false;
};

struct LanguageScreen {
  std::vector<LanguageEntry> entries;
  TextField search;
  std::optional<std::string> selected_code;
  std::uint64_t scroll = 0;
  double wheel_remainder = 0;
  bool scrollbar_held = false;

  static LanguageScreen make(const GuiAssets& assets, std::int32_t gui_height);
  // The entries matching the search text, in `entries` order.
  std::vector<const LanguageEntry*> filtered() const;
};

namespace language_ui {

inline constexpr std::size_t kSearchLimit = 32;

struct ScrollbarGeometry {
  bool shown = false;
  PixelRect track;
  PixelRect thumb;
};

void draw(const LanguageScreen& state, Canvas& canvas, const GuiAssets& assets, bool search_focused);
bool entry_at(LanguageScreen& state, std::int32_t gui_width, std::int32_t gui_height, std::int32_t pointer_x,
              std::int32_t pointer_y);
void select_relative(LanguageScreen& state, bool forward, std::int32_t gui_height);
void search_changed(LanguageScreen& state, std::int32_t gui_height);
void scroll_wheel(LanguageScreen& state, double amount, std::int32_t gui_height);
bool press_scrollbar(LanguageScreen& state, std::int32_t gui_width, std::int32_t gui_height, std::int32_t pointer_x,
                     std::int32_t pointer_y);
// Whether the scrollbar is still held; a drag while no scrollbar is shown ends the drag.
bool drag_scrollbar(LanguageScreen& state, std::int32_t gui_width, std::int32_t gui_height, std::int32_t pointer_y);
ScrollbarGeometry scrollbar_geometry(const LanguageScreen& state, std::int32_t gui_width, std::int32_t gui_height);

}  // namespace language_ui

namespace menu {

// A last click on a named list entry: its name and when it was.
using LastClick = std::pair<std::string, std::chrono::steady_clock::time_point>;
// A second press on the same name less than 250 ms after the last one.
bool is_double_click(std::string_view name, std::chrono::steady_clock::time_point now,
                     const std::optional<LastClick>& last_click);

}  // namespace menu
}  // namespace loam
