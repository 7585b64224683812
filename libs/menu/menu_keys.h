#pragma once

// The menu's keyboard and input-method half of the window-event handler: global keys, Escape and
// Enter, Tab focus cycling, arrows on lists and sliders, and the text fields with the clipboard.
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "menu/menu_app.h"

namespace loam::menu {

// Every insertion keeps a menu text field within this many UTF-16 units.
inline constexpr std::size_t kMenuTextLimit = 32;

void on_key(MenuApp& app, platform::ActiveEventLoop& loop, const platform::event::KeyboardInput& key);
void on_ime(MenuApp& app, const platform::event::Ime& ime);

// Whether the text holds a character a field would keep: not a control character, DEL or the
// section sign.
bool has_insertable_char(std::string_view text);
// The position of the widget in the focus list that acts as `id` does.
std::optional<std::size_t> focus_position(std::span<const std::uint64_t> focus_list, std::uint64_t id);
// Leaves the language screen without applying a language.
void close_language_screen(MenuApp& app);
// Moves the focus to the next enabled widget, or the previous one with Shift.
void cycle_focus(MenuApp& app);

}  // namespace loam::menu
