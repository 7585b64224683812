#include "menu/menu_screens.h"

#include <cmath>
#include <limits>

#include "core/error.h"
#include "core/saturating.h"
#include "gui/canvas.h"
#include "gui/text_component.h"
#include "gui/text_drawing.h"

namespace loam {
namespace gui_scale {
namespace {

constexpr std::uint32_t kMinGuiWidth = 320;
constexpr std::uint32_t kMinGuiHeight = 240;

bool fits(std::uint32_t width, std::uint32_t height, std::uint32_t scale) {
  return width / scale >= kMinGuiWidth && height / scale >= kMinGuiHeight;
}

}  // namespace

std::uint32_t auto_scale(std::uint32_t width, std::uint32_t height, std::uint32_t maximum, bool force_unicode_font) {
  std::uint32_t scale = 1;
  if (maximum != 1) {
    for (std::uint32_t i = 2; fits(width, height, i); ++i) {
      scale = i;
      if (i == maximum) break;
    }
  }
  if (force_unicode_font && scale % 2 == 1) ++scale;
  return scale;
}

std::uint32_t next_scale(std::uint32_t width, std::uint32_t height, std::uint32_t current) {
  std::uint32_t fit = 1;
  while (fits(width, height, fit + 1)) ++fit;
  return current < fit ? current + 1 : 0;
}

std::pair<std::uint32_t, std::uint32_t> scaled_size(std::uint32_t width, std::uint32_t height, std::uint32_t scale) {
  if (scale == 0) fatal("division by zero: GUI scale 0");
  const auto ceil_div = [scale](std::uint32_t v) { return std::max<std::uint32_t>(1, v / scale + (v % scale != 0)); };
  return {ceil_div(width), ceil_div(height)};
}

}  // namespace gui_scale

namespace menu {

Settings settings_record(const MenuModel& model) {
  Settings settings;
  if (!model.game_folder.empty()) settings.voxelmoor_dir = model.game_folder;
  settings.resource_packs = model.selected_packs;
  settings.language = model.language;
  settings.video = model.video;
  settings.sound.volumes = model.volumes;
  return settings;
}

std::string label(const GuiAssets* assets, std::string_view key, std::string_view fallback) {
  if (assets == nullptr) return std::string(fallback);
  return text_component::translate_owned(assets, key, fallback);
}

std::string fit_label(const GuiAssets* assets, std::string_view text, std::int32_t max_width) {
  static constexpr std::string_view kEllipsis = "...";
  if (menu_draw::text_width(assets, text) <= max_width) return std::string(text);
  const std::int32_t ellipsis = menu_draw::text_width(assets, kEllipsis);
  std::int64_t width = 0;
  std::size_t end = 0;
  for (std::size_t offset = 0; offset < text.size();) {
    const std::int64_t next = width + menu_draw::glyph_advance(assets, menu_draw::next_char(text, offset));
    if (next + ellipsis > max_width) break;
    width = next;
    end = offset;
  }
  std::string fitted(text.substr(0, end));
  fitted += kEllipsis;
  return fitted;
}

namespace {

constexpr std::int32_t kWidgetHeight = 20;
constexpr std::int32_t kSearchFieldHeight = 15;

// A scroll offset in whole GUI pixels: truncated, saturated, NaN as 0.
std::int32_t scroll_pixels(double offset) { return saturating_cast<std::int32_t>(offset); }

std::string caption_value(const GuiAssets* assets, std::string_view caption, std::string_view value) {
  return text_component::format_args(label(assets, "options.generic_value", "%s: %s"), {caption, value});
}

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

}  // namespace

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
      const std::int32_t q = gh / 4;
      l.add(w::kSingleplayer, label(a, "menu.singleplayer", "Singleplayer"), cx - 100, q + 48, 200);
      l.add(w::kMultiplayer, label(a, "menu.multiplayer", "Multiplayer"), cx - 100, q + 72, 200, false);
      l.add(w::kOnline, label(a, "menu.online", "Voxelmoor Havens"), cx - 100, q + 96, 200, false);
      l.add(w::kOptions, label(a, "menu.options", "Options..."), cx - 100, q + 132, 98);
      l.add(w::kQuit, quit(), cx + 2, q + 132, 98);
      break;
    }
    case MenuScreen::SelectWorld: {
      const bool selection_valid = model.selected_world && *model.selected_world < model.worlds.size();
      l.add(w::kPlaySelectedWorld, label(a, "selectWorld.select", "Play Selected World"), cx - 154, gh - 76, 150,
            selection_valid);
      l.add(57, label(a, "selectWorld.create", "Create New World"), cx + 4, gh - 76, 150);
      l.add(71, "Open Folder...", cx - 100, gh - 52, 200);
      l.add(w::kPlayDemoWorld, "Play Demo World", cx - 154, gh - 28, 150);
      l.add(w::kDone, cancel(), cx + 4, gh - 28, 150);
      break;
    }
    case MenuScreen::CreateWorld:
      // Its widgets need the create-world state, which the menu does not hold yet; Cancel leads back.
      l.add(w::kDone, cancel(), cx + 4, gh - 28, 150);
      break;
    case MenuScreen::Options: {
      const std::int32_t left = cx - 155;
      const std::int32_t right = cx + 5;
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
    case MenuScreen::Font:
      l.add(19,
            caption_value(a, label(a, "options.forceUnicodeFont", "Force Unicode Font"),
                          menu_text::on_off_label(a, model.video.force_unicode_font)),
            cx - 155, 35, 150);
      l.add(20,
            caption_value(a, label(a, "options.japaneseGlyphVariants", "Japanese Glyph Variants"),
                          menu_text::on_off_label(a, model.video.japanese_glyph_variants)),
            cx + 5, 35, 150);
      l.add(w::kDone, done(), cx - 100, gh - 27, 200);
      break;
    case MenuScreen::Controls: {
      const auto toggle = [&](std::string_view key, std::string_view name, bool set) {
        const std::string mode = set ? label(a, "options.key.toggle", "Toggle") : label(a, "options.key.hold", "Hold");
        const std::string caption = label(a, key, name);
        return a != nullptr ? caption_value(a, caption, mode) : caption + ": " + mode;
      };
      l.add(22, label(a, "options.mouse_settings", "Mouse Settings..."), cx - 155, 35, 150);
      l.add(23, "", cx + 5, 107, 150);
      l.add(24, toggle("key.sneak", "Sneak", model.video.toggle_sneak), cx - 155, 59, 150);
      l.add(25, toggle("key.sprint", "Sprint", model.video.toggle_sprint), cx + 5, 59, 150);
      l.add(26, toggle("key.attack", "Attack/Destroy", model.video.toggle_attack), cx - 155, 83, 150);
      l.add(27, toggle("key.use", "Use Item/Place Block", model.video.toggle_use), cx + 5, 83, 150);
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
      static constexpr Row kRows[] = {{37, false, 80},  {38, true, 80},   {41, false, 105}, {40, true, 105},
                                      {39, false, 130}, {45, false, 241}, {44, true, 241},  {43, false, 366},
                                      {46, false, 441}, {42, false, 527}};
      for (const Row& row : kRows) {
        const std::int32_t y = row.y - s;
        const bool visible = y < gh - 33 && y + 20 >= 34;
        l.add(row.id, "", row.right ? cx + 5 : cx - 155, y, 150, row.id >= 42 || visible);
      }
      l.add(w::kDone, done(), cx - 100, gh - 27, 200);
      break;
    }
    case MenuScreen::Accessibility: {
      const std::int32_t s = scroll_pixels(geometry.accessibility_scroll);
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
      l.add(75, "Remove", cx - 154, gh - 52, 98, i && *i < n);
      l.add(76, "Move Up", cx - 52, gh - 52, 98, i && *i + 1 < n);
      l.add(77, "Move Down", cx + 50, gh - 52, 104, i && *i > 0 && *i < n);
      l.add(w::kDone, done(), cx - 100, gh - 28, 200);
      break;
    }
  }

  for (MenuWidget& widget : widgets) {
    if (widget.id == w::kLanguageSearch) {
      widget.height = kSearchFieldHeight;
      break;
    }
  }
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
