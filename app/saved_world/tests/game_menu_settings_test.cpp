// The in-game option pages over the settings file: what the pages change reaches "options.json"
// through the group saves that a play window hands its GUI.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/saved_world/play_window_video.h"
#include "app/shell/settings_store.h"
#include "hud/game_gui.h"
#include "testing/gui_asset_fixture.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"
#include "testing/wait.h"

namespace loam {
namespace {

using namespace std::chrono_literals;

struct GameMenuSettingsPlayGui {
  testing::TempDir dir;
  testing::ScopedEnv appdata{"APPDATA", (dir / "appdata").string()};
  // The GUI's time, which moves only when a test moves it: two clicks in a row are a double click
  // however long the machine takes between them.
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
  GameGui gui;

  GameMenuSettingsPlayGui() {
    const auto root = testing::GuiAssetFixture().write(dir / "game");
    Result<GuiAssets> assets = load_menu_assets(root, {}, std::nullopt, false, false);
    if (!assets) fatal(assets.error().to_string());
    gui = GameGui::make(Shared<GuiAssets>::make(std::move(*assets)), SoundSettings{}, std::nullopt);
    gui.savers = {save_video_settings, save_sound_settings, save_language_setting};
    gui.clock = [this] { return now; };
    gui.resize(1280, 720);
    gui.menu_open = true;
    gui.page = option_pages::kOptionsPage;
  }
  // The GUI pixel (x, y) at scale 3.
  MenuAction click(std::int32_t x, std::int32_t y) {
    gui.cursor_moved(x * 3.0, y * 3.0);
    return gui.options_screen_click();
  }
};

TEST(GameMenuSettings, AToggleIsSavedWhenTheOptionsPageIsLeft) {
  GameMenuSettingsPlayGui play;
  play.click(300, 90);  // Controls...
  play.click(100, 70);  // sneak: toggle
  EXPECT_EQ(play.gui.options_back(), MenuAction::None);
  EXPECT_FALSE(load_settings().video.toggle_sneak);
  EXPECT_EQ(play.gui.options_back(), MenuAction::SaveVideo);
  EXPECT_TRUE(play.gui.save_video_settings_now());
  EXPECT_TRUE(load_settings().video.toggle_sneak);
  EXPECT_FALSE(play.gui.video_dirty);
}

TEST(GameMenuSettings, ADoubleClickedLanguageIsLoadedAndWritten) {
  GameMenuSettingsPlayGui play;
  play.click(100, 115);  // Language...
  play.click(213, 40);   // "de_de", the first row
  play.now += 100ms;
  play.click(213, 40);
  ASSERT_TRUE(play.gui.reload);
  ASSERT_TRUE(testing::wait_until([&] {
    play.gui.poll_language_reload();
    return !play.gui.reload;
  })) << "the reload did not finish";
  EXPECT_EQ(play.gui.status_text, std::nullopt);
  EXPECT_EQ(play.gui.assets->language_code, "de_de");
  EXPECT_EQ(load_settings().language, "de_de");
}

TEST(GameMenuSettings, CloseShowsEverySaveFailureInOneMessageBox) {
  GameMenuSettingsPlayGui play;
  // The settings folder's place is taken by a file, so nothing below it can be read or written.
  play.dir.write("appdata/VoxelmoorLoam", "not a folder");
  std::vector<std::string> boxes;
  play.gui.message_box = [&](const std::string& title, const std::string& text) {
    EXPECT_EQ(title, "Voxelmoor");
    boxes.push_back(text);
  };
  play.gui.video_dirty = true;
  play.gui.sound_dirty = true;
  play.gui.save_pending_settings();
  ASSERT_EQ(boxes.size(), 1u);
  const std::string& text = boxes[0];
  const std::size_t newline = text.find('\n');
  ASSERT_NE(newline, std::string::npos) << text;
  EXPECT_NE(text.find("Cannot read existing settings"), std::string::npos) << text;
  EXPECT_EQ(text.find('\n', newline + 1), std::string::npos) << "one line for each group: " << text;
  EXPECT_NE(text.find("Cannot read existing settings", newline), std::string::npos) << text;
  EXPECT_TRUE(play.gui.video_dirty);
  EXPECT_TRUE(play.gui.sound_dirty);
}

TEST(GameMenuSettings, MaxFpsRestartsTheWindowsPacer) {
  GameMenuSettingsPlayGui play;
  FramePacer pacer;
  platform::Instant now = std::chrono::steady_clock::now();
  pacer.reset(120, now - 10s);
  VideoSettings window_copy = play.gui.video;
  RendererWindowVideo window(pacer, nullptr, [&] { return now; });
  for (const auto& [max_fps, interval] : {std::pair{std::uint16_t{1}, std::optional<std::chrono::nanoseconds>(1s)},
                                          {std::uint16_t{0}, 1s},
                                          {std::uint16_t{250}, std::chrono::nanoseconds(4'000'000)},
                                          {std::uint16_t{260}, std::nullopt}}) {
    now += 1s;
    play.gui.video.max_fps = max_fps;
    apply_video_settings(&play.gui, window_copy, window);
    EXPECT_EQ(pacer.interval, interval) << max_fps;
    EXPECT_EQ(pacer.rate, max_fps);
    EXPECT_EQ(pacer.deadline, now);  // restarted from the window's time
  }
  EXPECT_EQ(window_copy, play.gui.video);
}

}  // namespace
}  // namespace loam
