/*
 * Turns window events into changes of the menu's state and decides which of them need a new
 * picture. Each event for the menu's own window enters through on_window_event, which notes the
 * time of user input and then passes pointer, wheel and button events to the helpers above it.
 * Those helpers work in GUI coordinates kept in app.pointer_gui and find their target by testing
 * scrollbars, widgets and list rows in turn. A drag starts in one event, is continued by
 * pointer_moved and ends in end_drags, so its flags in app must survive between events and be
 * cleared on release and on loss of focus. Hover changes are found by comparing the target before
 * and after a move.
 */
#include "menu/menu_input.h"

#include <algorithm>
#include <cmath>

#include "core/power_of_ten.h"
#include "core/saturating.h"
#include "menu/menu_keys.h"
#include "menu/resource_pack.h"

namespace loam {
namespace {

namespace ev = platform::event;
namespace w = menu_widget;

// Compared with >= against whole milliseconds, so an idle time of exactly 60,000 ms does not count
// yet.
constexpr std::int64_t kAfkWakeMillis = 60'001;
// The 33 pixels above a scrolling option list plus the 33 below it, the same margins the hit tests
// use. A GUI height of 240 leaves a viewport of 174.
constexpr std::int32_t kListChrome = 66;
constexpr std::int32_t kRowPitch = 36;
constexpr std::int32_t kPackRowHeight = 34;
constexpr double kWheelPixelsPerRow = 20;
constexpr double kOptionListWheelPixels = 12;

// For these ids left_pressed puts off restarting the audio until the button is released; other
// widgets do it at the press.
bool is_slider(std::uint64_t id) {
  return id <= 10 || id == 23 || id == 28 || id == 29 || id == 35 || id == 37 || (id >= 43 && id <= 46) ||
         (id >= 49 && id <= 53);
}

// Not the same set as is_slider: ids 28 and 29 are sliders that leave the focus where it was.
bool takes_focus(std::uint64_t id) {
  return id <= 10 || (id >= 23 && id <= 27) || id == 35 || (id >= 37 && id <= 46) || (id >= 48 && id <= 53);
}

// Modifier changes and IME events are not counted here, so on their own they do not reset the idle
// time.
bool is_user_input(const platform::WindowEvent& event) {
  return std::holds_alternative<ev::KeyboardInput>(event) || std::holds_alternative<ev::CursorMoved>(event) ||
         std::holds_alternative<ev::MouseWheel>(event) || std::holds_alternative<ev::MouseInput>(event);
}

// Half-open on both axes: x 10 with width 20 covers 10 to 29. Comparing the offset with the width
// avoids forming x + width, which could overflow.
bool inside(const MenuWidget& widget, std::int32_t gx, std::int32_t gy) {
  return gx >= widget.x && gx - widget.x < widget.width && gy >= widget.y && gy - widget.y < widget.height;
}

// The id must lie in 37 to 46, which control_hovered checks first; another value would index
// outside the table. Id 42 maps to row 9, and 43 to 46 then map to rows 5 to 8.
std::uint8_t video_row_of(std::uint64_t id) {
  constexpr std::uint8_t kRows[] = {0, 1, 2, 3, 4, 9, 5, 6, 7, 8};  // ids 37 to 46
  return kRows[id - 37];
}

// The accessibility rows by their list bands, in the order they are tested.
std::optional<std::uint64_t> accessibility_control_at(double scroll, std::int32_t cx, std::int32_t gh, std::int32_t gx,
                                                      std::int32_t gy) {
  // Rows scrolled under the header or footer must not react, so the pointer has to be within the
  // visible part of the list.
  if (gy < 33 || gy >= gh - 33) return std::nullopt;
  const std::int32_t l = saturating_cast<std::int32_t>(scroll);
  // Two columns of 150 pixels with a 10-pixel gap at the centre. With cx at 160 the left one
  // covers 5 to 154 and the right one 165 to 314.
  const bool left = gx >= cx - 155 && gx < cx - 5;
  const bool right = gx >= cx + 5 && gx < cx + 155;
  struct Band {
    std::uint64_t id;
    bool right;
    std::int32_t top;
  };
  // Tops are positions in the unscrolled list. At scroll 100, id 52 with top 287 is hit from gy
  // 187 to 206. Bands in the same column do not overlap, so at most one id can match.
  constexpr Band kBands[] = {{48, true, 162}, {49, true, 187},  {50, false, 237},
                             {51, true, 237}, {52, false, 287}, {53, false, 87}};
  for (const Band& band : kBands) {
    if ((band.right ? right : left) && gy >= band.top - l && gy < band.top + 20 - l) return band.id;
  }
  return std::nullopt;
}

// Yields the text field that has the focus on the world creation screen, or null. The result
// depends on app.focused, so a caller that clears the focus has to fetch the field first.
TextField* create_world_field(MenuApp& app) {
  if (app.model.screen != MenuScreen::CreateWorld || !app.focused) return nullptr;
  if (*app.focused == w::kWorldName) return &app.model.world_creation.name;
  if (*app.focused == w::kSeed) return &app.model.world_creation.seed;
  return nullptr;
}

// The menu drew nothing new, but the pointer now shows another hover.
void redraw_hover(MenuApp& app) {
  app.needs_redraw = true;
  if (!app.live() && app.window) (*app.window)->request_redraw();
}

// Called while a volume slider is still being dragged, so the stored volume follows the pointer
// and does not wait for the release. Without audio there is nothing to update.
void store_ui_volume(MenuModel& model) {
  if (model.audio) model.audio->cells[0]->store(menu::ui_volume(model));
}

// A positive amount moves towards the top: offset 50 with amount 1 becomes 38. With content 300
// and gh 240 the largest offset is 300 - 174 = 126. Content shorter than the viewport gives a
// limit of 0, which also keeps the upper bound of the clamp from falling below the lower one.
double clamp_offset(double offset, double amount, double content, std::int32_t gh) {
  const double viewport = std::max(gh - kListChrome, 0);
  return std::clamp(offset - amount * kOptionListWheelPixels, 0.0, std::max(content - viewport, 0.0));
}

void pointer_moved(MenuApp& app, platform::PhysicalPosition position) {
  // Taken before the pointer is overwritten, since the comparison at the end needs the target
  // under the old position.
  const HoverTarget before = menu::hover_target(app, app.cached_widgets(), app.pointer_gui.x, app.pointer_gui.y);
  app.pointer = position;
  app.pointer_gui = menu::gui_pointer(position, app.window_size, app.scale);
  const auto [gw_u, gh_u] = app.gui_size();
  const auto gw = static_cast<std::int32_t>(gw_u);
  const auto gh = static_cast<std::int32_t>(gh_u);
  const std::int32_t gx = app.pointer_gui.x;
  const std::int32_t gy = app.pointer_gui.y;
  MenuModel& model = app.model;

  // The first flag says a drag used this move, the second that it changed a setting. The language
  // scrollbar changes no setting and so reports only the first.
  std::pair<bool, bool> drag{false, false};
  switch (model.screen) {
    case MenuScreen::Options: drag = options_ui::drag_fov_slider(app.fov_slider, gw, gx, model.video); break;
    case MenuScreen::Language:
      if (app.language_screen) drag.first = language_ui::drag_scrollbar(*app.language_screen, gw, gh, gy);
      break;
    case MenuScreen::Controls: drag = controls_ui::drag_sprint_slider(app.sprint_slider, gw, gx, model.video); break;
    case MenuScreen::Mouse: drag = mouse_ui::drag_slider(app.mouse_slider, gw, gx, model.video); break;
    case MenuScreen::MusicAndSounds: drag = sound_ui::drag_slider(app.sound_list, gw, gh, gx, gy, model.volumes); break;
    case MenuScreen::Video: drag = video_ui::pointer_moved(app.video_screen, gw, gh, gx, gy, model.video); break;
    case MenuScreen::Accessibility:
      drag = accessibility_ui::drag_slider(app.accessibility_list, gw, gh, gx, gy, model.video);
      break;
    default: break;
  }
  bool consumed = drag.first;
  // Only marks the settings as changed; writing them on every move of a drag would be wasteful.
  // Closing the window saves them if the mark is set.
  if (drag.second) {
    model.settings_dirty = true;
    if (model.screen == MenuScreen::MusicAndSounds) store_ui_volume(model);
  }

  // A held text field follows the pointer even outside its box. The widget is looked up because
  // its x and width are needed to turn gx into a position within the field. The final true stands
  // where a press passes the Shift state, so dragging acts like a click with Shift held.
  if (TextField* field = create_world_field(app); field != nullptr && field->dragging && model.gui_assets) {
    const std::vector<MenuWidget>& widgets = app.cached_widgets();
    const auto widget =
        std::find_if(widgets.begin(), widgets.end(), [&](const MenuWidget& m) { return m.id == *app.focused; });
    if (widget != widgets.end()) field->cursor_from_click(model.assets(), widget->width, gx - widget->x, true);
    consumed = true;
  }

  // A drag always refreshes the overlay. A plain move asks for a redraw only if the hover target
  // differs, so moving within one control costs no new picture.
  if (consumed) return app.invalidate_overlay();
  if (menu::hover_target(app, app.cached_widgets(), gx, gy) != before) redraw_hover(app);
}

// The old target is compared with what lies under (-1, -1). A pack row needs gy of at least 43, so
// no row can be hovered there, and any earlier list side already means a change.
void pointer_left(MenuApp& app) {
  const HoverTarget before = menu::hover_target(app, app.cached_widgets(), app.pointer_gui.x, app.pointer_gui.y);
  app.pointer_gui = {};
  app.pointer.reset();
  const MenuWidget* now = menu::widget_under(app, app.cached_widgets(), -1, -1);
  const std::optional<std::uint64_t> now_id = now != nullptr ? std::optional(now->id) : std::nullopt;
  if (now_id != before.widget || before.side != PackListSide::None) redraw_hover(app);
}

// The list scrollbars of the three option screens are grabbed beside the list's right edge.
bool grab_option_scrollbar(MenuApp& app, std::int32_t cx, std::int32_t gh, std::int32_t gx, std::int32_t gy) {
  // The switch only selects which screen's state and content height apply; the tests and the
  // writes below are shared.
  bool* dragging = nullptr;
  std::int32_t* start = nullptr;
  std::int32_t content = 0;
  switch (app.model.screen) {
    case MenuScreen::MusicAndSounds:
      dragging = &app.sound_list.scrollbar_dragging;
      start = &app.sound_list.drag_last_y;
      content = sound_ui::kContentHeight;
      break;
    case MenuScreen::Video:
      dragging = &app.video_screen.scrollbar_held;
      start = &app.video_screen.drag_last_y;
      content = video_ui::kContentHeight;
      break;
    case MenuScreen::Accessibility:
      dragging = &app.accessibility_list.scrollbar_dragging;
      start = &app.accessibility_list.drag_last_y;
      content = accessibility_ui::kContentHeight;
      break;
    default: return false;
  }
  // Content that fits in the viewport has no scrollbar to grab, so the press goes on to the
  // widgets.
  if (gh - kListChrome >= content) return false;
  // A strip 6 pixels wide: with cx at 160 it spans gx 323 to 328, between the two 33-pixel
  // margins.
  if (gx < cx + 163 || gx >= cx + 169 || gy < 33 || gy >= gh - 33) return false;
  *dragging = true;
  *start = gy;
  app.focused.reset();
  return true;
}

void press_world_row(MenuApp& app, std::uint64_t row, platform::Instant now, platform::ActiveEventLoop& loop) {
  MenuModel& model = app.model;
  // The empty space below the last world gives a row past the end; such a press keeps both
  // selection and focus.
  if (row >= model.worlds.size()) return;
  model.selected_world = row;
  app.focused.reset();
  // The interval has to be worked out before last_world_click is overwritten, or it would be zero
  // for every click. A click on another row starts a new pair, and a negative interval is not
  // taken as a double click.
  const bool same_row = app.last_world_click && app.last_world_click->first == row;
  const auto since = same_row ? now - app.last_world_click->second : platform::Instant::duration{};
  app.last_world_click = std::pair{row, now};
  if (same_row && since >= std::chrono::nanoseconds::zero() && since < menu::kWorldDoubleClick) {
    app.apply_action(loop, w::kPlaySelectedWorld);
  }
}

// The caller must have checked that language_screen is set, as it is dereferenced at once. A press
// that hits no entry leaves focus and IME alone.
void press_language_entry(MenuApp& app, std::int32_t gw, std::int32_t gh, std::int32_t gx, std::int32_t gy,
                          platform::Instant now, platform::ActiveEventLoop& loop) {
  LanguageScreen& language = *app.language_screen;
  if (!language_ui::entry_at(language, gw, gh, gx, gy)) return;
  app.focused.reset();
  if (app.window) (*app.window)->set_ime_allowed(false);
  // Clicks are paired by language code and not by row position. The check has to read the previous
  // click before this one replaces it, and the code is moved away only afterwards.
  std::string code = language.selected_code.value_or("");
  const bool twice = menu::is_double_click(code, now, app.last_language_click);
  app.last_language_click = std::pair{std::move(code), now};
  if (twice) app.apply_action(loop, w::kDone);
}

void press_pack_row(MenuApp& app, std::int32_t cx, std::int32_t gx, std::int32_t gy, platform::ActiveEventLoop& loop) {
  MenuModel& model = app.model;
  // The caller ensures gy is at least 43, so the cast cannot wrap. At gy 120 the row is 77 / 36 =
  // 2, and a scroll of 2 makes the index 4.
  const auto row = static_cast<std::uint64_t>((gy - 43) / kRowPitch);
  if (gx >= cx - 154 && gx < cx - 4) {
    const std::uint64_t index = row + model.available_pack_scroll;
    if (index < model.available_packs.size()) menu::select_resource_pack(model, model.available_packs[index]);
  } else if (gx >= cx + 4 && gx < cx + 154) {
    // The displayed index counts from the newest pack and has to be reversed for the model: with
    // five packs, index 0 selects entry 4. The index check before the subtraction keeps it from
    // wrapping.
    const std::uint64_t index = row + model.selected_pack_scroll;
    const std::uint64_t count = model.selected_packs.size();
    if (index >= count) return;
    // The selected list shows the newest pack first.
    model.selected_pack = count - 1 - index;
    // The first 35 pixels of a row remove the pack. The selection is set beforehand, so the action
    // already finds this pack selected.
    if (gx < cx + 39) app.apply_action(loop, w::kRemovePack);
  }
}

// Tries the targets in a fixed order: list scrollbars, widgets, then the rows of the screen's
// list. A press that none of them settles drops the focus.
void left_pressed(MenuApp& app, platform::ActiveEventLoop& loop, platform::Instant now) {
  // Negative coordinates mean that no pointer position is known, for example after the pointer
  // left. The window is then asked for the cursor so that the press lands where it really is.
  if ((app.pointer_gui.x < 0 || app.pointer_gui.y < 0) && app.window) {
    if (auto from_cursor = menu::pointer_from_cursor(**app.window, app.window_size, app.scale)) {
      app.pointer_gui = from_cursor->first;
      app.pointer = from_cursor->second;
    }
  }
  const auto [gw_u, gh_u] = app.gui_size();
  const auto gw = static_cast<std::int32_t>(gw_u);
  const auto gh = static_cast<std::int32_t>(gh_u);
  const std::int32_t cx = gw / 2;
  const std::int32_t gx = app.pointer_gui.x;
  const std::int32_t gy = app.pointer_gui.y;
  MenuModel& model = app.model;

  // Scrollbars are out of reach while assets load, but the widgets below can still be pressed.
  if (!model.asset_load) {
    if (model.screen == MenuScreen::Language && app.language_screen &&
        language_ui::press_scrollbar(*app.language_screen, gw, gh, gx, gy)) {
      app.focused.reset();
      return;
    }
    if (grab_option_scrollbar(app, cx, gh, gx, gy)) return;
  }

  // Laid out into a local, so the hit stays valid whatever apply_action does to the app's cached
  // widgets.
  const std::vector<MenuWidget> widgets = menu::layout_screen(model, app.geometry());
  if (const MenuWidget* hit = menu::widget_under(app, widgets, gx, gy)) {
    const MenuWidget widget = *hit;
    const bool shift = (app.modifiers & platform::kModShift) != 0;
    // A slider press is only noted here; left_released restarts the audio once the drag is over.
    // The language search field does not restart it at all.
    if (is_slider(widget.id)) {
      app.slider_click_pending = true;
    } else {
      app.slider_click_pending = false;
      if (widget.id != w::kLanguageSearch) menu::restart_audio(model);
    }
    // The focus is set before the action runs. The text field code below finds its field through
    // app.focused.
    if (takes_focus(widget.id)) app.focused = widget.id;
    app.apply_action(loop, widget.id);
    // Clicks in a text field are passed on relative to the widget's left edge, and Shift is taken
    // from the last modifier event.
    if (widget.id == w::kLanguageSearch && model.gui_assets && app.language_screen) {
      app.language_screen->search.cursor_from_click(model.assets(), widget.width, gx - widget.x, shift);
    }
    if (widget.id == w::kWorldName || widget.id == w::kSeed) {
      if (TextField* field = create_world_field(app); field != nullptr && model.gui_assets) {
        field->click_at(model.assets(), widget.width, gx - widget.x, shift, now);
      }
    }
    return;
  }

  // While the GUI assets load, a press beside the widgets changes nothing, not even the focus.
  if (model.asset_load) return;
  switch (model.screen) {
    case MenuScreen::SelectWorld:
      // The rows lie between gy 32 and gh - 80 in a strip 308 pixels wide. At gy 100 with a scroll
      // of 3 the row is 68 / 36 + 3 = 4. While worlds are being scanned the list takes no presses.
      if (!model.world_scan && gx >= cx - 154 && gx < cx + 154 && gy >= 32 && gy < gh - 80) {
        press_world_row(app, static_cast<std::uint64_t>((gy - 32) / kRowPitch) + model.world_scroll, now, loop);
        return;
      }
      break;
    case MenuScreen::Language:
      // With a language screen present the press ends here, even if it hits no entry, so the focus
      // is not cleared below.
      if (app.language_screen) return press_language_entry(app, gw, gh, gx, gy, now, loop);
      break;
    case MenuScreen::ResourcePacks:
      if (gy >= 43 && gy < gh - 82) return press_pack_row(app, cx, gx, gy, loop);
      break;
    default: break;
  }
  // Must come before the focus is reset, because create_world_field finds the field through it.
  // Clearing preedit drops text still being composed.
  if (TextField* field = create_world_field(app)) {
    field->preedit.clear();
    field->dragging = false;
  }
  app.focused.reset();
  if (model.screen == MenuScreen::CreateWorld && app.window) (*app.window)->set_ime_allowed(false);
}

// The language scrollbar is released here because end_drags does not touch it. The pending slider
// restart happens wherever the pointer is by now, as a drag may end far from its slider.
void left_released(MenuApp& app) {
  if (app.language_screen) app.language_screen->scrollbar_held = false;
  if (TextField* field = create_world_field(app)) field->dragging = false;
  if (app.slider_click_pending) {
    menu::restart_audio(app.model);
    app.slider_click_pending = false;
  }
  menu::end_drags(app, false);
}

void wheel(MenuApp& app, const ev::MouseWheel& event) {
  MenuModel& model = app.model;
  const double amount = menu::wheel_amount(event, model.video);
  const auto [gw_u, gh_u] = app.gui_size();
  const auto gw = static_cast<std::int32_t>(gw_u);
  const auto gh = static_cast<std::int32_t>(gh_u);
  const std::int32_t gx = app.pointer_gui.x;
  const std::int32_t gy = app.pointer_gui.y;

  // Here the wheel does not scroll but steps through the presets, and only over widget 63 on tab
  // 1. This branch comes before the asset_load test and checks for the assets itself.
  if (model.screen == MenuScreen::CreateWorld) {
    if (model.create_world_tab != 1) return;
    const std::vector<MenuWidget> widgets = menu::layout_screen(model, app.geometry());
    const MenuWidget* hit = menu::widget_under(app, widgets, gx, gy);
    const GuiAssets* assets = model.assets();
    // An amount of zero has to be refused: only amount > 0 is passed on as the direction, so zero
    // would count as a step forward.
    if (hit == nullptr || hit->id != 63 || amount == 0 || !std::isfinite(amount) || assets == nullptr ||
        !assets->world_presets) {
      return;
    }
    const bool alt = (app.modifiers & platform::kModAlt) != 0;
    // Wheel up steps back through the presets.
    model.world_creation.cycle_preset(assets->world_presets->normal, assets->world_presets->extended, alt, amount > 0);
    return;
  }
  if (model.asset_load) return;
  switch (model.screen) {
    case MenuScreen::SelectWorld:
      // The wheel stops with the last row at the foot of the panel: scrolling on would leave the panel
      // empty below it.
      menu::scroll_list(model.world_scroll, model.world_wheel, amount,
                        model.worlds.size() - std::min<std::uint64_t>(model.worlds.size(), menu::world_rows_shown(gh)));
      break;
    case MenuScreen::Language:
      if (app.language_screen) language_ui::scroll_wheel(*app.language_screen, amount, gh);
      break;
    case MenuScreen::MusicAndSounds:
      app.sound_list.scroll = clamp_offset(app.sound_list.scroll, amount, sound_ui::kContentHeight, gh);
      break;
    case MenuScreen::Video:
      app.video_screen.scroll = clamp_offset(app.video_screen.scroll, amount, video_ui::kContentHeight, gh);
      break;
    case MenuScreen::Accessibility:
      app.accessibility_list.scroll =
          clamp_offset(app.accessibility_list.scroll, amount, accessibility_ui::kContentHeight, gh);
      break;
    case MenuScreen::ResourcePacks:
      // The half of the screen under the pointer decides which list scrolls. The available list
      // can scroll until its last pack is the top row, and the test for empty keeps size - 1 from
      // wrapping.
      if (gx < gw / 2) {
        menu::scroll_list(model.available_pack_scroll, model.available_pack_wheel, amount,
                          model.available_packs.empty() ? 0 : model.available_packs.size() - 1);
      } else {
        // One row more than entries: the built-in resources below them.
        menu::scroll_list(model.selected_pack_scroll, model.selected_pack_wheel, amount, model.selected_packs.size());
      }
      break;
    default: break;
  }
}

}  // namespace

namespace menu {

// Controls inside scrolling lists are tested by the list's own geometry and current offset; the
// rest use their rectangle. Presses and hover both go through here, so what is highlighted is also
// what a click reaches.
bool control_hovered(const MenuApp& app, const MenuWidget& widget, std::int32_t gx, std::int32_t gy) {
  const auto [gw_u, gh_u] = app.gui_size();
  const auto gw = static_cast<std::int32_t>(gw_u);
  const auto gh = static_cast<std::int32_t>(gh_u);
  if (widget.id <= 10) return sound_ui::control_at(app.sound_list, gw, gh, gx, gy) == widget.id;
  if (widget.id >= 37 && widget.id <= 46) {
    return video_ui::control_at(gw, gh, gx, gy, app.video_screen.scroll) == video_row_of(widget.id);
  }
  if (widget.id >= 48 && widget.id <= 53) {
    return accessibility_control_at(app.accessibility_list.scroll, gw / 2, gh, gx, gy) == widget.id;
  }
  return inside(widget, gx, gy);
}

// The first enabled match in layout order wins, and disabled widgets let the pointer through. The
// result points into the given vector and is valid only as long as that vector is unchanged.
const MenuWidget* widget_under(const MenuApp& app, const std::vector<MenuWidget>& widgets, std::int32_t gx,
                               std::int32_t gy) {
  for (const MenuWidget& widget : widgets) {
    if (widget.enabled && control_hovered(app, widget, gx, gy)) return &widget;
  }
  return nullptr;
}

HoverTarget hover_target(const MenuApp& app, const std::vector<MenuWidget>& widgets, std::int32_t gx, std::int32_t gy) {
  HoverTarget target;
  if (const MenuWidget* widget = widget_under(app, widgets, gx, gy)) target.widget = widget->id;
  const MenuModel& model = app.model;
  // Also guarantees that k below is not negative, so the division and the remainder behave as row
  // and offset.
  if (model.screen != MenuScreen::ResourcePacks || gy < 43) return target;
  const auto [gw_u, gh_u] = app.gui_size();
  const std::int32_t cx = static_cast<std::int32_t>(gw_u) / 2;
  // At gy 114, k is 71: row 1 with offset 35, which falls in the gap. At gy 120, k is 77: row 2
  // with offset 5, a hit.
  const std::int32_t k = gy - 43;
  const std::int32_t row = k / kRowPitch;
  // 125 is the 43 pixels above the list plus the 82 below it. A height of 240 gives 115 / 36 = 3
  // whole rows; a partly visible fourth does not react.
  const std::int32_t visible = std::max(static_cast<std::int32_t>(gh_u) - 125, 0) / kRowPitch;
  // The 2-pixel gap below each 34-pixel row belongs to no row.
  if (k % kRowPitch >= kPackRowHeight || row >= visible) return target;
  if (gx >= cx - 153 && gx < cx - 5) {
    const std::uint64_t index = static_cast<std::uint64_t>(row) + model.available_pack_scroll;
    if (index < model.available_packs.size()) {
      target.side = PackListSide::Available;
      target.row = index;
    }
  } else if (gx >= cx + 5 && gx < cx + 153) {
    const std::uint64_t index = static_cast<std::uint64_t>(row) + model.selected_pack_scroll;
    if (index < model.selected_packs.size()) {
      target.side = PackListSide::Selected;
      target.row = index;
    }
  }
  return target;
}

// Pixel deltas are first turned into rows: -40 pixels become -2. Discrete scrolling reduces that
// to -1, and the sensitivity then scales it by a power of ten, where 0 means factor 1 and 100
// means factor 10. A delta that is not finite gives 0, so it cannot spoil the remainder kept by
// scroll_list.
double wheel_amount(const platform::event::MouseWheel& wheel, const VideoSettings& video) {
  double v = wheel.in_lines ? wheel.dy : wheel.dy / kWheelPixelsPerRow;
  if (!std::isfinite(v)) return 0;
  // A wheel turned only sideways has no vertical notch, discrete or not.
  if (video.discrete_mouse_scroll && v != 0) v = v > 0 ? 1.0 : -1.0;
  return v * power_of_ten(video.mouse_wheel_sensitivity / 100.0);
}

// 112 is the 32 pixels above the world list plus the 80 below it. A height of 240 shows 128 / 36 =
// 3 rows, and a window too low for any still counts as one.
std::uint64_t world_rows_shown(std::int32_t gh) {
  constexpr std::int32_t kWorldListChrome = 112;
  return static_cast<std::uint64_t>(std::max((gh - kWorldListChrome) / kRowPitch, 1));
}

// Scrolls by whole rows and carries the fraction to the next event, so small steps add up. A
// remainder of 0.6 plus an amount of 0.6 gives 1.2: one row up, with 0.2 kept.
void scroll_list(std::uint64_t& scroll, double& remainder, double amount, std::uint64_t last) {
  remainder += amount;
  const std::int32_t n = saturating_cast<std::int32_t>(remainder);
  remainder -= n;
  if (n > 0) {
    const auto up = static_cast<std::uint64_t>(n);
    // Compared before subtracting, since the unsigned position would wrap below zero.
    scroll = scroll > up ? scroll - up : 0;
  } else if (n < 0) {
    // Widened before the sign change, because the lowest 32-bit value has no positive counterpart
    // in 32 bits.
    const std::uint64_t down = static_cast<std::uint64_t>(-static_cast<std::int64_t>(n));
    scroll = std::min(scroll + down, last);
  }
}

// Shared by button release and loss of focus. In the second case no release may arrive, so the
// text field's drag, its composition and the pending slider sound are dropped here as well; a late
// release then does not restart the audio.
void end_drags(MenuApp& app, bool focus_lost) {
  if (focus_lost) {
    if (TextField* field = create_world_field(app)) {
      field->dragging = false;
      field->preedit.clear();
    }
    app.slider_click_pending = false;
  }
  video_ui::end_drag(app.video_screen, app.model.video);
  app.accessibility_list.scrollbar_dragging = false;
  app.accessibility_list.dragged_control = AccessibilityListState::kNone;
  if (app.fov_slider.dragging) {
    // Moves the knob from where it was dropped to the place of the stored value. The range 30 to
    // 110 has 81 whole values, and adding 0.5 aims at the middle of a step: 70 gives 40.5 / 81 =
    // 0.5. The two ends are set to exactly 0 and 1.
    const double f = std::clamp<double>(app.model.video.fov, 30, 110);
    app.fov_slider.position = f <= 30 ? 0.0 : f >= 110 ? 1.0 : (f + 0.5 - 30) / 81;
    app.fov_slider.dragging = false;
  }
  app.sound_list.dragged_slider.reset();
  app.sound_list.scrollbar_dragging = false;
  app.mouse_slider.dragging.reset();
  app.sprint_slider.dragging = false;
}

void on_window_event(MenuApp& app, platform::ActiveEventLoop& loop, platform::WindowId id,
                     const platform::WindowEvent& event) {
  if (!app.window || (*app.window)->id() != id) return;
  const platform::Instant now = app.clock();
  if (is_user_input(event)) {
    if (app.model.video.inactivity_fps_limit == InactivityFpsLimit::Minimized) {
      app.last_input = now;
    } else {
      // The idle time is measured before last_input is overwritten. After a long pause the frame
      // deadline is moved to now, so the menu does not sit out a wait set while it was idle.
      const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - app.last_input).count();
      app.last_input = now;
      if (idle >= kAfkWakeMillis) app.frame_deadline = now;
    }
  }

  if (const auto* resized = std::get_if<ev::Resized>(&event)) {
    app.window_size = resized->size;
    app.update_gui_metrics();
  } else if (std::holds_alternative<ev::CloseRequested>(event)) {
    // Settings changed by drags are saved before the loop ends. Dropping launch_request keeps a
    // launch asked for earlier from outliving the close.
    if (app.model.settings_dirty) save_settings(app.model);
    app.launch_request.reset();
    loop.exit();
  } else if (const auto* focus = std::get_if<ev::Focused>(&event)) {
    if (!focus->focused) end_drags(app, true);
  } else if (const auto* key = std::get_if<ev::KeyboardInput>(&event)) {
    on_key(app, loop, *key);
  } else if (const auto* mods = std::get_if<ev::ModifiersChanged>(&event)) {
    app.modifiers = mods->state;
  } else if (const auto* ime = std::get_if<ev::Ime>(&event)) {
    on_ime(app, *ime);
  } else if (const auto* moved = std::get_if<ev::CursorMoved>(&event)) {
    // Returns past the refresh at the end, because pointer_moved decides for itself whether
    // anything has to be drawn.
    return pointer_moved(app, moved->position);
  } else if (std::holds_alternative<ev::CursorLeft>(event)) {
    return pointer_left(app);
  } else if (const auto* turned = std::get_if<ev::MouseWheel>(&event)) {
    wheel(app, *turned);
  } else if (const auto* button = std::get_if<ev::MouseInput>(&event)) {
    if (button->button == platform::MouseButton::Left) {
      if (button->state == platform::ElementState::Pressed) {
        left_pressed(app, loop, now);
      } else {
        left_released(app);
      }
    }
  } else if (const auto* occlusion = std::get_if<ev::Occluded>(&event)) {
    app.occluded = occlusion->occluded;
  } else if (std::holds_alternative<ev::RedrawRequested>(event)) {
    return app.redraw(loop);
  }
  // Reached by the events that did not return above, even if they changed nothing. Pointer moves,
  // the pointer leaving and redraws do not come here.
  app.invalidate_overlay();
}

}  // namespace menu

// Takes the same path as a left press from the window, with the time read at the call.
void MenuApp::left_button_pressed(platform::ActiveEventLoop& loop) { left_pressed(*this, loop, clock()); }

void MenuApp::window_event(platform::ActiveEventLoop& loop, platform::WindowId id, const platform::WindowEvent& event) {
  menu::on_window_event(*this, loop, id, event);
}

}  // namespace loam
