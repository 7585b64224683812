#pragma once

// The menu tests' shared pieces: a synthetic installation told apart by colour, a fake-window run
// that keeps the workers' results coming, and a fixture that presses through widgets.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <thread>

#include "menu/menu_app.h"
#include "platform/env.h"
#include "platform/fs.h"
#include "testing/fake_window.h"
#include "testing/gui_asset_fixture.h"
#include "testing/png.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"
#include "testing/world_builder.h"

namespace loam::menu_test {

using testing::FakeEventLoop;
using testing::PresentedFrame;

constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kPlainBackground = 0x202020;
constexpr std::uint32_t kScale = 3;  // of a 1280 by 720 window: a 427 by 240 GUI

// The window pixel at the top-left corner of a GUI pixel.
inline std::uint32_t gui_pixel(const PresentedFrame& frame, std::int32_t gx, std::int32_t gy) {
  return frame.at(static_cast<std::uint32_t>(gx) * kScale, static_cast<std::uint32_t>(gy) * kScale);
}

// How many pixels of the GUI rows [gy0, gy1) have the colour.
inline std::size_t count_in_rows(const PresentedFrame& frame, std::int32_t gy0, std::int32_t gy1,
                                 std::uint32_t colour) {
  const auto begin = frame.pixels.begin() + static_cast<std::ptrdiff_t>(gy0 * kScale * frame.width);
  const auto end = frame.pixels.begin() + static_cast<std::ptrdiff_t>(gy1 * kScale * frame.width);
  return static_cast<std::size_t>(std::count(begin, end, colour));
}

// A game folder whose GUI images are told apart by colour: red buttons, green disabled buttons, a
// black panorama without overlay.
inline std::filesystem::path write_game_folder(const std::filesystem::path& root) {
  testing::GuiAssetFixture fixture;
  const std::string widgets = "assets/voxelmoor/textures/gui/sprites/widget/";
  fixture.client(widgets + "button.png", testing::solid_png(1, 1, {255, 0, 0, 255}));
  fixture.client(widgets + "button_highlighted.png", testing::solid_png(1, 1, {0, 0, 255, 255}));
  fixture.client(widgets + "button_disabled.png", testing::solid_png(1, 1, {0, 255, 0, 255}));
  for (int face = 0; face < 6; ++face) {
    fixture.asset(fmt::format("voxelmoor/textures/gui/title/background/panorama_{}.png", face),
                  testing::solid_png(1, 1, {0, 0, 0, 255}));
  }
  fixture.asset("voxelmoor/textures/gui/title/background/panorama_overlay.png", testing::solid_png(1, 1, {0, 0, 0, 0}));
  return fixture.write(root);
}

// Runs the menu on the fake loop until `done` holds between two batches, keeping the loop awake
// while the menu's workers finish.
inline Result<void> run_until(FakeEventLoop& loop, MenuApp& app, std::function<bool()> done) {
  using namespace std::chrono_literals;
  loop.on_idle = [done = std::move(done)](FakeEventLoop& l) {
    if (done()) return l.exit();
    std::this_thread::sleep_for(1ms);
    l.push_wake();
  };
  return loop.run_app_on_demand(app);
}

// The least asset set that draws: an empty 128 by 128 ASCII sheet, as the loader guarantees one.
inline Shared<GuiAssets> minimal_assets() {
  GuiAssets assets;
  assets.ascii_font_sheet = GuiImage::blank(128, 128);
  return Shared<GuiAssets>::make(std::move(assets));
}

inline const PresentedFrame* last_frame(FakeEventLoop& loop) {
  if (loop.windows().empty() || loop.window().frames.empty()) return nullptr;
  return &loop.window().frames.back();
}

class MenuAppTest : public ::testing::Test {
 protected:
  // A loaded asset set starts the audio thread; the dummy driver gives it an output everywhere. Put
  // back when the test ends, after its audio has stopped, so the tests after it see their own.
  testing::ScopedEnv audio_driver{"SDL_AUDIODRIVER", "dummy"};
  void SetUp() override {
    model.settings_saver = [this](const Settings& s) { return record_save(s); };
  }
  void TearDown() override { menu::stop_audio(model); }

  Result<void> record_save(const Settings& s) {
    saved_folders.push_back(s.voxelmoor_dir.value_or(""));
    return {};
  }

  // A press and release of the left button at a GUI point.
  void click(std::int32_t gx, std::int32_t gy) {
    const double x = gx * double{kScale} + 1;
    const double y = gy * double{kScale} + 1;
    loop.push(platform::event::CursorMoved{{x, y}});
    loop.push(platform::event::MouseInput{platform::ElementState::Pressed, platform::MouseButton::Left});
    loop.push(platform::event::MouseInput{platform::ElementState::Released, platform::MouseButton::Left});
  }

  testing::TempDir dir;
  FakeEventLoop loop;
  MenuModel model;
  std::vector<std::filesystem::path> saved_folders;
};

// An ASCII sheet whose glyphs are single pixels at a place of their own, so that two texts drawn
// at one spot leave different pixels.
inline Shared<GuiAssets> marked_glyph_assets() {
  GuiAssets assets;
  assets.ascii_font_sheet = GuiImage::blank(128, 128);
  for (std::uint32_t c = 33; c < 128; ++c) {
    assets.ascii_font_sheet.set_rgba((c % 16) * 8 + c % 8, (c / 16) * 8 + (c / 8) % 8, 0xFFFFFFFF);
  }
  assets.menu_background = GuiImage::filled(1, 1, 0xFF000000);
  return Shared<GuiAssets>::make(std::move(assets));
}

class MenuActionsTest : public MenuAppTest {
 protected:
  // One press at a widget's rectangle, then the condition that ends it and what to do after it.
  struct Step {
    std::uint64_t press = 0;
    std::function<bool()> until;
    std::function<void()> after = [] {};
  };

  // Loads the synthetic installation, then presses through `steps` in one menu run.
  void run_script(MenuApp& app, std::vector<Step> steps) {
    menu::start_asset_load(model, game, {}, AssetLoadReason::start_up());
    std::size_t next = 0;
    bool waiting = false;
    const Result<void> ran = run_until(loop, app, [&] {
      if (waiting) {
        if (!steps[next - 1].until()) return false;
        steps[next - 1].after();
        waiting = false;
      } else if (next == 0 && (model.screen != MenuScreen::Title || model.asset_load)) {
        return false;
      }
      if (next == steps.size()) return true;
      const std::uint64_t id = steps[next++].press;
      const std::vector<MenuWidget>& widgets = app.cached_widgets();
      const auto widget = std::find_if(widgets.begin(), widgets.end(), [&](const MenuWidget& w) { return w.id == id; });
      if (widget == widgets.end()) {
        ADD_FAILURE() << "no widget " << id << " on screen " << static_cast<int>(model.screen);
        return true;
      }
      click(widget->x + widget->width / 2, widget->y + widget->height / 2);
      waiting = true;
      return false;
    });
    ASSERT_TRUE(ran) << ran.error().to_string();
    EXPECT_EQ(next, steps.size());
  }

  void write_world(std::string_view name, std::int64_t last_played) {
    testing::Compound data = testing::WorldBuilder::level_data();
    data.put("LastPlayed", NbtTag(last_played));
    testing::WorldBuilder(game / "saves" / std::string(name)).level(data);
  }

  std::filesystem::path game = write_game_folder(dir / "game");
};

}  // namespace loam::menu_test
