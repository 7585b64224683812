/*
 * Paints the game menu and its option pages from the GUI state, without changing that state. Each
 * draw builds one Page holding the canvas, assets, hovered control and layout anchors, dims the
 * background, and lets the page number choose the function that lays out the controls. Plain
 * buttons go through Page::button, which derives the enabled and highlighted look from the control
 * id, while sliders and lists are handed to their own drawing code. Notices come last, over the
 * page. Scroll offsets are bounded separately by clamp_list_scrolls.
 */
#include "hud/game_menu.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "gui/font_ui.h"
#include "gui/text_component.h"
#include "hud/game_gui.h"

namespace loam::game_menu {
namespace {

using namespace option_pages;

// Colours hold red in the lowest byte, then green, then blue, with alpha on top. The dim layer is
// therefore black at alpha 155 of 255, and 0x7878FF below is a light red, not a blue.
constexpr std::uint32_t kDim = 0x9B000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kLightOrange = 0x8CDCFF;
constexpr std::uint32_t kLightRed = 0x7878FF;

// What the page functions share during one draw. It holds references and a raw asset pointer, so
// it must not outlive the draw call. `cx` is the horizontal centre and `sh` the canvas height.
struct Page {
  Canvas& canvas;
  const GameGui& gui;
  const GuiAssets* assets;
  std::optional<std::uint64_t> hovered;
  std::int32_t cx;
  std::int32_t sh;

  // The fallback text goes along with the key, so labels can still be requested while `assets` is
  // null.
  std::string label(std::string_view key, std::string_view fallback) const {
    return text_component::translate_owned(assets, key, fallback);
  }
  void title(std::string_view key, std::string_view fallback, std::int32_t y) const {
    canvas.draw_centered_text(assets, cx, y, label(key, fallback), kWhite);
  }
  void button(PixelRect rect, std::string_view text, std::optional<std::uint64_t> id) const {
    // A disabled button has no id and so is never highlighted.
    const bool highlighted = id && (hovered == id || gui.focused_control == id);
    canvas.draw_button(assets, rect, id.has_value(), highlighted, text);
  }
  void done(PixelRect rect) const { button(rect, label("gui.done", "Done"), kDone); }
  // The usual place, centred near the bottom edge. On a canvas 240 high it covers y 213 to 232.
  void done() const { done({cx - 100, sh - 27, 200, 20}); }
  bool focused(std::uint64_t id) const { return gui.focused_control == id; }
};

std::optional<std::uint64_t> none() { return std::nullopt; }

void game_menu_page(const Page& p) {
  // The block of buttons hangs from a quarter of the height. At 240 high y0 is 60, which puts the
  // rows at 68, 92, 116 and 140, and the last one at 172 after a wider gap. Half-width buttons of
  // 98 leave 4 pixels between them and line up with the 200 wide ones.
  const std::int32_t y0 = p.sh / 4;
  const std::int32_t cx = p.cx;
  p.title("menu.game", "Game Menu", y0 - 12);
  p.button({cx - 100, y0 + 8, 200, 20}, p.label("menu.returnToGame", "Back to Game"), kBackToGame);
  p.button({cx - 100, y0 + 32, 98, 20}, p.label("gui.advancements", "Advancements"), none());
  p.button({cx + 2, y0 + 32, 98, 20}, p.label("gui.stats", "Statistics"), none());
  p.button({cx - 100, y0 + 56, 98, 20}, p.label("menu.sendFeedback", "Give Feedback"), none());
  p.button({cx + 2, y0 + 56, 98, 20}, p.label("menu.reportBugs", "Report Bugs"), none());
  p.button({cx - 100, y0 + 80, 98, 20}, p.label("menu.options", "Options..."), kOptions);
  p.button({cx + 2, y0 + 80, 98, 20}, p.label("menu.shareToLan", "Open to LAN"), none());
  p.button({cx - 100, y0 + 112, 200, 20}, "Quit to Title", kQuitToTitle);
  p.canvas.draw_centered_text(p.assets, cx, p.sh - 11, "Changes are not saved", kLightOrange);
}

void options_page(const Page& p) {
  const std::int32_t cx = p.cx;
  // Two columns of 150 with a gap of 10, together 310 wide around the centre. Rows are 24 apart:
  // 20 for the button and 4 of space.
  const std::int32_t l = cx - 155;
  const std::int32_t r = cx + 5;
  p.title("options.title", "Options", 15);
  // The field of view control is a slider with its own state, so it gets the cursor and focus
  // directly instead of an id to compare.
  options_ui::draw_fov_row(p.gui.fov_slider, p.canvas, p.assets, p.gui.video.fov, p.gui.gui_cursor_x,
                           p.gui.gui_cursor_y, p.focused(kFov));
  p.button({r, 35, 150, 20}, p.label("options.difficulty", "Difficulty"), none());
  p.button({l, 59, 150, 20}, p.label("options.skinCustomisation", "Skin Customization..."), none());
  p.button({r, 59, 150, 20}, p.label("options.sounds", "Music & Sounds..."), kSounds);
  p.button({l, 83, 150, 20}, p.label("options.video", "Video Settings..."), kVideoSettings);
  p.button({r, 83, 150, 20}, p.label("options.controls", "Controls..."), kControls);
  p.button({l, 107, 150, 20}, p.label("options.language", "Language..."), kLanguage);
  p.button({r, 107, 150, 20}, p.label("options.chat.title", "Chat Settings..."), none());
  p.button({l, 131, 150, 20}, p.label("options.resourcepack", "Resource Packs..."), none());
  p.button({r, 131, 150, 20}, p.label("options.accessibility.title", "Accessibility Settings..."), kAccessibility);
  // One pixel higher than the other pages' Done.
  p.done({cx - 100, p.sh - 28, 200, 20});
}

void language_page(const Page& p) {
  // The list needs both its screen state and the assets. The bottom buttons are drawn regardless,
  // so the page can be left even when the list is missing.
  if (p.gui.language_screen && p.assets != nullptr) {
    language_ui::draw(*p.gui.language_screen, p.canvas, *p.assets, p.focused(kLanguageSearch));
  }
  p.button({p.cx - 154, p.sh - 27, 150, 20}, p.label("options.font", "Font Settings..."), kFontSettings);
  p.done({p.cx + 4, p.sh - 27, 150, 20});
}

void font_page(const Page& p) {
  p.title("options.font.title", "Font Settings", 15);
  // The label code is given 150, the button's own width. The same number must be changed in both
  // places.
  p.button({p.cx - 155, 35, 150, 20},
           font_ui::row_label(p.assets, font_ui::kForceUnicodeRow, p.gui.video.force_unicode_font, 150), kForceUnicode);
  p.button({p.cx + 5, 35, 150, 20},
           font_ui::row_label(p.assets, font_ui::kJapaneseGlyphsRow, p.gui.video.japanese_glyph_variants, 150),
           kJapaneseGlyphs);
  p.done();
}

void controls_page(const Page& p) {
  const GameGui& gui = p.gui;
  p.title("controls.title", "Controls", 12);
  if (p.assets != nullptr) controls_ui::draw_rows(p.canvas, *p.assets);
  const std::int32_t l = p.cx - 155;
  const std::int32_t r = p.cx + 5;
  // Ids 21 to 24 follow the row order Sneak, Sprint, Attack, Use. They are what hover and focus
  // are compared with, so they must match the ids that the hit test returns.
  p.button({l, 59, 150, 20},
           controls_ui::toggle_hold_label(controls_ui::ToggleHoldRow::Sneak, p.assets, gui.video, 150), 21);
  p.button({r, 59, 150, 20},
           controls_ui::toggle_hold_label(controls_ui::ToggleHoldRow::Sprint, p.assets, gui.video, 150), 22);
  p.button({l, 83, 150, 20},
           controls_ui::toggle_hold_label(controls_ui::ToggleHoldRow::Attack, p.assets, gui.video, 150), 23);
  p.button({r, 83, 150, 20}, controls_ui::toggle_hold_label(controls_ui::ToggleHoldRow::Use, p.assets, gui.video, 150),
           24);
  if (p.assets != nullptr) {
    controls_ui::draw_sprint_row(gui.controls_page, p.canvas, *p.assets, gui.video, gui.gui_cursor_x, gui.gui_cursor_y,
                                 p.focused(kSprintWindow));
  }
  p.button({l, 35, 150, 20}, p.label("options.mouse_settings", "Mouse Settings..."), kMouseSettings);
  p.done();
}

// The focused row of a list page: the id's offset from the page's first id, none outside the range.
std::uint8_t row_between(const std::optional<std::uint64_t>& focused, std::uint64_t first, std::uint64_t last) {
  // 255 stands for no row; it cannot clash with a real offset, since the ranges used here span
  // five and six ids. With the range 25 to 29, a focused id of 27 gives row 2.
  if (!focused || *focused < first || *focused > last) return 255;
  return static_cast<std::uint8_t>(*focused - first);
}

// Takes the page as an argument instead of reading gui.page, because `draw` also sends
// unrecognised page numbers here as the video page.
void list_page(const Page& p, std::uint8_t page) {
  const GameGui& gui = p.gui;
  const std::int32_t x = gui.gui_cursor_x;
  const std::int32_t y = gui.gui_cursor_y;
  switch (page) {
    case kMousePage:
      p.title("options.mouse_settings.title", "Mouse Settings", 12);
      if (p.assets != nullptr) {
        mouse_ui::draw_rows(gui.mouse_page, p.canvas, *p.assets, gui.video, x, y,
                            row_between(gui.focused_control, 25, 29));
      }
      break;
    case kSoundPage: {
      p.title("options.sounds.title", "Music & Sound Options", 12);
      std::optional<std::uint64_t> slider;
      // Sound sliders use their category index as id, so the focused id is passed on only when it
      // is below the category count. Other focused controls, such as Done, highlight no slider.
      if (gui.focused_control && *gui.focused_control < kSoundCategoryCount) slider = gui.focused_control;
      if (p.assets != nullptr) sound_ui::draw(gui.sound_list, p.canvas, *p.assets, gui.volumes.volumes, x, y, slider);
      break;
    }
    case kAccessibilityPage:
      p.title("options.accessibility.title", "Accessibility Settings", 12);
      if (p.assets != nullptr) {
        accessibility_ui::draw(gui.accessibility_list, p.canvas, *p.assets, gui.video, x, y,
                               row_between(gui.focused_control, 43, 48));
      }
      p.button({p.cx - 155, p.sh - 27, 150, 20}, p.label("options.accessibility.link", "Accessibility Guide..."),
               none());
      p.done({p.cx + 5, p.sh - 27, 150, 20});
      // Leaves before the shared Done button below, since this page has a narrower one beside the
      // guide button.
      return;
    default: {
      p.title("options.videoTitle", "Video Settings", 12);
      std::uint8_t row = VideoOptionsScreen::kNone;
      // A focused id that belongs to no video row becomes kNone, so focus on Done highlights
      // nothing in the list.
      if (gui.focused_control) row = video_row_of(*gui.focused_control).value_or(VideoOptionsScreen::kNone);
      if (p.assets != nullptr) video_ui::draw_rows(gui.video_list, p.canvas, *p.assets, gui.video, x, y, row);
      break;
    }
  }
  p.done();
}

}  // namespace

void draw(Canvas& canvas, const GameGui& gui) {
  const std::int32_t sw = canvas.width;
  const std::int32_t sh = canvas.height;
  // The hit test runs once here, so all buttons of this frame agree on what is hovered.
  const Page p{canvas, gui, gui.assets.get(), gui.control_at_cursor(), sw / 2, sh};
  // Has to come first: it covers the whole canvas and would dim anything already drawn.
  canvas.fill_rect({0, 0, sw, sh}, kDim);
  switch (gui.page) {
    case kGameMenuPage: game_menu_page(p); break;
    case kOptionsPage: options_page(p); break;
    case kLanguagePage: language_page(p); break;
    case kFontPage: font_page(p); break;
    case kControlsPage: controls_page(p); break;
    case kMousePage:
    case kSoundPage:
    case kAccessibilityPage: list_page(p, gui.page); break;
    default: list_page(p, kVideoPage); break;
  }
  if (gui.reload) canvas.draw_centered_text(p.assets, p.cx, 4, "Loading resources...", kWhite);
  // Placed 15 pixels above the usual Done button.
  if (gui.status_text) canvas.draw_centered_text(p.assets, p.cx, sh - 42, *gui.status_text, kLightRed);
}

void clamp_list_scrolls(GameGui& gui, std::uint32_t gui_height) {
  // The view is the GUI height less 66 pixels. A height of 240 shows 174, so content of 300 can
  // scroll to 126 at the furthest. Converting to double first keeps heights under 66 from wrapping
  // around; they give a view of 0.
  const double visible = std::max<double>(static_cast<double>(gui_height) - 66, 0);
  const auto clamp = [visible](double& offset, std::int32_t content) {
    // NaN is tested on its own because std::min and std::max would let it through here. Content
    // shorter than the view has a limit of 0, which returns the list to its top.
    offset = std::isnan(offset) ? 0 : std::min(std::max(offset, 0.0), std::max(content - visible, 0.0));
  };
  clamp(gui.video_list.scroll, video_ui::kContentHeight);
  clamp(gui.accessibility_list.scroll, accessibility_ui::kContentHeight);
  clamp(gui.sound_list.scroll, sound_ui::kContentHeight);
}

}  // namespace loam::game_menu
