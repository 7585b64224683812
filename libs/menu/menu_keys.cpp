/*
 * Turns key presses and input method events into changes of the menu model, focus moves, text
 * edits and widget actions. A key passes through the global shortcuts, then the handler for the
 * current screen, and what that handler leaves goes to a shared fallback for sliders, Tab,
 * activation and typing. Widget ids link the parts: the focus holds an id, the enabled widgets of
 * a fresh screen layout give the Tab order, and id ranges select the slider to step. Left and
 * Right work only while the slider's keyboard flag is set, which Tab or an activation key does.
 * Input method text bypasses the key path and goes straight into the focused field.
 */
#include "menu/menu_keys.h"

#include <algorithm>

#include "gui/text_drawing.h"
#include "menu/menu_input.h"
#include "platform/clipboard.h"

namespace loam::menu {

namespace {

namespace w = menu_widget;
using platform::KeyCode;

// Space counts as activation, so a handler that wants it as typed text has to take it before this
// test is made.
bool is_activation(KeyCode key) {
  return key == KeyCode::Enter || key == KeyCode::Space || key == KeyCode::NumpadEnter;
}

// Ctrl matters for A alone: a plain A must stay a typed letter, while the other keys edit with or
// without it.
bool is_editing(KeyCode key, bool ctrl) {
  switch (key) {
    case KeyCode::Backspace:
    case KeyCode::Delete:
    case KeyCode::End:
    case KeyCode::Home:
    case KeyCode::ArrowLeft:
    case KeyCode::ArrowRight: return true;
    case KeyCode::KeyA: return ctrl;
    default: return false;
  }
}

// The sliders whose keyboard stepping an activation key switches on and off.
bool has_adjust_flag(std::uint64_t id) {
  // These ranges must agree with the branches in activate, which pick the flag to flip by the same
  // ids. Id 48 is left out, so Enter on it applies its action, although step_slider accepts it
  // while the accessibility list is armed.
  return id <= 10 || id == 23 || id == 28 || id == 29 || id == 35 || id == 37 || (id >= 43 && id <= 46) ||
         (id >= 49 && id <= 53);
}

// One key press as the screen handlers see it. The text is a reference into the event being
// handled, so a Keys value must not outlive the on_key call that built it.
struct Keys {
  std::optional<KeyCode> code;
  bool ctrl = false;
  bool shift = false;
  const std::optional<std::string>& text;

  // False for every key when the event carried no key code, since an empty optional equals no
  // value.
  bool is(KeyCode key) const { return code == key; }
};

std::int32_t gui_height(const MenuApp& app) { return static_cast<std::int32_t>(app.gui_size().second); }

// The result points into the model and is null unless one of the two text fields has the focus.
// Callers use the null to tell typing from navigation, so it has to be fetched again after the
// focus moves.
TextField* create_world_field(MenuApp& app) {
  if (app.model.screen != MenuScreen::CreateWorld || !app.focused) return nullptr;
  if (*app.focused == w::kWorldName) return &app.model.world_creation.name;
  if (*app.focused == w::kSeed) return &app.model.world_creation.seed;
  return nullptr;
}

bool search_focused(const MenuApp& app) {
  return app.model.screen == MenuScreen::Language && app.focused == w::kLanguageSearch;
}

void set_ime_allowed(MenuApp& app, bool allowed) {
  if (app.window) (*app.window)->set_ime_allowed(allowed);
}

void store_ui_volume(MenuModel& model) {
  if (model.audio) model.audio->cells[0]->store(ui_volume(model));
}

// Ctrl+V pastes, Ctrl+C copies, Ctrl+X copies and then cuts; clipboard failures change nothing.
void clipboard_key(MenuApp& app, TextField& field, KeyCode key) {
  const platform::WindowHandle* window = app.window ? &*app.window : nullptr;
  if (key == KeyCode::KeyV) {
    if (Result<std::string> text = clipboard::read_text(window)) field.insert_text(*text, kMenuTextLimit);
    return;
  }
  const bool copied = clipboard::write_text(window, field.selected_text()).has_value();
  if (key == KeyCode::KeyX && copied) field.delete_selection();
}

bool is_clipboard_key(const Keys& k) {
  return k.ctrl && (k.is(KeyCode::KeyC) || k.is(KeyCode::KeyV) || k.is(KeyCode::KeyX));
}

// Either flips the slider flag of the focused widget or applies the widget's action. The layout is
// built anew, so a focused id that is gone or disabled now does nothing itself and falls through
// to the world check at the end.
void activate(MenuApp& app, platform::ActiveEventLoop& loop) {
  MenuModel& model = app.model;
  if (app.focused) {
    const std::vector<MenuWidget> widgets = layout_screen(model, app.geometry());
    const auto widget = std::find_if(widgets.begin(), widgets.end(),
                                     [&](const MenuWidget& m) { return m.enabled && m.id == *app.focused; });
    if (widget != widgets.end()) {
      const std::uint64_t id = widget->id;
      if (!has_adjust_flag(id)) {
        restart_audio(model);
        app.apply_action(loop, id);
      } else if (id <= 10) {
        app.sound_list.armed = !app.sound_list.armed;
      } else if (id == 23) {
        app.sprint_slider.selected = !app.sprint_slider.selected;
      } else if (id == 28 || id == 29) {
        app.mouse_slider.selected = !app.mouse_slider.selected;
      } else if (id == w::kFov) {
        app.fov_slider.selected = !app.fov_slider.selected;
      } else if (id <= 46) {
        // Ids 23, 28, 29 and the field of view were taken above, so of the flagged ids only 37 and
        // 43 to 46 get here, and 49 to 53 are left for the last branch.
        app.video_screen.slider_selected = !app.video_screen.slider_selected;
      } else {
        app.accessibility_list.armed = !app.accessibility_list.armed;
      }
      return;
    }
  }
  // With no usable focus, an activation key plays the selected world. The index is checked against
  // the list because a stored selection can lie past its end.
  if (model.screen == MenuScreen::SelectWorld && !model.world_scan && model.selected_world &&
      *model.selected_world < model.worlds.size()) {
    app.apply_action(loop, w::kPlaySelectedWorld);
  }
}

// Left and Right on an armed slider; false when the key is not one.
bool step_slider(MenuApp& app, const Keys& k) {
  if (!k.is(KeyCode::ArrowLeft) && !k.is(KeyCode::ArrowRight)) return false;
  if (!app.focused) return false;
  const bool up = k.is(KeyCode::ArrowRight);
  const std::uint64_t id = *app.focused;
  MenuModel& model = app.model;
  VideoSettings& video = model.video;
  bool changed = false;
  switch (model.screen) {
    case MenuScreen::MusicAndSounds:
      if (!app.sound_list.armed || id > 10) return false;
      if (sound_ui::step_slider(static_cast<std::uint8_t>(id), up, model.volumes)) {
        model.settings_dirty = true;
        store_ui_volume(model);
      }
      // The key is used up even when the volume did not move, so a slider at its limit does not
      // pass the arrow on to the rest of common_keys.
      return true;
    case MenuScreen::Video:
      if (!app.video_screen.slider_selected) return false;
      switch (id) {
        case 37: changed = video_ui::step_framerate(app.video_screen, up, video); break;
        case 43: {
          // The sum is made as an int, so stepping down from 0 gives -1 and clamps to 0 instead of
          // wrapping in the 8-bit setting.
          const int level = std::clamp(video.menu_blur + (up ? 1 : -1), 0, 10);
          changed = level != video.menu_blur;
          video.menu_blur = static_cast<std::uint8_t>(level);
          // The handle sits in the middle of one of eleven equal bands, except that both ends go
          // fully to the edge: level 1 gives 1.5 / 11, about 0.136, level 5 gives 0.5 and level 10
          // gives 1.0.
          app.video_screen.menu_blur_pos = level == 0 ? 0.0 : level == 10 ? 1.0 : (level + 0.5) / 11;
          break;
        }
        // Render distance and biome blend move only the handle; their delayed commit writes them.
        case 44: video_ui::step_render_distance(app.video_screen, up); break;
        case 45: video_ui::step_biome_blend(app.video_screen, up); break;
        case 46: changed = video_ui::step_weather_radius(app.video_screen, up, video); break;
        default: return false;
      }
      break;
    case MenuScreen::Options:
      if (!app.fov_slider.selected || id != w::kFov) return false;
      changed = options_ui::step_fov(app.fov_slider, up, video);
      break;
    case MenuScreen::Accessibility:
      if (!app.accessibility_list.armed || id < 48 || id > 53) return false;
      changed = accessibility_ui::step_control(app.accessibility_list, static_cast<std::uint8_t>(id - 48), up, video);
      break;
    default: return false;
  }
  // Only a real change marks the settings, so holding an arrow at the end of a range leaves them
  // clean.
  if (changed) model.settings_dirty = true;
  return true;
}

// The fallback of all three screen handlers. Order matters: an armed slider takes the arrows
// first, and Space goes into a focused text field before the activation test could claim it.
void common_keys(MenuApp& app, platform::ActiveEventLoop& loop, const Keys& k, bool text_fields) {
  if (step_slider(app, k)) return;
  if (k.is(KeyCode::Backspace)) return;
  TextField* field = text_fields ? create_world_field(app) : nullptr;
  if (k.is(KeyCode::Space) && field != nullptr) return field->insert_text(" ", kMenuTextLimit);
  if (k.is(KeyCode::Tab)) {
    if (TextField* typing = create_world_field(app)) {
      // The field being left drops its composition and mouse drag. This comes before cycle_focus,
      // because afterwards create_world_field would return the newly focused field or null.
      typing->preedit.clear();
      typing->dragging = false;
    }
    return cycle_focus(app);
  }
  if (k.code && is_activation(*k.code)) return activate(app, loop);
  if (k.text && field != nullptr) field->insert_text(*k.text, kMenuTextLimit);
}

void language_keys(MenuApp& app, platform::ActiveEventLoop& loop, const Keys& k) {
  std::optional<LanguageScreen>& language = app.language_screen;
  const std::int32_t gh = gui_height(app);
  // While a composition is open the keys belong to the input method. Even Escape stops here, so it
  // does not close the screen in the middle of one.
  if (search_focused(app) && language && !language->search.preedit.empty()) return;
  if (k.is(KeyCode::Escape)) return close_language_screen(app);
  if (k.is(KeyCode::ArrowUp) || k.is(KeyCode::ArrowDown)) {
    if (language) language_ui::select_relative(*language, k.is(KeyCode::ArrowDown), gh);
    // Moving through the list takes the focus off the search field, so the next Enter reaches the
    // test below and applies Done.
    app.focused.reset();
    return set_ime_allowed(app, false);
  }
  if (!app.focused && (k.is(KeyCode::Enter) || k.is(KeyCode::NumpadEnter))) return app.apply_action(loop, w::kDone);
  if (search_focused(app)) {
    if (!language) return;
    TextField& search = language->search;
    // Copying or moving the caret also goes through the branches below. Comparing with this copy
    // refreshes the language list only when the text is different.
    const std::string before = search.text;
    if (is_clipboard_key(k)) {
      clipboard_key(app, search, *k.code);
    } else if (k.code && is_editing(*k.code, k.ctrl)) {
      search.handle_key(*k.code, k.ctrl, k.shift);
    } else if (!k.ctrl && !k.is(KeyCode::Enter) && !k.is(KeyCode::Tab) && !k.is(KeyCode::NumpadEnter) && k.text &&
               has_insertable_char(*k.text)) {
      search.insert_text(*k.text, kMenuTextLimit);
      return language_ui::search_changed(*language, gh);
    } else {
      return common_keys(app, loop, k, false);
    }
    if (search.text != before) language_ui::search_changed(*language, gh);
    return;
  }
  common_keys(app, loop, k, false);
}

void create_world_keys(MenuApp& app, platform::ActiveEventLoop& loop, const Keys& k) {
  TextField* field = create_world_field(app);
  if (!app.focused) {
    if (k.is(KeyCode::Escape)) return app.apply_action(loop, w::kDone);
    return common_keys(app, loop, k, true);
  }
  // Clipboard keys return here so that text delivered with Ctrl+C, X or V is not also inserted by
  // common_keys.
  if (field != nullptr && k.code && is_clipboard_key(k)) return clipboard_key(app, *field, *k.code);
  if (k.is(KeyCode::Escape)) return app.apply_action(loop, w::kDone);
  if (field != nullptr && k.code && is_editing(*k.code, k.ctrl)) {
    field->handle_key(*k.code, k.ctrl, k.shift);
    return;
  }
  common_keys(app, loop, k, true);
}

// The list must not be empty, or count - 1 would wrap; the caller checks this. With nothing
// selected, either arrow selects the first world.
void move_world_selection(MenuModel& model, bool down, std::int32_t gh) {
  const std::size_t count = model.worlds.size();
  std::size_t selected = 0;
  if (model.selected_world) {
    // A stored index past the end counts as the last row: 7 in a list of three becomes 2 before
    // the step.
    const std::size_t current = std::min(*model.selected_world, count - 1);
    selected = down ? std::min(current + 1, count - 1) : (current > 0 ? current - 1 : 0);
  }
  model.selected_world = selected;
  const std::uint64_t visible = menu::world_rows_shown(gh);
  if (selected < model.world_scroll) {
    model.world_scroll = selected;
  } else if (selected >= model.world_scroll + visible) {
    // Scrolls just far enough to make the selection the bottom row. With four rows shown from 0,
    // going down to world 4 sets the scroll to 4 - 4 + 1 = 1.
    model.world_scroll = selected - visible + 1;
  }
}

void other_screen_keys(MenuApp& app, platform::ActiveEventLoop& loop, const Keys& k) {
  MenuModel& model = app.model;
  if (k.is(KeyCode::Escape)) {
    // Escape acts like the widget with the Done id, which some layouts caption Cancel. The title
    // and the missing-folder screen have nowhere to go back to, so the key is dropped there.
    if (model.screen != MenuScreen::GameFolderMissing && model.screen != MenuScreen::Title) {
      app.apply_action(loop, w::kDone);
    }
    return;
  }
  const bool arrow_lr = k.is(KeyCode::ArrowLeft) || k.is(KeyCode::ArrowRight);
  // The mouse and sprint sliders are stepped here because step_slider has no case for their
  // screens and would return false.
  if (model.screen == MenuScreen::Mouse && arrow_lr && app.mouse_slider.selected &&
      (app.focused == 28u || app.focused == 29u)) {
    const MouseSlider kind = *app.focused == 28 ? MouseSlider::Sensitivity : MouseSlider::WheelSensitivity;
    if (mouse_ui::step_slider(kind, k.is(KeyCode::ArrowRight), model.video)) model.settings_dirty = true;
    return;
  }
  if (model.screen == MenuScreen::Controls && arrow_lr && app.sprint_slider.selected && app.focused == 23u) {
    std::uint8_t& window = model.video.sprint_window;
    const int next = std::clamp(window + (k.is(KeyCode::ArrowRight) ? 1 : -1), 0, int{controls_ui::kMaxSprintWindow});
    if (next != window) {
      window = static_cast<std::uint8_t>(next);
      model.settings_dirty = true;
    }
    return;
  }
  // The arrows move the world selection only while no widget has the focus and no scan is running.
  if (model.screen == MenuScreen::SelectWorld && (k.is(KeyCode::ArrowUp) || k.is(KeyCode::ArrowDown)) &&
      !model.world_scan && !app.focused && !model.worlds.empty()) {
    return move_world_selection(model, k.is(KeyCode::ArrowDown), gui_height(app));
  }
  common_keys(app, loop, k, false);
}

// The keyboard-adjust flags follow the focus that Tab gives: a slider reached so steps at once.
void arm_from_focus(MenuApp& app) {
  const std::optional<std::uint64_t> f = app.focused;
  const auto among = [&](std::uint64_t first, std::uint64_t last) { return f && *f >= first && *f <= last; };
  app.sound_list.armed = among(0, 10);
  app.sprint_slider.selected = f == 23u;
  app.mouse_slider.selected = f == 28u || f == 29u;
  app.fov_slider.selected = f == 35u;
  app.video_screen.slider_selected = f == 37u || among(43, 46);
  app.accessibility_list.armed = among(49, 53);
}

}  // namespace

bool has_insertable_char(std::string_view text) {
  // next_char moves the offset forward, which is what ends the loop. One usable character is
  // enough: a lone carriage return gives false, a return followed by a letter gives true.
  for (std::size_t offset = 0; offset < text.size();) {
    const char32_t ch = menu_draw::next_char(text, offset);
    if (ch >= 32 && ch != 127 && ch != 167) return true;
  }
  return false;
}

std::optional<std::size_t> focus_position(std::span<const std::uint64_t> focus_list, std::uint64_t id) {
  // Widgets act alike exactly when their ids are equal: every volume slider is an action of its own.
  const auto it = std::find(focus_list.begin(), focus_list.end(), id);
  if (it == focus_list.end()) return std::nullopt;
  return static_cast<std::size_t>(it - focus_list.begin());
}

void close_language_screen(MenuApp& app) {
  app.language_screen.reset();
  app.model.screen = MenuScreen::Options;
  // The old focus named a widget of the language layout, so it must not carry over to the options
  // screen.
  app.focused.reset();
  set_ime_allowed(app, false);
}

void cycle_focus(MenuApp& app) {
  MenuModel& model = app.model;
  std::vector<std::uint64_t> ids;
  for (const MenuWidget& widget : layout_screen(model, app.geometry())) {
    if (widget.enabled) ids.push_back(widget.id);
  }
  if (ids.empty()) return;
  const std::size_t n = ids.size();
  const bool back = (app.modifiers & platform::kModShift) != 0;
  // A focus that is missing or no longer enabled gives no position, and the walk then starts at
  // the first widget, or at the last with Shift.
  const std::optional<std::size_t> at = app.focused ? focus_position(ids, *app.focused) : std::nullopt;
  // Adding n before subtracting keeps the unsigned value from wrapping: with five widgets, going
  // back from 0 gives (0 + 5 - 1) % 5 = 4.
  const std::size_t next = at ? (back ? (*at + n - 1) % n : (*at + 1) % n) : (back ? n - 1 : 0);
  const std::uint64_t id = ids[next];
  app.focused = id;
  set_ime_allowed(app, (model.screen == MenuScreen::CreateWorld && (id == w::kWorldName || id == w::kSeed)) ||
                           (model.screen == MenuScreen::Language && id == w::kLanguageSearch));
  const std::int32_t gh = gui_height(app);
  // These controls stay enabled in the layout even when scrolled out of view, so Tab can land on
  // one that is not showing and the list has to follow.
  if (model.screen == MenuScreen::Video && id >= 42 && id <= 46) {
    constexpr std::uint8_t kKinds[] = {9, 5, 6, 7, 8};  // ids 42 to 46
    video_ui::reveal_control(app.video_screen, gh, kKinds[id - 42]);
  } else if (model.screen == MenuScreen::Accessibility && id >= 48 && id <= 53) {
    accessibility_ui::scroll_to_control(app.accessibility_list, gh, static_cast<std::uint8_t>(id - 48));
  } else if (model.screen == MenuScreen::MusicAndSounds && id <= 10) {
    sound_ui::scroll_to_control(app.sound_list, gh, static_cast<std::uint8_t>(id));
  }
  arm_from_focus(app);
}

// Queues only the game folder as the target. A missing writer or a full queue leaves a status
// message and adds nothing to the queue.
void take_screenshot(MenuApp& app) {
  if (!app.screenshot_writer) {
    app.model.status_message = "Screenshot writer unavailable";
    app.invalidate_overlay();
    return;
  }
  if (app.screenshot_queue.size() >= kMenuScreenshotQueueLimit) {
    app.model.status_message = "Screenshot queue is full";
    app.invalidate_overlay();
    return;
  }
  app.screenshot_queue.push_back(app.model.game_folder);
  // The next drawn frame serves it; no redraw is asked here.
  app.frame_wanted = true;
}

void on_key(MenuApp& app, platform::ActiveEventLoop& loop, const platform::event::KeyboardInput& key) {
  const bool pressed = key.state == platform::ElementState::Pressed;
  // Both shortcuts come before the loading check, so they work while assets load. Repeats are
  // ignored, or holding F11 would keep switching the window mode.
  if (key.key == KeyCode::F2 || key.key == KeyCode::F11) {
    if (!pressed || key.repeat) return;
    if (key.key == KeyCode::F2) return take_screenshot(app);
    app.toggle_fullscreen();
    return save_settings(app.model);
  }
  // Releases end here, but repeats pass, so a held arrow keeps stepping.
  if (!pressed || app.model.asset_load) return;
  const Keys k{key.key, (app.modifiers & platform::kModControl) != 0, (app.modifiers & platform::kModShift) != 0,
               key.text};
  switch (app.model.screen) {
    case MenuScreen::Language: return language_keys(app, loop, k);
    case MenuScreen::CreateWorld: return create_world_keys(app, loop, k);
    default: return other_screen_keys(app, loop, k);
  }
}

// Composition text is kept apart from the field's own text until a commit, which inserts it under
// the same length limit as typing and clears the composition. At most one of the two targets is
// set, since they need different screens.
void on_ime(MenuApp& app, const platform::event::Ime& ime) {
  using Kind = platform::event::Ime::Kind;
  TextField* field = create_world_field(app);
  LanguageScreen* language = search_focused(app) && app.language_screen ? &*app.language_screen : nullptr;
  switch (ime.kind) {
    case Kind::Enabled: break;
    case Kind::Preedit:
      if (field != nullptr) field->preedit = ime.text;
      if (language != nullptr) language->search.preedit = ime.text;
      break;
    case Kind::Commit:
      if (field != nullptr) {
        field->insert_text(ime.text, kMenuTextLimit);
        field->preedit.clear();
      }
      if (language != nullptr) {
        language->search.insert_text(ime.text, kMenuTextLimit);
        language->search.preedit.clear();
        language_ui::search_changed(*language, gui_height(app));
      }
      break;
    case Kind::Disabled:
      // Does not depend on the focus: the search field may have lost it already, and a leftover
      // composition would make language_keys ignore keys once the field is focused again.
      if (app.language_screen) app.language_screen->search.preedit.clear();
      if (field != nullptr) field->preedit.clear();
      break;
  }
}

}  // namespace loam::menu
