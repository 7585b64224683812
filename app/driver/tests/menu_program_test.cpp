// The whole program in process: launch options, settings, the driver and the real menu on the fake
// window layer, watched only through the frames it presents.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <thread>

#include "app/driver/app_driver.h"
#include "app/driver/menu_model.h"
#include "gui/settings.h"
#include "testing/fake_window.h"
#include "testing/gui_asset_fixture.h"
#include "testing/png.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

using namespace std::chrono_literals;
using testing::FakeEventLoop;
using testing::PresentedFrame;
using Json = nlohmann::json;

// Frame pixels per interface unit at the fake window's size. The coordinates in these tests are
// interface units and get multiplied by this both for reading pixels and for placing the pointer.
constexpr std::uint32_t kScale = 3;

// Reads the top left frame pixel of one interface unit: (113, 108) is frame pixel (339, 324).
// Colours compare as 0xRRGGBB.
std::uint32_t gui_pixel(const PresentedFrame& frame, std::int32_t gx, std::int32_t gy) {
  return frame.at(static_cast<std::uint32_t>(gx) * kScale, static_cast<std::uint32_t>(gy) * kScale);
}

// Runs the program until `act` has seen the frame it waits for and queued its events; the program
// must then end by itself.
Result<void> run_program(LaunchOptions options, std::function<bool(FakeEventLoop&, const PresentedFrame&)> act) {
  // The play runner and the clock keep their defaults; just the window layer is replaced, and the
  // menu is the real one.
  DriverParts parts;
  parts.create_menu = create_menu_model;
  parts.create_event_loop = [act = std::move(act)]() -> Result<std::unique_ptr<platform::EventLoop>> {
    auto loop = std::make_unique<FakeEventLoop>();
    // `acted` is kept in the closure across calls, hence `mutable`. Until `act` returns true it is
    // called again on each idle round with the newest frame, so it has to return false for frames
    // it is not waiting for.
    loop->on_idle = [act, acted = false](FakeEventLoop& l) mutable {
      if (!acted && !l.windows().empty() && !l.window().frames.empty()) acted = act(l, l.window().frames.back());
      // Gives worker threads time to get on, then wakes the loop for another round. Without the
      // wake the fake loop would have no event left and would report that as a failure.
      std::this_thread::sleep_for(1ms);
      l.push_wake();
    };
    return loop;
  };
  return run_application(std::move(options), parts);
}

TEST(MenuProgram, WithoutAnInstallationQuitGameEndsTheProgram) {
  testing::TempDir appdata;
  testing::ScopedEnv env("APPDATA", appdata.path().string());
  // Shows that the expected screen really appeared, since the program could also end without error
  // before it.
  bool seen = false;
  const Result<void> ran = run_program({}, [&](FakeEventLoop& loop, const PresentedFrame& frame) {
    // The game-folder screen: its two buttons and the status line's band.
    if (gui_pixel(frame, 113, 120) != 0x787878u || gui_pixel(frame, 113, 144) != 0x787878u ||
        (gui_pixel(frame, 1, 229) & 0xFF) >= 0x10)
      return false;
    seen = true;
    // Interface point (150, 150) lies below the second button's sample at y 144, inside that
    // button. The click needs no release here: the press alone is pushed, and the program must end
    // from it.
    loop.push(platform::event::CursorMoved{{150.0 * kScale, 150.0 * kScale}});
    loop.push(platform::event::MouseInput{platform::ElementState::Pressed, platform::MouseButton::Left});
    return true;
  });
  ASSERT_TRUE(ran) << ran.error().to_string();
  EXPECT_TRUE(seen);
}

TEST(MenuProgram, WithASyntheticInstallationTheTitleShowsAndClosingEndsTheProgram) {
  testing::TempDir dir;
  // No settings file is written under this directory, so the game folder can come from the options
  // alone.
  testing::ScopedEnv env("APPDATA", (dir / "appdata").string());
  testing::GuiAssetFixture fixture;
  // Plain sprites of one pixel keep their colour however the button is stretched, so one sample
  // tells normal (red) from highlighted (blue).
  fixture.client("assets/voxelmoor/textures/gui/sprites/widget/button.png", testing::solid_png(1, 1, {255, 0, 0, 255}));
  fixture.client("assets/voxelmoor/textures/gui/sprites/widget/button_highlighted.png",
                 testing::solid_png(1, 1, {0, 0, 255, 255}));
  LaunchOptions options;
  options.game_folder = fixture.write(dir / "game");
  bool title = false;
  bool hovered = false;
  const Result<void> ran = run_program(std::move(options), [&](FakeEventLoop& loop, const PresentedFrame& frame) {
    // Two phases share this callback. The flag makes sure the pointer is moved once, and later
    // frames are then checked for the highlight.
    if (!title) {
      if (gui_pixel(frame, 113, 108) != 0xFF0000u) return false;  // Singleplayer
      title = true;
      // (120, 110) is on the same button as the sampled point (113, 108), so its sprite must
      // change.
      loop.push(platform::event::CursorMoved{{120.0 * kScale, 110.0 * kScale}});
      return false;
    }
    if (gui_pixel(frame, 113, 108) != 0x0000FFu) return false;  // highlighted under the pointer
    hovered = true;
    loop.push(platform::event::CloseRequested{});
    return true;
  });
  ASSERT_TRUE(ran) << ran.error().to_string();
  EXPECT_TRUE(title);
  EXPECT_TRUE(hovered);
}

TEST(MenuProgram, ASettingsFileThatGoesOnAfterANulIsNeitherReadNorWrittenOver) {
  testing::TempDir dir;
  testing::ScopedEnv env("APPDATA", (dir / "appdata").string());
  testing::GuiAssetFixture fixture;
  fixture.client("assets/voxelmoor/textures/gui/sprites/widget/button.png", testing::solid_png(1, 1, {255, 0, 0, 255}));
  const std::filesystem::path game = fixture.write(dir / "game");
  // Holds just the game folder, and the runs below pass no options. Which screen opens therefore
  // tells whether the file was read.
  const std::string readable = Json{{"voxelmoor_dir", game.string()}}.dump();
  // The screen the program opens on: the title when the saved game folder was read, the game-folder
  // screen (its buttons without the installation's sprites) when the file fell back to the defaults.
  const auto first_screen = [&](const std::string& settings) {
    // Rewritten before each run, because F11 in the first run saves over it.
    dir.write("appdata/VoxelmoorLoam/options.json", settings);
    std::string screen;
    const Result<void> ran = run_program({}, [&](FakeEventLoop& loop, const PresentedFrame& frame) {
      if (gui_pixel(frame, 113, 108) == 0xFF0000u) {
        screen = "title";
      } else if (gui_pixel(frame, 113, 120) == 0x787878u && gui_pixel(frame, 113, 144) == 0x787878u) {
        screen = "game folder";
      } else {
        // Neither screen is up yet, so wait for a later frame.
        return false;
      }
      // F11 saves the settings, which must not merge into a file it could not read.
      loop.push(
          platform::event::KeyboardInput{platform::KeyCode::F11, platform::ElementState::Pressed, false, std::nullopt});
      loop.push(platform::event::KeyboardInput{platform::KeyCode::F11, platform::ElementState::Released, false,
                                               std::nullopt});
      // Pushed last, so both key events are ahead of the close in the queue and the save has
      // happened when the program ends.
      loop.push(platform::event::CloseRequested{});
      return true;
    });
    EXPECT_TRUE(ran) << ran.error().to_string();
    return screen;
  };
  EXPECT_EQ(first_screen(readable), "title");
  // The NUL is added as a counted string because a literal would end at it. What follows is a
  // valid document by itself, as is what comes before.
  const std::string hostile = readable + std::string(1, '\0') + R"({"video": {"fov": 90}})";
  EXPECT_EQ(first_screen(hostile), "game folder");
  // The whole file is compared, the part after the NUL included, so a save that kept just the
  // readable part would show.
  EXPECT_EQ(testing::read_text(dir / "appdata" / "VoxelmoorLoam" / "options.json"), hostile);
}

TEST(MenuProgram, TheKeyboardAloneOpensTheWorldListAndF11IsSaved) {
  testing::TempDir dir;
  testing::ScopedEnv env("APPDATA", (dir / "appdata").string());
  testing::GuiAssetFixture fixture;
  fixture.client("assets/voxelmoor/textures/gui/sprites/widget/button.png", testing::solid_png(1, 1, {255, 0, 0, 255}));
  fixture.client("assets/voxelmoor/textures/gui/sprites/widget/button_highlighted.png",
                 testing::solid_png(1, 1, {0, 0, 255, 255}));
  LaunchOptions options;
  options.game_folder = fixture.write(dir / "game");
  // Queues press and release together, so no key is still held when the next stage begins.
  const auto key = [](FakeEventLoop& loop, platform::KeyCode code) {
    loop.push(platform::event::KeyboardInput{code, platform::ElementState::Pressed, false, std::nullopt});
    loop.push(platform::event::KeyboardInput{code, platform::ElementState::Released, false, std::nullopt});
  };
  // Counts the keys already answered by a frame. A stage returns early until its picture appears,
  // so each key is sent once and not before the previous one has taken effect.
  int stage = 0;
  const Result<void> ran = run_program(std::move(options), [&](FakeEventLoop& loop, const PresentedFrame& frame) {
    const std::uint32_t singleplayer = gui_pixel(frame, 113, 108);
    switch (stage) {
      case 0:  // the title: Tab focuses Singleplayer
        if (singleplayer != 0xFF0000u) return false;
        key(loop, platform::KeyCode::Tab);
        break;
      case 1:  // focused, so highlighted: Enter opens the world list
        if (singleplayer != 0x0000FFu) return false;
        key(loop, platform::KeyCode::Enter);
        break;
      case 2:  // the list panel covers the button's place: Escape goes back
        // Either button colour means the title is still showing. Any other colour at this point is
        // taken as the list panel.
        if (singleplayer == 0xFF0000u || singleplayer == 0x0000FFu) return false;
        key(loop, platform::KeyCode::Escape);
        break;
      default:
        // Red rather than blue: back on the title, the button is drawn without the highlight it
        // had before Enter.
        if (singleplayer != 0xFF0000u) return false;
        key(loop, platform::KeyCode::F11);
        loop.push(platform::event::CloseRequested{});
        return true;
    }
    ++stage;
    return false;
  });
  ASSERT_TRUE(ran) << ran.error().to_string();
  // The last stage returns without counting, so 3 means that Tab, Enter and Escape each had their
  // turn.
  EXPECT_EQ(stage, 3);
  const std::string saved = testing::read_text(dir / "appdata" / "VoxelmoorLoam" / "options.json");
  // The span only views `saved`, which stays alive through the parse. There was no file at the
  // start, so what is read here was written by the program.
  const Result<Settings> settings =
      Settings::from_json(std::span(reinterpret_cast<const std::uint8_t*>(saved.data()), saved.size()));
  ASSERT_TRUE(settings) << saved;
  EXPECT_TRUE(settings->video.fullscreen);
}

}  // namespace
}  // namespace loam
