/*
 * Computes the widgets of each menu screen from the model and the window geometry, and builds the
 * settings record and the captions they need. A layout call keeps no state: it scales the window
 * to GUI pixels, adds the current screen's widgets in order, then corrects the search field's
 * height and disables nearly everything while assets load. The order of adding matters, since
 * keyboard focus walks the enabled widgets in that order. Ids tie a widget to its action, and the
 * keyboard code relies on the same numbers.
 */
#include "menu/menu_screens.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "core/error.h"
#include "core/saturating.h"
#include "gui/canvas.h"
#include "gui/controls_ui.h"
#include "gui/font_ui.h"
#include "gui/option_widgets.h"
#include "gui/text_component.h"
#include "gui/text_drawing.h"

namespace loam {

// Defaulted here and not in the class, so these four need the member types to be complete only in
// this file.
MenuModel::MenuModel() = default;
MenuModel::~MenuModel() = default;
MenuModel::MenuModel(MenuModel&&) noexcept = default;
MenuModel& MenuModel::operator=(MenuModel&&) noexcept = default;

namespace menu {

// Starts from default settings and copies the model's choices over them. An empty game folder is
// not copied, so the record keeps its default there instead of an empty path.
Settings settings_record(const MenuModel& model) {
  Settings settings;
  if (!model.game_folder.empty()) settings.voxelmoor_dir = model.game_folder;
  settings.resource_packs = model.selected_packs;
  settings.language = model.language;
  settings.video = model.video;
  settings.sound.volumes = model.volumes;
  return settings;
}

// Works before any assets exist, when the fallback is the caption. The result owns its text and so
// stays valid if the assets are replaced.
std::string label(const GuiAssets* assets, std::string_view key, std::string_view fallback) {
  if (assets == nullptr) return std::string(fallback);
  return text_component::translate_owned(assets, key, fallback);
}

namespace {

constexpr std::int32_t kWidgetHeight = 20;
constexpr std::int32_t kSearchFieldHeight = 15;

// A scroll offset in whole GUI pixels: truncated, saturated, NaN as 0.
std::int32_t scroll_pixels(double offset) { return saturating_cast<std::int32_t>(offset); }

bool has_world_presets(const GuiAssets* assets) { return assets != nullptr && assets->world_presets.has_value(); }

// Appends widgets of the standard height to a vector it only refers to, which must outlive it. The
// search field is the one widget with another height, set at the end of layout_screen.
class Layout {
 public:
  explicit Layout(std::vector<MenuWidget>& out) : out_(out) {}
  void add(std::uint64_t id, std::string text, std::int32_t x, std::int32_t y, std::int32_t width,
           bool enabled = true) {
    out_.push_back({id, std::move(text), x, y, width, kWidgetHeight, enabled});
  }

 private:
  std::vector<MenuWidget>& out_;
};

std::string mode_label(const GuiAssets* a, const WorldCreation& creation) {
  // The debug preset overrides the chosen mode, so the caption reads Spectator even when
  // creation.game_mode is still Survival.
  if (creation.is_debug_preset()) return label(a, "selectWorld.gameMode.spectator", "Spectator");
  switch (creation.game_mode) {
    case CreationMode::Hardcore: return label(a, "selectWorld.gameMode.hardcore", "Hardcore");
    case CreationMode::Creative: return label(a, "selectWorld.gameMode.creative", "Creative");
    case CreationMode::Survival: break;
  }
  return label(a, "selectWorld.gameMode.survival", "Survival");
}

std::string difficulty_label(const GuiAssets* a, std::uint8_t difficulty) {
  switch (difficulty) {
    case 0: return label(a, "options.difficulty.peaceful", "Peaceful");
    case 1: return label(a, "options.difficulty.easy", "Easy");
    case 2: return label(a, "options.difficulty.normal", "Normal");
    // Takes 3 and any larger value, so an unexpected number still has a caption.
    default: return label(a, "options.difficulty.hard", "Hard");
  }
}

// Caption, a colon and a blank, then the value.
std::string joined(std::string caption, std::string_view value) {
  caption += ": ";
  caption += value;
  return caption;
}

void add_create_world(Layout& l, const MenuModel& model, const GuiAssets* a, std::int32_t cx, std::int32_t gh) {
  namespace w = menu_widget;
  const WorldCreation& creation = model.world_creation;
  // The rows hang from this middle line. At height 300 it is (300 - 32) / 2 = 134; at 240 the half
  // would be 104, so 110 is used. The highest row, at yb - 70, thus never rises above 40 and stays
  // below the tabs, which end at 20.
  const std::int32_t yb = std::max(110, (gh - 32) / 2);
  const bool debug = creation.is_debug_preset();
  // Two separate reasons disable rows: the lock covers difficulty, cheats and the bonus chest,
  // while the debug preset covers game mode, structures, cheats and the bonus chest.
  const bool locked = creation.difficulty_locked();
  l.add(w::kGameTab, label(a, "createWorld.tab.game.title", "Game"), cx - 150, 0, 100);
  l.add(w::kGameTab + 1, label(a, "createWorld.tab.world.title", "World"), cx - 50, 0, 100);
  l.add(w::kGameTab + 2, label(a, "createWorld.tab.more.title", "More"), cx + 50, 0, 100);
  switch (model.create_world_tab) {
    case 1: {
      // The generator key is its own fallback, so a preset without a translation shows as
      // generator, its namespace and its path, joined by dots.
      const std::string generator = fmt::format("generator.{}.{}", creation.preset.ns, creation.preset.path);
      l.add(63, joined(label(a, "selectWorld.mapType", "World Type"), label(a, generator, generator)), cx - 155,
            yb - 70, 210, has_world_presets(a));
      l.add(w::kUnavailable, label(a, "selectWorld.customizeType", "Customize"), cx + 59, yb - 70, 96, false);
      // The widget's caption is the field's current text, so a layout made after typing carries
      // the new seed. The world name works the same way.
      l.add(w::kSeed, creation.seed.text, cx - 154, yb - 28, 308);
      // The caption shows the effective value, which can differ from the player's own choice when
      // other options override it.
      l.add(67,
            joined(label(a, "selectWorld.mapFeatures", "Generate Structures"),
                   menu_text::on_off_label(a, creation.effective_structures())),
            cx - 155, yb + 2, 310, !debug);
      l.add(68,
            joined(label(a, "selectWorld.bonusItems", "Bonus Chest"),
                   menu_text::on_off_label(a, creation.effective_bonus_chest())),
            cx - 155, yb + 32, 310, !locked && !debug);
      break;
    }
    case 2:
      l.add(w::kUnavailable, label(a, "selectWorld.gameRules", "Game Rules"), cx - 105, yb - 50, 210, false);
      l.add(w::kUnavailable, label(a, "selectWorld.dataPacks", "Data Packs"), cx - 105, yb - 22, 210, false);
      break;
    // Tab 0 and any value other than 1 or 2 show the game tab.
    default:
      l.add(w::kWorldName, creation.name.text, cx - 104, yb - 58, 208);
      l.add(64, joined(label(a, "selectWorld.gameMode", "Game Mode"), mode_label(a, creation)), cx - 105, yb - 30, 210,
            !debug);
      l.add(65,
            joined(label(a, "options.difficulty", "Difficulty"), difficulty_label(a, creation.effective_difficulty())),
            cx - 105, yb - 2, 210, !locked);
      l.add(66,
            joined(label(a, "selectWorld.allowCommands", "Allow Cheats"),
                   menu_text::on_off_label(a, creation.effective_allow_commands())),
            cx - 105, yb + 24, 210, !locked && !debug);
      break;
  }
  l.add(69, label(a, "selectWorld.create", "Create New World"), cx - 154, gh - 28, 150, false);
  // Cancel carries the Done id, so Escape and this button lead to the same action.
  l.add(w::kDone, label(a, "gui.cancel", "Cancel"), cx + 4, gh - 28, 150);
}

}  // namespace

// All positions are in scaled GUI pixels, with most columns measured from the centre. Callers
// build a layout when they need one and should not keep it, since a changed model, window size or
// scroll offset makes it stale.
std::vector<MenuWidget> layout_screen(const MenuModel& model, const MenuGeometry& geometry) {
  const auto [gw_u, gh_u] = gui_scale::scaled_size(geometry.window_width, geometry.window_height, geometry.scale);
  const auto gw = static_cast<std::int32_t>(gw_u);
  const auto gh = static_cast<std::int32_t>(gh_u);
  const std::int32_t cx = gw / 2;
  const GuiAssets* a = model.assets();
  const auto quit = [a] { return label(a, "menu.quit", "Quit Game"); };
  const auto done = [a] { return label(a, "gui.done", "Done"); };
  const auto cancel = [a] { return label(a, "gui.cancel", "Cancel"); };
  namespace w = menu_widget;

  std::vector<MenuWidget> widgets;
  Layout l(widgets);
  switch (model.screen) {
    case MenuScreen::LoadingResources: l.add(w::kQuit, quit(), cx - 100, gh / 2 + 24, 200); break;
    case MenuScreen::JoiningWorld:
    // No widgets at all: Tab finds nothing to focus and cycle_focus returns early.
    case MenuScreen::RecoveryWorking: break;
    case MenuScreen::RecoveryPrompt:
      l.add(56, label(a, "hvn.backup.button.restore", "Restore"), cx - 154, gh / 2 + 28, 150);
      l.add(w::kDone, cancel(), cx + 4, gh / 2 + 28, 150);
      break;
    case MenuScreen::GameFolderMissing:
      l.add(w::kChooseGameFolder, "Choose Voxelmoor Folder...", cx - 100, gh / 2, 200);
      l.add(w::kQuit, quit(), cx - 100, gh / 2 + 24, 200);
      break;
    case MenuScreen::Title: {
      // At height 240 this is 60, which puts the first button at 108 and the last row at 192. That
      // row's two buttons of 98 with a gap of 4 span the same 200 as the buttons above.
      const std::int32_t q = gh / 4;
      l.add(w::kSingleplayer, label(a, "menu.singleplayer", "Singleplayer"), cx - 100, q + 48, 200);
      l.add(w::kMultiplayer, label(a, "menu.multiplayer", "Multiplayer"), cx - 100, q + 72, 200, false);
      l.add(w::kOnline, label(a, "menu.online", "Voxelmoor Havens"), cx - 100, q + 96, 200, false);
      l.add(w::kOptions, label(a, "menu.options", "Options..."), cx - 100, q + 132, 98);
      l.add(w::kQuit, quit(), cx + 2, q + 132, 98);
      break;
    }
    case MenuScreen::SelectWorld: {
      // A selection left past the end of the list disables the button, the same test the keyboard
      // code makes before it plays a world.
      const bool selection_valid = model.selected_world && *model.selected_world < model.worlds.size();
      l.add(w::kPlaySelectedWorld, label(a, "selectWorld.select", "Play Selected World"), cx - 154, gh - 76, 150,
            selection_valid);
      l.add(57, label(a, "selectWorld.create", "Create New World"), cx + 4, gh - 76, 150);
      l.add(71, "Open Folder...", cx - 100, gh - 52, 200);
      l.add(w::kPlayDemoWorld, "Play Demo World", cx - 154, gh - 28, 150);
      l.add(w::kDone, cancel(), cx + 4, gh - 28, 150);
      break;
    }
    case MenuScreen::CreateWorld: add_create_world(l, model, a, cx, gh); break;
    case MenuScreen::Options: {
      const std::int32_t left = cx - 155;
      const std::int32_t right = cx + 5;
      // Rows are 24 apart, which leaves 4 between buttons of height 20: row 0 is at 35 and row 4
      // at 131.
      const auto row = [](int r) { return 35 + 24 * r; };
      l.add(35, label(a, "options.fov", "FOV: Normal"), left, row(0), 150);
      l.add(w::kUnavailable, label(a, "options.difficulty", "Difficulty"), right, row(0), 150, false);
      l.add(w::kUnavailable, label(a, "options.skinCustomisation", "Skin Customization..."), left, row(1), 150, false);
      l.add(33, label(a, "options.sounds", "Music & Sounds..."), right, row(1), 150);
      l.add(36, label(a, "options.video", "Video Settings..."), left, row(2), 150);
      l.add(21, label(a, "options.controls", "Controls..."), right, row(2), 150);
      l.add(16, label(a, "options.language", "Language..."), left, row(3), 150);
      l.add(w::kUnavailable, label(a, "options.chat.title", "Chat Settings..."), right, row(3), 150, false);
      l.add(72, label(a, "options.resourcepack", "Resource Packs..."), left, row(4), 150);
      l.add(47, label(a, "options.accessibility.title", "Accessibility Settings..."), right, row(4), 150);
      l.add(w::kChooseGameFolder, "Voxelmoor Folder...", cx - 100, gh - 52, 200);
      l.add(w::kDone, done(), cx - 100, gh - 28, 200);
      break;
    }
    case MenuScreen::Language:
      l.add(w::kLanguageSearch, "", cx - 100, 17, 200);
      l.add(18, label(a, "options.font", "Font Settings..."), cx - 154, gh - 27, 150);
      l.add(w::kDone, done(), cx + 4, gh - 27, 150);
      break;
    case MenuScreen::Font: {
      constexpr std::int32_t kRow = option_widgets::kControlWidth;
      l.add(19, font_ui::row_label(a, font_ui::kForceUnicodeRow, model.video.force_unicode_font, kRow), cx - 155, 35,
            kRow);
      l.add(20, font_ui::row_label(a, font_ui::kJapaneseGlyphsRow, model.video.japanese_glyph_variants, kRow), cx + 5,
            35, kRow);
      l.add(w::kDone, done(), cx - 100, gh - 27, 200);
      break;
    }
    case MenuScreen::Controls: {
      constexpr std::int32_t kRow = option_widgets::kControlWidth;
      l.add(22, label(a, "options.mouse_settings", "Mouse Settings..."), cx - 155, 35, kRow);
      // Added ahead of the rows at 59 and 83, so Tab reaches it before them although it is drawn
      // lower.
      l.add(w::kSprintWindow, "", cx + 5, 107, kRow);
      l.add(24, controls_ui::toggle_hold_label(controls_ui::ToggleHoldRow::Sneak, a, model.video, kRow), cx - 155, 59,
            kRow);
      l.add(25, controls_ui::toggle_hold_label(controls_ui::ToggleHoldRow::Sprint, a, model.video, kRow), cx + 5, 59,
            kRow);
      l.add(26, controls_ui::toggle_hold_label(controls_ui::ToggleHoldRow::Attack, a, model.video, kRow), cx - 155, 83,
            kRow);
      l.add(27, controls_ui::toggle_hold_label(controls_ui::ToggleHoldRow::Use, a, model.video, kRow), cx + 5, 83,
            kRow);
      l.add(w::kDone, done(), cx - 100, gh - 27, 200);
      break;
    }
    case MenuScreen::Mouse:
      l.add(28, "", cx - 155, 35, 150);
      l.add(29, "", cx + 5, 35, 150);
      l.add(30, "", cx - 155, 59, 150);
      l.add(31, "", cx + 5, 59, 150);
      l.add(32, "", cx - 155, 83, 150);
      l.add(w::kDone, done(), cx - 100, gh - 27, 200);
      break;
    case MenuScreen::MusicAndSounds: {
      const std::int32_t s = scroll_pixels(geometry.sound_scroll);
      l.add(0, "", cx - 155, 37 - s, 310);
      // Odd ids go left and even ids right, two to a row. Unscrolled, 3 and 4 share 62 + 25 * 1 =
      // 87, and 9 and 10 end the list at 162. The keyboard code passes these ids on as the slider
      // numbers, so they must stay 0 to 10.
      for (std::int32_t k = 1; k <= 10; ++k) {
        l.add(static_cast<std::uint64_t>(k), "", k % 2 == 1 ? cx - 155 : cx + 5, 62 - s + 25 * ((k - 1) / 2), 150);
      }
      l.add(w::kDone, done(), cx - 100, gh - 27, 200);
      break;
    }
    case MenuScreen::Video: {
      const std::int32_t s = scroll_pixels(geometry.video_scroll);
      struct Row {
        std::uint64_t id;
        bool right;
        std::int32_t y;
      };
      // Each row gives an id, whether it is in the right column, and its unscrolled height. The
      // table order is the Tab order.
      static constexpr Row kRows[] = {{37, false, 80},  {38, true, 80},   {41, false, 105}, {40, true, 105},
                                      {39, false, 130}, {45, false, 241}, {44, true, 241},  {43, false, 366},
                                      {46, false, 441}, {42, false, 527}};
      for (const Row& row : kRows) {
        const std::int32_t y = row.y - s;
        // True when part of the row lies between the header and the footer. A row at 80 scrolled
        // by 66 sits at 14 and still counts, as 14 + 20 reaches 34; scrolled by 67 it does not.
        const bool visible = y < gh - 33 && y + 20 >= 34;
        // Rows from 42 up stay enabled out of view because cycle_focus scrolls to them. The lower
        // ids get no such scrolling, so they are disabled while hidden and Tab skips them.
        l.add(row.id, "", row.right ? cx + 5 : cx - 155, y, 150, row.id >= 42 || visible);
      }
      l.add(w::kDone, done(), cx - 100, gh - 27, 200);
      break;
    }
    case MenuScreen::Accessibility: {
      const std::int32_t s = scroll_pixels(geometry.accessibility_scroll);
      // The keyboard code subtracts 48 from these ids to get the control number, so 53 is control
      // 5. They are added from top to bottom, not by id, to give Tab a natural order.
      l.add(53, "", cx - 155, 87 - s, 150);
      l.add(48, "", cx + 5, 162 - s, 150);
      l.add(49, "", cx + 5, 187 - s, 150);
      l.add(50, "", cx - 155, 237 - s, 150);
      l.add(51, "", cx + 5, 237 - s, 150);
      l.add(52, "", cx - 155, 287 - s, 150);
      l.add(w::kUnavailable, label(a, "options.accessibility.link", "Accessibility Guide..."), cx - 155, gh - 27, 150,
            false);
      l.add(w::kDone, done(), cx + 5, gh - 27, 150);
      break;
    }
    case MenuScreen::ResourcePacks: {
      const std::size_t n = model.selected_packs.size();
      const std::optional<std::size_t> i = model.selected_pack;
      l.add(73, "Add ZIP...", cx - 154, gh - 76, 150);
      l.add(74, "Add Folder...", cx + 4, gh - 76, 150);
      // Moving up means towards a higher index. With three packs, index 0 can only go up and index
      // 2 only down; no selection, or one past the end, disables all three buttons.
      l.add(75, "Remove", cx - 154, gh - 52, 98, i && *i < n);
      l.add(76, "Move Up", cx - 52, gh - 52, 98, i && *i + 1 < n);
      l.add(77, "Move Down", cx + 50, gh - 52, 104, i && *i > 0 && *i < n);
      l.add(w::kDone, done(), cx - 100, gh - 28, 200);
      break;
    }
  }

  // Layout gives every widget the standard height, so the search field is corrected afterwards.
  // Screens without one pass through unchanged.
  for (MenuWidget& widget : widgets) {
    if (widget.id == w::kLanguageSearch) {
      widget.height = kSearchFieldHeight;
      break;
    }
  }
  // Runs last so that it overrides every choice made above. Only Quit stays usable, and a screen
  // without it has no enabled widget until loading ends; on_key drops its screen keys for the same
  // time.
  if (model.asset_load) {
    for (MenuWidget& widget : widgets) {
      if (widget.id != w::kQuit) widget.enabled = false;
    }
  }
  return widgets;
}

}  // namespace menu

namespace menu_text {
std::string on_off_label(const GuiAssets* assets, bool value) {
  return value ? menu::label(assets, "options.on", "ON") : menu::label(assets, "options.off", "OFF");
}
}  // namespace menu_text

}  // namespace loam
