#pragma once

// The menu window's event handler: pointer moves and drags, presses on widgets and lists with their
// double clicks, releases, the wheel, and the dispatch of every other event kind. Keyboard and input
// method events go on to menu_keys. Main thread only.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "menu/menu_app.h"

namespace loam {

enum class PackListSide : std::uint8_t { None, Available, Selected };

// What the pointer is over: a widget, a pack row, both or neither.
struct HoverTarget {
  std::optional<std::uint64_t> widget;
  PackListSide side = PackListSide::None;
  std::uint64_t row = 0;
  friend bool operator==(const HoverTarget&, const HoverTarget&) = default;
};

namespace menu {

// A world row's second press this soon after the first starts the world.
inline constexpr std::chrono::nanoseconds kWorldDoubleClick{350'000'000};

void on_window_event(MenuApp& app, platform::ActiveEventLoop& loop, platform::WindowId id,
                     const platform::WindowEvent& event);

// Whether the pointer is over the widget's control: the list rows of the sound, video and
// accessibility screens are tested by their screen's own rows, every other widget by its rectangle.
bool control_hovered(const MenuApp& app, const MenuWidget& widget, std::int32_t gx, std::int32_t gy);
HoverTarget hover_target(const MenuApp& app, const std::vector<MenuWidget>& widgets, std::int32_t gx, std::int32_t gy);
// The first enabled widget whose control is under the point.
const MenuWidget* widget_under(const MenuApp& app, const std::vector<MenuWidget>& widgets, std::int32_t gx,
                               std::int32_t gy);

// The wheel's amount in rows: lines, or pixels / 20; a whole notch each with discrete scrolling; times
// the wheel sensitivity. Not finite: 0.
double wheel_amount(const platform::event::MouseWheel& wheel, const VideoSettings& video);
// Adds `amount` to a list's remainder and scrolls it by the whole rows, at most to `last`.
void scroll_list(std::uint64_t& scroll, double& remainder, double amount, std::uint64_t last);
// The rows of the world list a GUI of height `gh` shows, at least one.
std::uint64_t world_rows_shown(std::int32_t gh);

// Ends every slider and scrollbar drag; a focus loss also drops the pending slider click and the
// create-world field's composition.
void end_drags(MenuApp& app, bool focus_lost);

}  // namespace menu
}  // namespace loam
