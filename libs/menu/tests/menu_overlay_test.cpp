// The overlays of the option, language and create-world screens at 427 by 240, with and without a
// synthetic asset set, against pictures kept in tests/golden. A mismatch writes the drawn picture
// to the temporary folder; LOAM_UPDATE_GOLDEN=1 rewrites the kept pictures instead.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <spng.h>

#include <cstdio>
#include <memory>

#include "gui/tests/golden_canvas.h"
#include "menu/menu_app.h"
#include "testing/gui_asset_fixture.h"
#include "testing/png.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

const std::filesystem::path kGoldenDir = LOAM_MENU_GOLDEN_DIR;

void expect_golden(const Canvas& canvas, const std::string& name) { testing::expect_golden(canvas, kGoldenDir, name); }

std::vector<std::uint8_t> solid(std::array<std::uint8_t, 4> rgba) { return testing::solid_png(1, 1, rgba); }

// A synthetic installation whose widget sprites are told apart by colour.
Shared<GuiAssets> synthetic_assets() {
  static const Shared<GuiAssets> assets = [] {
    static testing::TempDir dir;
    testing::GuiAssetFixture fixture;
    const std::string widgets = "assets/voxelmoor/textures/gui/sprites/widget/";
    fixture.client(widgets + "button.png", solid({120, 40, 40, 255}));
    fixture.client(widgets + "button_highlighted.png", solid({40, 40, 160, 255}));
    fixture.client(widgets + "button_disabled.png", solid({60, 90, 60, 255}));
    fixture.client(widgets + "slider.png", solid({90, 90, 90, 255}));
    fixture.client(widgets + "slider_highlighted.png", solid({150, 150, 60, 255}));
    fixture.client(widgets + "slider_handle.png", solid({200, 120, 0, 255}));
    fixture.client(widgets + "slider_handle_highlighted.png", solid({255, 200, 0, 255}));
    fixture.client(widgets + "scroller.png", solid({220, 220, 220, 255}));
    fixture.client(widgets + "scroller_background.png", solid({30, 30, 30, 255}));
    fixture.client("assets/voxelmoor/textures/gui/sprites/tooltip/background.png", solid({20, 0, 40, 230}));
    fixture.client("assets/voxelmoor/textures/gui/sprites/tooltip/frame.png", solid({0, 0, 0, 0}));
    fixture.client("assets/voxelmoor/textures/gui/menu_background.png", solid({50, 40, 30, 255}));
    const std::filesystem::path root = fixture.write(dir / "game");
    Result<GuiAssets> loaded = load_menu_assets(root, {}, std::nullopt, false, false);
    if (!loaded) {
      ADD_FAILURE() << loaded.error().to_string();
      return Shared<GuiAssets>::make();
    }
    return Shared<GuiAssets>::make(std::move(*loaded));
  }();
  return assets;
}

struct Overlay {
  MenuModel model;
  MenuApp app{model, platform::Waker()};

  Overlay(MenuScreen screen, bool with_assets) {
    if (with_assets) model.gui_assets = synthetic_assets();
    model.screen = screen;
    app.window_size = {1280, 720};
    app.update_gui_metrics();
  }
  void point_at(std::int32_t x, std::int32_t y) { app.pointer_gui = {x, y}; }
};

void expect_both(MenuScreen screen, const std::string& name, const std::function<void(Overlay&)>& prepare) {
  for (const bool with_assets : {false, true}) {
    Overlay overlay(screen, with_assets);
    prepare(overlay);
    ASSERT_EQ(overlay.app.gui_size(), (std::pair{427u, 240u}));
    expect_golden(overlay.app.draw_overlay(), fmt::format("{}_{}", name, with_assets ? "assets" : "plain"));
  }
}

TEST(MenuOverlay, VideoSettings) {
  expect_both(MenuScreen::Video, "video", [](Overlay& o) {
    o.model.video.max_fps = 260;
    o.model.video.biome_blend = 0;
    o.app.video_screen = VideoOptionsScreen::from_settings(o.model.video);
    o.app.video_screen.scroll = 40;
    o.app.focused = 38;
    o.point_at(213 + 80, 241 - 40 + 5);
  });
}

TEST(MenuOverlay, MusicAndSounds) {
  expect_both(MenuScreen::MusicAndSounds, "sound", [](Overlay& o) {
    o.model.volumes[0] = 0;
    o.model.volumes[3] = 0.5;
    o.app.focused = 4;
    o.point_at(213 - 100, 90);
  });
}

TEST(MenuOverlay, Accessibility) {
  expect_both(MenuScreen::Accessibility, "accessibility", [](Overlay& o) {
    o.model.video.fov_effect_scale = 0;
    o.app.accessibility_list.scroll = 60;
    o.app.focused = 53;
  });
}

TEST(MenuOverlay, MouseAndControls) {
  expect_both(MenuScreen::Mouse, "mouse", [](Overlay& o) {
    o.model.video.mouse_sensitivity = 0;
    o.model.video.mouse_wheel_sensitivity = 100;
    o.model.video.invert_mouse_y = true;
    o.app.focused = 29;
    o.app.mouse_slider.selected = true;
  });
  expect_both(MenuScreen::Controls, "controls", [](Overlay& o) {
    o.model.video.sprint_window = 0;
    o.model.video.toggle_sprint = true;
    o.point_at(213 + 50, 110);
  });
}

TEST(MenuOverlay, Language) {
  expect_both(MenuScreen::Language, "language", [](Overlay& o) {
    if (o.model.gui_assets) o.app.language_screen = LanguageScreen::make(**o.model.gui_assets, 240);
    o.app.focused = menu_widget::kLanguageSearch;
  });
}

TEST(MenuOverlay, CreateWorldWithTheSaveFolderTooltip) {
  expect_both(MenuScreen::CreateWorld, "create_world_game", [](Overlay& o) {
    o.model.world_creation.name.insert_text(" 2", WorldCreation::kFieldLimit);
    FolderProposal proposal;
    proposal.last_sent = o.model.world_creation.name.text;
    proposal.answer = FolderAnswer{false, "New World 2"};
    o.model.folder_proposal = std::move(proposal);
    o.app.focused = menu_widget::kWorldName;
    o.point_at(213 - 60, 110 - 58 + 8);
  });
  expect_both(MenuScreen::CreateWorld, "create_world_world", [](Overlay& o) {
    o.model.create_world_tab = 1;
    o.app.focused = menu_widget::kSeed;
  });
}

// How many pixels carry the tooltip background's colour (blended over the menu background).
std::size_t tooltip_pixels(const Canvas& canvas) {
  std::size_t count = 0;
  for (std::uint32_t pixel : canvas.pixels) {
    const std::uint32_t blue = pixel & 0xFF;
    const std::uint32_t green = pixel >> 8 & 0xFF;
    const std::uint32_t red = pixel >> 16 & 0xFF;
    if (blue > red && green < 10 && blue > 25) ++count;  // only the purple box is blue without green
  }
  return count;
}

TEST(MenuOverlay, TheSaveFolderTooltipNeedsAFolderForTheCurrentNameAndThePointerOnTheField) {
  Overlay o(MenuScreen::CreateWorld, true);
  FolderProposal proposal;
  proposal.last_sent = o.model.world_creation.name.text;
  proposal.answer = FolderAnswer{false, "New World"};
  o.model.folder_proposal = std::move(proposal);
  o.point_at(213 - 60, 110 - 58 + 8);
  EXPECT_GT(tooltip_pixels(o.app.draw_overlay()), 1000u);

  o.point_at(213 - 60, 110 - 30 + 8);  // over Game Mode instead
  EXPECT_EQ(tooltip_pixels(o.app.draw_overlay()), 0u);
  o.point_at(213 - 60, 110 - 58 + 8);
  o.model.folder_proposal->answer = FolderAnswer{true, "cannot read saves"};
  EXPECT_EQ(tooltip_pixels(o.app.draw_overlay()), 0u);
  o.model.folder_proposal->answer = FolderAnswer{false, "New World"};
  o.model.world_creation.name.insert_text("x", WorldCreation::kFieldLimit);  // typed since the request
  EXPECT_EQ(tooltip_pixels(o.app.draw_overlay()), 0u);
  o.model.world_creation.name.handle_key(platform::KeyCode::Backspace, false, false);
  o.model.create_world_tab = 2;
  EXPECT_EQ(tooltip_pixels(o.app.draw_overlay()), 0u);
}

TEST(MenuOverlay, TheSeedFieldShowsItsPlaceholderAndFocusedFieldsTheirBorder) {
  Overlay o(MenuScreen::CreateWorld, true);
  o.model.create_world_tab = 1;
  const Canvas unfocused = o.app.draw_overlay();
  // The seed field (cx - 154, yb - 28) with a grey border; its placeholder's grey inside.
  const std::int32_t x = 213 - 154;
  const std::int32_t y = 110 - 28;
  EXPECT_EQ(unfocused.pixel(x, y), menu_draw::store_colour(0xFFA0A0A0));
  bool placeholder = false;
  for (std::int32_t px = x + 4; px < x + 100; ++px)
    placeholder |= unfocused.pixel(px, y + 7) == menu_draw::store_colour(0xFF808080);
  EXPECT_TRUE(placeholder);
  o.app.focused = menu_widget::kSeed;
  EXPECT_EQ(o.app.draw_overlay().pixel(x, y), menu_draw::store_colour(0xFFFFFFFF));
}

// The title's version text holds the foot line at 427 by 240; the status line goes just above it.
TEST(MenuOverlay, TheStatusLineLeavesTheTitlesVersionTextUncovered) {
  // The rows that the status line changes at the right edge, where no text reaches.
  const auto band_rows = [](MenuScreen screen, bool with_assets) {
    Overlay o(screen, with_assets);
    const Canvas plain = o.app.draw_overlay();
    o.model.status_message = "could not initialize a graphics backend";
    const Canvas shown = o.app.draw_overlay();
    std::vector<std::int32_t> rows;
    for (std::int32_t y = 0; y < shown.height; ++y) {
      if (shown.pixel(426, y) != plain.pixel(426, y)) rows.push_back(y);
    }
    // Below the band nothing changes, anywhere.
    for (std::int32_t y = rows.empty() ? 0 : rows.back() + 1; y < shown.height; ++y)
      for (std::int32_t x = 0; x < shown.width; ++x) EXPECT_EQ(shown.pixel(x, y), plain.pixel(x, y)) << x << ", " << y;
    return rows;
  };
  const auto rows_from = [](std::int32_t top) {
    std::vector<std::int32_t> rows;
    for (std::int32_t y = top; y < top + 12; ++y) rows.push_back(y);
    return rows;
  };
  EXPECT_EQ(band_rows(MenuScreen::Title, true), rows_from(240 - 24));
  // On a title without its version text (no assets yet) it keeps the foot.
  EXPECT_EQ(band_rows(MenuScreen::Title, false), rows_from(240 - 12));
  // The options' Done (212 to 231) and game-folder buttons (188 to 207) fill the foot: the band rises
  // above them, into the gap below the last row of options.
  EXPECT_EQ(band_rows(MenuScreen::Options, true), rows_from(188 - 12));
}

// A reason of three lines on the world list, whose buttons fill its foot: the band rises above them
// and shows every line, over the list rather than over a button.
TEST(MenuOverlay, TheWorldListsStatusBandCoversNoButton) {
  for (const bool with_assets : {false, true}) {
    Overlay o(MenuScreen::SelectWorld, with_assets);
    for (const std::string name : {"Meadow", "Creative Flats", "Broken Copy"}) {
      WorldEntry entry;
      entry.folder = name;
      entry.display_name = name;
      entry.data_version = 5023;
      o.model.worlds.push_back(std::move(entry));
    }
    o.model.selected_world = 0;
    const Canvas plain = o.app.draw_overlay();
    o.model.status_message =
        "could not initialize a graphics backend:\nDirectX 12: Direct3D 12 is not available in this build\n"
        "Vulkan: cannot create a Vulkan instance: vkCreateInstance failed with VK_ERROR_INCOMPATIBLE_DRIVER";
    const Canvas shown = o.app.draw_overlay();
    const std::vector<MenuWidget> widgets = menu::layout_screen(o.model, o.app.geometry());
    ASSERT_FALSE(widgets.empty());
    for (const MenuWidget& widget : widgets) {
      std::size_t changed = 0;
      for (std::int32_t y = widget.y; y < widget.y + widget.height; ++y)
        for (std::int32_t x = widget.x; x < widget.x + widget.width; ++x)
          changed += shown.pixel(x, y) != plain.pixel(x, y);
      EXPECT_EQ(changed, 0u) << widget.label << (with_assets ? " with assets" : "");
    }
    expect_golden(shown, fmt::format("select_world_status_{}", with_assets ? "assets" : "plain"));
  }
}

}  // namespace
}  // namespace loam
