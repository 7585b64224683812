/*
 * Runs the in-game menu and its option pages: a click or a key is resolved to a numeric control
 * id, and activate_control carries out that id for both. Changed settings are written to video or
 * volumes and marked by video_dirty or sound_dirty; leaving certain pages then returns a save
 * action to the caller, and the mark stays until a save succeeds. A slider drag spans several
 * calls: a press starts it, drag_option_page follows the cursor, and end_drag or cancel_drag
 * finishes it. Clicks and navigation keys are ignored while a reload is pending.
 */
#include "hud/option_pages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "gui/gui_scale.h"
#include "gui/option_widgets.h"
#include "hud/game_gui.h"

namespace loam {
namespace {

namespace ow = option_widgets;
using namespace option_pages;
using platform::KeyCode;

// GUI pixels the list moves for one wheel line. Positive lines scroll towards the top: from scroll
// 30, one line gives 18.
constexpr double kWheelLine = 12.0;

// Half-open [lo, hi), closed [lo, hi], open (lo, hi) and left-open (lo, hi] intervals: the hit areas
// of the pages differ in their edges, and the edges are what a player feels at a button's rim.
bool half_open(std::int64_t v, std::int64_t lo, std::int64_t hi) { return lo <= v && v < hi; }
bool closed(std::int64_t v, std::int64_t lo, std::int64_t hi) { return lo <= v && v <= hi; }
bool open(std::int64_t v, std::int64_t lo, std::int64_t hi) { return lo < v && v < hi; }
bool left_open(std::int64_t v, std::int64_t lo, std::int64_t hi) { return lo < v && v <= hi; }

// The cursor against the columns that the pages share, all in GUI pixels, with c the middle of the
// screen. For c = 213 the left column covers 58 to 207 and the right one 218 to 367. The fields
// are 64 bits wide, so subtracting offsets from 32-bit input cannot overflow.
struct PageGeometry {
  std::int64_t c = 0;
  std::int64_t h = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;

  bool left() const { return half_open(x, c - 155, c - 5); }
  bool right() const { return half_open(x, c + 5, c + 155); }
  bool wide() const { return half_open(x, c - 100, c + 100); }
  // For h = 240 this is the strip from y 213 to 232.
  bool bottom() const { return wide() && half_open(y, h - 27, h - 7); }
};

// The row tops of the video list's controls before scrolling, and the accessibility list's.
std::optional<std::int32_t> video_row_top(std::uint64_t id) {
  // Controls of one row share a top. An id outside the scrolled list, such as the done button,
  // gives nullopt, which scroll_options_list takes to mean that its focus cannot scroll away.
  switch (id) {
    case 36:
    case 37: return 80;
    case 39:
    case 40: return 105;
    case 38: return 130;
    case 50:
    case 51: return 241;
    case 49: return 366;
    case 52: return 441;
    case 41: return 527;
    default: return std::nullopt;
  }
}

// These tops are repeated in the accessibility table of control_at_cursor, and the two have to
// change together.
std::optional<std::int32_t> accessibility_row_top(std::uint64_t id) {
  switch (id) {
    case 48: return 87;
    case 43: return 162;
    case 44: return 187;
    case 45:
    case 46: return 237;
    case 47: return 287;
    default: return std::nullopt;
  }
}

// The position is the row number that video_ui::control_at returns and video_row_of finds again,
// so reordering the entries would tie clicks to the wrong controls. Id 49, for example, is row 5.
constexpr std::array<std::uint64_t, 10> kVideoIdOfRow = {36, 37, 38, 39, 40, 49, 50, 51, 52, 41};

// Volume ids start at 0 and double as the slider indices handed to sound_ui, so the id of any
// other control has to be kSoundCategoryCount or higher.
bool is_volume(std::uint64_t id) { return id < kSoundCategoryCount; }

// The id must be in kVideoIdOfRow, because the optional is dereferenced unchecked;
// activate_control calls this for 49 to 52 only.
std::uint8_t video_kind(std::uint64_t id) { return *video_row_of(id); }

// Saturates instead of wrapping, so a huge size cannot turn into a negative one.
std::int32_t to_i32(std::uint32_t v) { return static_cast<std::int32_t>(std::min<std::uint32_t>(v, INT32_MAX)); }

// The order in which Tab visits the current page, first to last; Shift+Tab walks it backwards. It
// follows the list as written, not the id values, and an unlisted page gives an empty list, which
// the Tab handler has to check for.
std::vector<std::uint64_t> focus_order(const GameGui& gui, std::int32_t h) {
  switch (gui.page) {
    case kGameMenuPage: return {11, 12, 32};
    case kOptionsPage: return {34, 30, 33, 18, 13, 42, 35};
    case kLanguagePage: return {14, 35};
    case kFontPage: return {16, 17, 35};
    case kControlsPage: return {19, 21, 22, 23, 24, 20, 35};
    case kMousePage: return {25, 26, 27, 28, 29, 35};
    case kSoundPage: {
      std::vector<std::uint64_t> order;
      for (std::uint64_t id = 0; id < kSoundCategoryCount; ++id) order.push_back(id);
      order.push_back(kDone);
      return order;
    }
    case kVideoPage: {
      // Keyboard focus never lands on a top row scrolled out of sight.
      const std::int64_t s = ow::whole_pixels(gui.video_list.scroll);
      // True while some part of the row shows between the header and the footer. With top 80, a
      // scroll of 66 still counts (80 + 21 - 66 = 35), while 67 gives 34 and drops the row.
      const auto on_screen = [&](std::int64_t top) { return top - s < h - 33 && top + 21 - s > 34; };
      std::vector<std::uint64_t> order;
      if (on_screen(80)) order.insert(order.end(), {36, 37});
      if (on_screen(105)) order.insert(order.end(), {40, 39});
      if (on_screen(130)) order.push_back(38);
      // These rows are listed even when out of sight, because the Tab handler scrolls the list to
      // them.
      order.insert(order.end(), {51, 50, 49, 52, 41, 35});
      return order;
    }
    case kAccessibilityPage: return {48, 43, 44, 45, 46, 47, 35};
    default: return {};
  }
}

// The mark is raised without comparing to the saved value, so flipping twice still leads to a
// save.
void flip(bool& flag, bool& dirty) {
  flag = !flag;
  dirty = true;
}

// std::clamp requires its upper bound to be no less than the lower one, so ow::max_scroll has to
// return at least 0 here.
double clamp_scroll(double scroll, std::int32_t h, std::int32_t content) {
  return std::clamp(scroll, 0.0, ow::max_scroll(h, content));
}

// The visible height is floored at 0, so in a very low window any list with content counts as
// overflowing. The scrollbar takes clicks only when this holds.
bool list_overflows(std::int32_t h, std::int32_t content) { return std::max(h - ow::kListChrome, 0) < content; }

}  // namespace

namespace option_pages {

// Gives nullopt for an id that is not a control of the video list.
std::optional<std::uint8_t> video_row_of(std::uint64_t id) {
  for (std::size_t row = 0; row < kVideoIdOfRow.size(); ++row) {
    if (kVideoIdOfRow[row] == id) return static_cast<std::uint8_t>(row);
  }
  return std::nullopt;
}

// A mouse press on one of these delays the click sound until the button is released. Id 43 is left
// out of the accessibility range because it is an on/off switch.
bool is_slider(std::uint64_t id) {
  return is_volume(id) || id == 20 || id == 25 || id == 26 || id == 34 || id == 36 || (id >= 44 && id <= 52);
}

}  // namespace option_pages

std::uint32_t GameGui::current_gui_scale() const {
  return gui_scale::auto_scale(window_width, window_height, video.gui_scale, video.force_unicode_font);
}

// Does nothing while no audio is attached, so callers need no check of their own.
void GameGui::send_ui_click() {
  if (audio) audio::send_ui_click(*audio, audio->game_folder, audio->packs);
}

// Finds the control under the cursor, or nullopt when the menu is closed, the window has no size
// or the cursor is between controls. The cursor and the scaled size are both in GUI pixels, so the
// cursor must have been recomputed after any change of scale.
std::optional<std::uint64_t> GameGui::control_at_cursor() const {
  if (!menu_open || window_width == 0 || window_height == 0) return std::nullopt;
  const auto [sw, sh] = scaled_size();
  const std::int32_t w = to_i32(sw);
  const std::int32_t h = to_i32(sh);
  const PageGeometry g{w / 2, h, gui_cursor_x, gui_cursor_y};
  const std::int64_t q = h / 4;
  // The first hit in table order wins, so where areas overlap in a small window the earlier entry
  // takes the click.
  const auto first = [](std::initializer_list<std::pair<bool, std::uint64_t>> table) -> std::optional<std::uint64_t> {
    for (const auto& [hit, id] : table) {
      if (hit) return id;
    }
    return std::nullopt;
  };
  switch (page) {
    case kGameMenuPage:
      // The rows hang from a quarter of the height: h = 240 gives q = 60, so the three buttons
      // start at y 68, 140 and 172.
      return first({{g.wide() && half_open(g.y, q + 8, q + 28), kBackToGame},
                    {half_open(g.x, g.c - 100, g.c - 2) && half_open(g.y, q + 80, q + 100), kOptions},
                    {g.wide() && half_open(g.y, q + 112, q + 132), kQuitToTitle}});
    case kOptionsPage:
      return first({{g.left() && left_open(g.y, 34, 54), kFov},
                    {g.right() && left_open(g.y, 58, 78), kSounds},
                    {g.left() && open(g.y, 82, 103), kVideoSettings},
                    {g.right() && open(g.y, 82, 103), kControls},
                    {g.left() && open(g.y, 106, 127), kLanguage},
                    {g.right() && open(g.y, 130, 151), kAccessibility},
                    {g.wide() && half_open(g.y, h - 28, h - 8), kDone}});
    case kLanguagePage:
      return first({{g.wide() && open(g.y, 16, 32), kLanguageSearch},
                    {half_open(g.x, g.c - 154, g.c - 4) && half_open(g.y, h - 27, h - 7), kFontSettings},
                    {half_open(g.x, g.c + 4, g.c + 154) && half_open(g.y, h - 27, h - 7), kDone}});
    case kFontPage:
      return first({{g.left() && left_open(g.y, 34, 54), kForceUnicode},
                    {g.right() && closed(g.y, 35, 54), kJapaneseGlyphs},
                    {g.bottom(), kDone}});
    case kControlsPage:
      return first({{g.left() && left_open(g.y, 34, 54), kMouseSettings},
                    {g.left() && left_open(g.y, 58, 78), 21},
                    {g.right() && left_open(g.y, 58, 78), 22},
                    {g.left() && open(g.y, 82, 103), 23},
                    {g.right() && open(g.y, 82, 103), 24},
                    {g.right() && half_open(g.y, 107, 127), kSprintWindow},
                    {g.bottom(), kDone}});
    case kMousePage:
      // Listed first so that the bottom button wins over a row it overlaps in a low window.
      return first({{g.bottom(), kDone},
                    {g.left() && left_open(g.y, 34, 54), 25},
                    {g.right() && left_open(g.y, 34, 54), 26},
                    {g.left() && left_open(g.y, 58, 78), 27},
                    {g.right() && closed(g.y, 59, 78), 28},
                    {g.left() && closed(g.y, 83, 102), 29}});
    case kSoundPage: {
      if (g.bottom()) return kDone;
      const auto slider = sound_ui::control_at(sound_list, w, h, gui_cursor_x, gui_cursor_y);
      if (slider) return std::uint64_t{*slider};
      return std::nullopt;
    }
    case kVideoPage: {
      if (g.bottom()) return kDone;
      const std::uint8_t row = video_ui::control_at(w, h, gui_cursor_x, gui_cursor_y, video_list.scroll);
      // A row number past the table means that no control was hit.
      if (row < kVideoIdOfRow.size()) return kVideoIdOfRow[row];
      return std::nullopt;
    }
    case kAccessibilityPage: {
      if (g.right() && half_open(g.y, h - 27, h - 7)) return kDone;
      // Rows are clickable only between header and footer, so one scrolled underneath them cannot
      // take a click meant for something else. For h = 240 the range is y 33 to 206.
      if (!open(g.y, 32, h - 33)) return std::nullopt;
      const std::int64_t s = ow::whole_pixels(accessibility_list.scroll);
      // Shifts the row by the scroll: top 87 at scroll 50 is hit from y 37 to 56.
      const auto row = [&](std::int64_t top) { return half_open(g.y, top - s, top + 20 - s); };
      return first({{g.left() && row(87), 48},
                    {g.right() && row(162), 43},
                    {g.right() && row(187), 44},
                    {g.left() && row(237), 45},
                    {g.right() && row(237), 46},
                    {g.left() && row(287), 47}});
    }
    default: return std::nullopt;
  }
}

// Carries out a control for mouse and keyboard alike. A mouse press on a slider starts a drag at
// the cursor, while a key press only toggles whether the slider is armed, and arrow keys step an
// armed slider. Resume, quit and save are returned for the caller to perform; the rest is done
// here and gives None.
MenuAction GameGui::activate_control(std::uint64_t id, bool by_mouse) {
  focused_control = id;
  mark_overlay_stale();
  const auto [sw, sh] = scaled_size();
  const std::int32_t w = to_i32(sw);
  const std::int32_t h = to_i32(sh);
  const std::int32_t px = gui_cursor_x;
  // Combines with the old mark, so an action that changes nothing cannot erase an earlier unsaved
  // change.
  const auto dirty_if = [this](bool changed) { video_dirty = video_dirty || changed; };
  // The focus is dropped because its id belongs to the page being left.
  const auto go_to = [this](std::uint8_t next) {
    page = next;
    focused_control.reset();
  };

  if (is_volume(id)) {
    if (by_mouse) {
      // The cells are pushed only when the press changed a volume, which makes the change audible
      // during the drag.
      if (sound_ui::begin_slider_drag(sound_list, w, px, static_cast<std::uint8_t>(id), volumes.volumes)) {
        sound_dirty = true;
        push_volumes();
      }
    } else {
      sound_list.armed = !sound_list.armed;
    }
    return MenuAction::None;
  }
  switch (id) {
    case kBackToGame: return MenuAction::Resume;
    case kQuitToTitle: return MenuAction::QuitToTitle;
    case kOptions: go_to(kOptionsPage); break;
    case kFov:
      if (by_mouse) {
        dirty_if(options_ui::begin_fov_drag(fov_slider, w, px, video));
      } else {
        fov_slider.selected = !fov_slider.selected;
      }
      break;
    case kSounds:
      // A fresh state drops the scroll position and any armed slider from the previous visit.
      sound_list = SoundListState{};
      fov_slider.selected = false;
      go_to(kSoundPage);
      break;
    case kVideoSettings:
      // Rebuilds the slider positions from the settings, which may have changed on another page
      // since the last visit.
      video_list = VideoOptionsScreen::from_settings(video);
      fov_slider.selected = false;
      go_to(kVideoPage);
      break;
    case kControls: go_to(kControlsPage); break;
    case kLanguage:
      if (assets) {
        language_screen = LanguageScreen::make(*assets, h);
      } else {
        // Without assets the page opens with no language list, which is why other code tests
        // language_screen before using it.
        language_screen.reset();
      }
      page = kLanguagePage;
      focused_control = kLanguageSearch;
      // Forgets the last click, so one from an earlier visit cannot become the first half of a
      // double click.
      last_language_click.reset();
      break;
    case kAccessibility:
      accessibility_list = AccessibilityListState{};
      // The position has to be derived after the reset, or the slider would show the default
      // instead of the current setting.
      accessibility_list.menu_blur_position = accessibility_ui::menu_blur_position(video.menu_blur);
      fov_slider.selected = false;
      go_to(kAccessibilityPage);
      break;
    case kLanguageSearch:
      if (by_mouse && language_screen) {
        // The field is 200 wide and starts 100 left of the middle, so the click is passed relative
        // to its left edge: w = 427 and px = 150 give 37.
        language_screen->search.click_at(assets.get(), 200, px - (w / 2 - 100), false);
      }
      break;
    case kFontSettings: go_to(kFontPage); break;
    case kDone:
      // On the language page this button applies the selection through a reload; on other pages it
      // does the same as Escape.
      if (page == kLanguagePage) {
        start_language_reload();
        return MenuAction::None;
      }
      return options_back();
    case kForceUnicode: return start_font_reload(true);
    case kJapaneseGlyphs: return start_font_reload(false);
    case kMouseSettings:
      mouse_page = MouseSliderState{};
      go_to(kMousePage);
      break;
    case 21: flip(video.toggle_sneak, video_dirty); break;
    case 22: flip(video.toggle_sprint, video_dirty); break;
    case 23: flip(video.toggle_attack, video_dirty); break;
    case 24: flip(video.toggle_use, video_dirty); break;
    case kSprintWindow:
      if (by_mouse) {
        dirty_if(controls_ui::begin_sprint_drag(controls_page, w, px, video));
      } else {
        controls_page.selected = !controls_page.selected;
      }
      break;
    case 25:
    case 26:
      if (by_mouse) {
        dirty_if(mouse_ui::begin_slider_drag(
            mouse_page, w, px, id == 25 ? MouseSlider::Sensitivity : MouseSlider::WheelSensitivity, video));
      } else {
        mouse_page.selected = !mouse_page.selected;
      }
      break;
    case 27: flip(video.discrete_mouse_scroll, video_dirty); break;
    case 28: flip(video.invert_mouse_x, video_dirty); break;
    case 29: flip(video.invert_mouse_y, video_dirty); break;
    case 36:
      if (by_mouse) {
        dirty_if(video_ui::begin_framerate_drag(video_list, w, px, video));
      } else {
        video_list.slider_selected = !video_list.slider_selected;
      }
      break;
    case 37: flip(video.vsync, video_dirty); break;
    case 38: flip(video.fullscreen, video_dirty); break;
    case 39:
      video.gui_scale = gui_scale::next_scale(window_width, window_height, video.gui_scale);
      video_dirty = true;
      // A new scale changes what a GUI pixel is, so the cursor has to be converted again or the
      // next hit test would use the old scale.
      if (cursor_known) recompute_gui_cursor();
      break;
    case 40:
      // Works as a two-way switch: any value other than Afk becomes Afk.
      video.inactivity_fps_limit = video.inactivity_fps_limit == InactivityFpsLimit::Afk ? InactivityFpsLimit::Minimized
                                                                                         : InactivityFpsLimit::Afk;
      video_dirty = true;
      break;
    case 41:
      // Cycles 0, 1, 2 and back to 0.
      video.attack_indicator =
          static_cast<AttackIndicator>((static_cast<std::uint8_t>(video.attack_indicator) + 1) % 3);
      video_dirty = true;
      break;
    case 49:
    case 50:
    case 51:
    case 52:
      if (by_mouse) {
        video_list.slider_selected = true;
        // The held slider is stored as its row number, not its id: 49 is kept as 5.
        video_list.dragging = video_kind(id);
        dirty_if(video_ui::drag_slider(video_list, w, px, video_list.dragging, video, clock()));
      } else {
        video_list.slider_selected = !video_list.slider_selected;
      }
      break;
    case 43: flip(video.view_bobbing, video_dirty); break;
    case 44:
    case 45:
    case 46:
    case 47:
    case 48:
      if (by_mouse) {
        // accessibility_ui counts controls from 0, so ids 43 to 48 become 0 to 5.
        accessibility_list.dragged_control = static_cast<std::uint8_t>(id - 43);
        accessibility_list.armed = true;
        // The second half of the pair tells whether the value changed; the first half concerns
        // redrawing and is not needed, as the overlay was already marked stale above.
        dirty_if(accessibility_ui::drag_slider(accessibility_list, w, h, px, gui_cursor_y, video).second);
      } else {
        accessibility_list.armed = !accessibility_list.armed;
      }
      break;
    default: break;
  }
  return MenuAction::None;
}

// Goes one page up and ends whatever the page had in progress. The dirty marks are only read here,
// not cleared, so if the save fails the next exit that checks them asks for it again.
MenuAction GameGui::options_back() {
  focused_control.reset();
  mark_overlay_stale();
  const auto save_video = [this] { return video_dirty ? MenuAction::SaveVideo : MenuAction::None; };
  switch (page) {
    case kGameMenuPage: return MenuAction::Resume;
    case kOptionsPage:
      // A drag cut short can leave the handle between values, so it is put back to the position of
      // the stored field of view.
      if (fov_slider.dragging) fov_slider.position = options_ui::fov_position(video.fov);
      fov_slider.dragging = false;
      fov_slider.selected = false;
      page = kGameMenuPage;
      return save_video();
    case kLanguagePage:
      language_screen.reset();
      page = kOptionsPage;
      return MenuAction::None;
    case kFontPage:
      // The language screen is kept while the font page is open, so its state is still there on
      // return.
      page = kLanguagePage;
      focused_control = kLanguageSearch;
      return MenuAction::None;
    case kMousePage:
      mouse_page = MouseSliderState{};
      page = kControlsPage;
      return save_video();
    case kSoundPage:
      sound_list.dragged_slider.reset();
      sound_list.scrollbar_dragging = false;
      page = kOptionsPage;
      return sound_dirty ? MenuAction::SaveSound : MenuAction::None;
    case kVideoPage:
      // This must come before save_video reads video_dirty, so that a delayed value taken over on
      // exit is part of the same save.
      if (video_ui::commit_delayed(video_list, video, clock(), true)) video_dirty = true;
      video_ui::end_drag(video_list, video);
      video_list.slider_selected = false;
      page = kOptionsPage;
      return save_video();
    case kAccessibilityPage:
      accessibility_list.scrollbar_dragging = false;
      accessibility_list.dragged_control = AccessibilityListState::kNone;
      page = kOptionsPage;
      return save_video();
    // The controls page lands here. Its unsaved changes stay marked and are reported when the
    // options page is left.
    default: page = kOptionsPage; return MenuAction::None;
  }
}

// Offers a click to the language list, then to the scrollbars, then to the controls; the first to
// claim it ends the search.
MenuAction GameGui::options_screen_click() {
  if (reload) return MenuAction::None;
  const auto [sw, sh] = scaled_size();
  const std::int32_t w = to_i32(sw);
  const std::int32_t h = to_i32(sh);
  const std::int32_t x = gui_cursor_x;
  const std::int32_t y = gui_cursor_y;
  if (page == kLanguagePage && language_screen) {
    LanguageScreen& screen = *language_screen;
    if (language_ui::press_scrollbar(screen, w, h, x, y)) {
      mark_overlay_stale();
      return MenuAction::None;
    }
    if (language_ui::entry_at(screen, w, h, x, y)) {
      screen.search.preedit.clear();
      // With no control focused, Enter applies the selected language in screen_navigation_key.
      focused_control.reset();
      mark_overlay_stale();
      const auto now = clock();
      const std::string code = screen.selected_code.value_or(std::string());
      const bool twice = menu::is_double_click(code, now, last_language_click);
      // Stored only after the comparison above, which needs the previous click and not this one.
      last_language_click = menu::LastClick{code, now};
      if (twice) start_language_reload();
      return MenuAction::None;
    }
  }
  const std::int32_t c = w / 2;
  // The bar is 6 pixels wide and reacts strictly between y 32 and h - 33, and only if there is
  // something to scroll.
  const auto on_scrollbar = [&](std::int32_t content) {
    return list_overflows(h, content) && c + ow::kScrollbarOffset <= x && x < c + ow::kScrollbarOffset + 6 && 32 < y &&
           y < h - 33;
  };
  if (page == kSoundPage && on_scrollbar(sound_ui::kContentHeight)) {
    sound_list.scrollbar_dragging = true;
    sound_list.drag_last_y = y;
    return MenuAction::None;
  }
  if (page == kVideoPage && on_scrollbar(video_ui::kContentHeight)) {
    video_list.scrollbar_held = true;
    video_list.drag_last_y = y;
    return MenuAction::None;
  }
  if (page == kAccessibilityPage && on_scrollbar(accessibility_ui::kContentHeight)) {
    accessibility_list.scrollbar_dragging = true;
    accessibility_list.drag_last_y = y;
    return MenuAction::None;
  }
  const std::optional<std::uint64_t> id = control_at_cursor();
  if (!id) return MenuAction::None;
  if (is_slider(*id)) {
    // The click sound of a slider waits for end_drag; cancel_drag drops it.
    sound_request_pending = true;
  } else {
    // Cleared so that releasing the mouse after a button does not sound a second click.
    sound_request_pending = false;
    if (*id != kLanguageSearch) send_ui_click();
  }
  return activate_control(*id, true);
}

// Handles Tab, Escape, the language page's own keys, arrows on an armed slider and finally
// activation, in that order. An unused key also returns None, so the caller cannot tell from the
// result whether the key had an effect.
MenuAction GameGui::screen_navigation_key(KeyCode key, bool shift) {
  if (reload) return MenuAction::None;
  const auto [sw, sh] = scaled_size();
  const std::int32_t h = to_i32(sh);

  if (key == KeyCode::Tab) {
    const std::vector<std::uint64_t> order = focus_order(*this, h);
    if (order.empty()) return MenuAction::None;
    // A focus that is missing from the order, for example on a row left out as out of sight, is
    // treated like no focus and restarts at one end.
    const auto at = focused_control ? std::ranges::find(order, *focused_control) : order.end();
    std::uint64_t next = 0;
    if (at == order.end()) {
      next = shift ? order.back() : order.front();
    } else {
      const auto index = static_cast<std::size_t>(at - order.begin());
      // Adding size() - 1 steps back without going below zero in unsigned arithmetic: with 3
      // entries, index 0 becomes (0 + 2) % 3 = 2.
      next = shift ? order[(index + order.size() - 1) % order.size()] : order[(index + 1) % order.size()];
    }
    focused_control = next;
    if (page == kAccessibilityPage && next >= 43 && next <= 48) {
      accessibility_ui::scroll_to_control(accessibility_list, h, static_cast<std::uint8_t>(next - 43));
    } else if (page == kSoundPage && is_volume(next)) {
      sound_ui::scroll_to_control(sound_list, h, static_cast<std::uint8_t>(next));
    } else if (page == kVideoPage && (next == 41 || (next >= 49 && next <= 52))) {
      // Each id admitted by the condition has a top in video_row_top, so the dereference is valid.
      const double top = *video_row_top(next);
      const double m = top - video_list.scroll;
      double scroll = video_list.scroll;
      // Scrolls just far enough to show the row. With h = 240, top 441 and scroll 0, the row ends
      // below 207, so scroll becomes 441 - 207 + 20 = 254 and the row's bottom sits at 207.
      if (m < 33) {
        scroll -= 33 - m;
      } else if (h - 33 < m + 20) {
        scroll += m - (h - 33) + 20;
      }
      // The outer max keeps the bound at 0 when the window is taller than the list, as std::clamp
      // requires: h = 700 would otherwise give -115.
      video_list.scroll = std::clamp(scroll, 0.0, std::max(519.0 - std::max(h - 66, 0), 0.0));
    }
    // Focusing one of these sliders with Tab arms it at once and disarms the others, so arrow keys
    // work straight away.
    fov_slider.selected = next == kFov;
    controls_page.selected = next == kSprintWindow;
    mouse_page.selected = next == 25 || next == 26;
    sound_list.armed = is_volume(next);
    accessibility_list.armed = next >= 44 && next <= 48;
    // Video sliders are the exception: they need Enter or Space before the arrows act on them.
    video_list.slider_selected = false;
    mark_overlay_stale();
    return MenuAction::None;
  }
  if (key == KeyCode::Escape) return options_back();
  if (page == kLanguagePage) {
    if (key == KeyCode::ArrowUp || key == KeyCode::ArrowDown) {
      if (language_screen) language_ui::select_relative(*language_screen, key == KeyCode::ArrowDown, h);
      focused_control.reset();
      mark_overlay_stale();
      return MenuAction::None;
    }
    // With a control focused, Enter goes on to the activation code below instead.
    if (!focused_control && (key == KeyCode::Enter || key == KeyCode::NumpadEnter)) {
      start_language_reload();
      return MenuAction::None;
    }
  }
  if ((key == KeyCode::ArrowLeft || key == KeyCode::ArrowRight) && focused_control) {
    const std::uint64_t id = *focused_control;
    const bool up = key == KeyCode::ArrowRight;
    bool stepped = true;
    bool changed = false;
    if (page == kControlsPage && id == kSprintWindow && controls_page.selected) {
      // Computed as int, so stepping down from 0 gives -1 and is clamped, where the stored byte
      // would wrap to 255.
      const int next = std::clamp(video.sprint_window + (up ? 1 : -1), 0, int{controls_ui::kMaxSprintWindow});
      changed = next != video.sprint_window;
      video.sprint_window = static_cast<std::uint8_t>(next);
    } else if (page == kMousePage && (id == 25 || id == 26) && mouse_page.selected) {
      changed = mouse_ui::step_slider(id == 25 ? MouseSlider::Sensitivity : MouseSlider::WheelSensitivity, up, video);
    } else if (page == kSoundPage && is_volume(id) && sound_list.armed) {
      // Volumes have their own mark and saver, so changed stays false and video_dirty is left
      // alone.
      if (sound_ui::step_slider(static_cast<std::uint8_t>(id), up, volumes.volumes)) {
        sound_dirty = true;
        push_volumes();
      }
    } else if (page == kOptionsPage && id == kFov && fov_slider.selected) {
      changed = options_ui::step_fov(fov_slider, up, video);
    } else if (page == kVideoPage && video_list.slider_selected && (id == 36 || (id >= 49 && id <= 52))) {
      switch (id) {
        case 36: changed = video_ui::step_framerate(video_list, up, video); break;
        case 49: {
          const int next = std::clamp(video.menu_blur + (up ? 1 : -1), 0, 10);
          changed = next != video.menu_blur;
          video.menu_blur = static_cast<std::uint8_t>(next);
          // The stored position has to follow the value, or the handle would stay where it was.
          video_list.menu_blur_pos = video_ui::position_from_value(VideoControl::MenuBlur, next);
          break;
        }
        // The value itself changes when the restarted delay runs out.
        case 50: video_ui::step_render_distance(video_list, up, clock()); break;
        case 51: video_ui::step_biome_blend(video_list, up, clock()); break;
        default: changed = video_ui::step_weather_radius(video_list, up, video); break;
      }
    } else if (page == kAccessibilityPage && id >= 43 && id <= 48 && accessibility_list.armed) {
      changed = accessibility_ui::step_control(accessibility_list, static_cast<std::uint8_t>(id - 43), up, video);
    } else {
      stepped = false;
    }
    // A step at the end of the range still counts as handled, only without marking a change.
    if (stepped) {
      video_dirty = video_dirty || changed;
      mark_overlay_stale();
      return MenuAction::None;
    }
  }
  if ((key == KeyCode::Enter || key == KeyCode::Space || key == KeyCode::NumpadEnter) && focused_control) {
    const std::uint64_t id = *focused_control;
    const bool key_slider =
        is_volume(id) || id == 20 || id == 25 || id == 26 || id == 34 || id == 36 || (id >= 44 && id <= 49);
    if (!key_slider) send_ui_click();
    return activate_control(id, false);
  }
  return MenuAction::None;
}

// Moves whatever the current page has in hand to the cursor. In the returned pairs, first asks for
// a redraw and second reports a changed setting; the language and sound pages return early because
// they do not touch video settings.
void GameGui::drag_option_page() {
  const auto [sw, sh] = scaled_size();
  const std::int32_t w = to_i32(sw);
  const std::int32_t h = to_i32(sh);
  const std::int32_t x = gui_cursor_x;
  const std::int32_t y = gui_cursor_y;
  std::pair<bool, bool> drag{false, false};
  switch (page) {
    case kLanguagePage:
      if (language_screen && language_screen->scrollbar_held) {
        // The helper's result is not used, so the scroll is compared before and after to redraw
        // only on real movement.
        const std::uint64_t before = language_screen->scroll;
        language_ui::drag_scrollbar(*language_screen, w, h, y);
        if (language_screen->scroll != before) mark_overlay_stale();
      }
      return;
    case kSoundPage:
      drag = sound_ui::drag_slider(sound_list, w, h, x, y, volumes.volumes);
      // Volumes are marked and pushed only while a slider is held, not for a drag of the
      // scrollbar.
      if (drag.second && sound_list.dragged_slider) {
        sound_dirty = true;
        push_volumes();
      }
      if (drag.first) mark_overlay_stale();
      return;
    case kVideoPage: drag = video_ui::pointer_moved(video_list, w, h, x, y, video, clock()); break;
    case kAccessibilityPage: drag = accessibility_ui::drag_slider(accessibility_list, w, h, x, y, video); break;
    case kControlsPage: drag = controls_ui::drag_sprint_slider(controls_page, w, x, video); break;
    case kMousePage: drag = mouse_ui::drag_slider(mouse_page, w, x, video); break;
    case kOptionsPage: drag = options_ui::drag_fov_slider(fov_slider, w, x, video); break;
    default: return;
  }
  video_dirty = video_dirty || drag.second;
  if (drag.first) mark_overlay_stale();
}

// Lets go of sliders and scrollbars but keeps the values reached so far and the armed or selected
// state.
void GameGui::end_page_drag() {
  switch (page) {
    case kLanguagePage:
      if (language_screen) language_screen->scrollbar_held = false;
      break;
    case kControlsPage: controls_page.dragging = false; break;
    case kMousePage: mouse_page.dragging.reset(); break;
    case kSoundPage:
      sound_list.dragged_slider.reset();
      sound_list.scrollbar_dragging = false;
      break;
    case kVideoPage: video_ui::end_drag(video_list, video); break;
    case kAccessibilityPage:
      accessibility_list.scrollbar_dragging = false;
      accessibility_list.dragged_control = AccessibilityListState::kNone;
      break;
    case kOptionsPage:
      if (fov_slider.dragging) fov_slider.position = options_ui::fov_position(video.fov);
      fov_slider.dragging = false;
      break;
    default: break;
  }
}

// Ends a drag without the click sound that a slider press left waiting.
void GameGui::cancel_drag() {
  sound_request_pending = false;
  if (menu_open) end_page_drag();
  mark_overlay_stale();
}

// The sound has to come first, because cancel_drag clears the request.
void GameGui::end_drag() {
  if (sound_request_pending) send_ui_click();
  cancel_drag();
}

void GameGui::scroll_options_list(double lines) {
  if (!menu_open) return;
  const auto [sw, sh] = scaled_size();
  const std::int32_t h = to_i32(sh);
  if (page == kLanguagePage) {
    if (language_screen && std::isfinite(lines)) {
      language_ui::scroll_wheel(*language_screen, lines, h);
      mark_overlay_stale();
    }
    return;
  }
  // A NaN would pass through std::clamp unchanged and remain in the scroll position from then on.
  if (!std::isfinite(lines)) return;
  double* scroll = nullptr;
  std::int32_t content = 0;
  switch (page) {
    case kSoundPage:
      scroll = &sound_list.scroll;
      content = sound_ui::kContentHeight;
      break;
    case kVideoPage:
      scroll = &video_list.scroll;
      content = video_ui::kContentHeight;
      break;
    case kAccessibilityPage:
      scroll = &accessibility_list.scroll;
      content = accessibility_ui::kContentHeight;
      break;
    default: return;
  }
  const double before = *scroll;
  *scroll = clamp_scroll(*scroll - kWheelLine * lines, h, content);
  mark_overlay_stale();
  // At either end of the list nothing moves, so the focus stays. The sound page has no row tops
  // and keeps its focus in any case.
  if (*scroll == before || !focused_control) return;
  const std::optional<std::int32_t> top =
      page == kVideoPage ? video_row_top(*focused_control)
                         : (page == kAccessibilityPage ? accessibility_row_top(*focused_control) : std::nullopt);
  if (!top) return;
  // A focused row that scrolls away takes the focus with it.
  const std::int64_t m = std::int64_t{*top} - ow::whole_pixels(*scroll);
  // A 20-pixel row at 13 ends at 33, just under the header. For h = 240 the focus survives while
  // the row's top is between 14 and 206.
  if (m <= 13 || m >= h - 33) {
    focused_control.reset();
    if (page == kVideoPage) video_list.slider_selected = false;
  }
}

// Has to be called repeatedly with the current time, as a delayed value is taken over only during
// such a call. Other pages need no check, because options_back commits on leaving the video page.
void GameGui::commit_delayed_sliders(VideoOptionsScreen::Clock::time_point now) {
  if (!menu_open || page != kVideoPage) return;
  if (video_ui::commit_delayed(video_list, video, now, false)) {
    video_dirty = true;
    mark_overlay_stale();
  }
}

// Replaces the settings with loaded ones and clears the dirty mark, as there is nothing to save
// yet.
void GameGui::load_video_settings(const VideoSettings& loaded) {
  video = loaded;
  const VideoOptionsScreen positions = VideoOptionsScreen::from_settings(video);
  // Only the slider positions are copied, so the list keeps its scroll and selection.
  video_list.framerate_pos = positions.framerate_pos;
  video_list.menu_blur_pos = positions.menu_blur_pos;
  video_list.render_distance_pos = positions.render_distance_pos;
  video_list.biome_blend_pos = positions.biome_blend_pos;
  video_list.weather_radius_pos = positions.weather_radius_pos;
  fov_slider.position = options_ui::fov_position(video.fov);
  fov_slider.dragging = false;
  fov_slider.selected = false;
  video_dirty = false;
  // The loaded GUI scale may differ from the old one.
  if (cursor_known) recompute_gui_cursor();
  mark_overlay_stale();
}

// Rewrites all five cells each time, because a change of the master volume at index 0 affects
// every one of them. Without audio nothing is written.
void GameGui::push_volumes() {
  if (!audio) return;
  const auto& v = volumes.volumes;
  const double master = v[0];
  const auto set = [&](VolumeCellIndex cell, std::size_t setting) {
    volume_cells[static_cast<std::size_t>(cell)]->store(audio::cell_volume(v[setting], master));
  };
  set(VolumeCellIndex::Ui, 10);
  set(VolumeCellIndex::Block, 4);
  set(VolumeCellIndex::Player, 7);
  set(VolumeCellIndex::Neutral, 6);
  set(VolumeCellIndex::Ambient, 8);
}

// Takes successes as well as errors. A failure keeps video_dirty set, so the settings are offered
// for saving again, and its text goes to status_text.
void GameGui::set_video_save_error(const Result<void>& saved) {
  if (saved) {
    video_dirty = false;
    status_text.reset();
  } else {
    status_text = saved.error().to_string();
  }
  mark_overlay_stale();
}

void GameGui::set_sound_save_error(const Result<void>& saved) {
  if (saved) {
    sound_dirty = false;
    status_text.reset();
  } else {
    status_text = saved.error().to_string();
  }
  mark_overlay_stale();
}

// True means that nothing is left unsaved, including the case where nothing had changed.
bool GameGui::save_video_settings_now() {
  if (!video_dirty) return true;
  // With no saver installed the save counts as successful and clears the mark.
  const Result<void> saved = savers.video ? savers.video(video) : Result<void>{};
  set_video_save_error(saved);
  return saved.has_value();
}

// Saves whatever is still marked and shows all failures in a single message box. The two saves are
// independent, so a failed video save does not stop the sound save.
void GameGui::save_pending_settings() {
  std::vector<std::string> messages;
  const auto note = [&](const Result<void>& saved, std::string_view fallback) {
    if (saved) return;
    // The text is copied right after its own save, because the next save replaces or clears
    // status_text.
    messages.emplace_back(status_text && !status_text->empty() ? *status_text : std::string(fallback));
  };
  if (video_dirty) {
    const Result<void> saved = savers.video ? savers.video(video) : Result<void>{};
    set_video_save_error(saved);
    note(saved, "Could not save video settings");
  }
  if (sound_dirty) {
    const Result<void> saved = savers.sound ? savers.sound(volumes) : Result<void>{};
    set_sound_save_error(saved);
    note(saved, "Could not save sound settings");
  }
  // Without a message box the failure is visible only through status_text.
  if (messages.empty() || !message_box) return;
  std::string text;
  for (const std::string& message : messages) {
    if (!text.empty()) text += '\n';
    text += message;
  }
  message_box("Voxelmoor", text);
}

// Passes on only the settings that differ from window_copy, then updates the copy, so calling it
// again without changes does not touch the window. The window copy must therefore belong to this
// same window.
void apply_video_settings(const GameGui* gui, VideoSettings& window_copy, PlayWindowVideo& window) {
  if (gui == nullptr) return;
  const VideoSettings& video = gui->video;
  const bool renderer = window.has_renderer();
  if (renderer && video.vsync != window_copy.vsync) window.set_vsync(video.vsync);
  if (video.max_fps != window_copy.max_fps) window.restart_pacer(video.max_fps);
  if (renderer) {
    // Only the window gets the clamped value. The copy keeps the raw one, so an out-of-range
    // setting still compares equal next time and is not sent again.
    if (video.fov != window_copy.fov) window.set_fov(std::clamp(video.fov, options_ui::kMinFov, options_ui::kMaxFov));
    if (video.view_bobbing != window_copy.view_bobbing) window.set_view_bobbing(video.view_bobbing);
  }
  window_copy = video;
}

}  // namespace loam
