// The game menu reached through the play window's event routing: what the pages change is saved into
// "options.json" through the group saves, and resuming gives the player the game back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/settings_store.h"
#include "hud/chat_submit.h"
#include "hud/game_gui.h"
#include "hud/key_state.h"
#include "hud/play_input.h"
#include "testing/gui_asset_fixture.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

using platform::ElementState;
using platform::KeyCode;
using platform::MouseButton;

class NoClipboard final : public ChatClipboard {
 public:
  Result<std::string> read_text() override { return std::string(); }
  Result<void> write_text(std::string_view) override { return {}; }
};

// Records only the vsync changes, the one video call the test checks, and claims a renderer
// although the host's `renderer()` returns null.
class WindowVideo final : public PlayWindowVideo {
 public:
  std::vector<std::string> calls;
  bool has_renderer() const override { return true; }
  void restart_pacer(std::uint16_t) override {}
  void set_vsync(bool vsync) override { calls.push_back(vsync ? "vsync on" : "vsync off"); }
  void set_fov(std::uint16_t) override {}
  void set_view_bobbing(bool) override {}
};

// A window without a renderer whose game only records what it is given; the movement and stop-breaking
// records join the window calls in `calls`.
class MenuHost final : public PlayWindowHost {
 public:
  FrameView view;
  std::vector<PlayerInput> inputs;
  std::vector<std::string> calls;
  bool captured = true;
  PlayInput* keys = nullptr;  // whose cursor follows this window's
  WindowVideo window_video;
  NoClipboard no_clipboard;

  // Notes the two kinds in `calls` as well, so that their order relative to capturing and
  // releasing the cursor can be compared.
  void push_input(PlayerInput input) override {
    if (input.kind() == InputKind::Movement) calls.push_back("movement");
    if (input.kind() == InputKind::StopBreaking) calls.push_back("stop breaking");
    inputs.push_back(std::move(input));
  }
  const FrameView& frame() const override { return view; }
  void set_fov_effect_scale(float) override {}
  void set_sprint_window(std::uint8_t) override {}
  void record_input_time() override {}
  bool cursor_captured() const override { return captured; }
  // The captured state lives both here and in the input's cursor; the two must change together, or
  // the routing would act on a state the window no longer has.
  void capture_cursor() override {
    captured = true;
    if (keys != nullptr) keys->cursor.captured = true;
    calls.push_back("capture");
  }
  void release_cursor() override {
    captured = false;
    if (keys != nullptr) keys->cursor.captured = false;
    calls.push_back("release");
  }
  void set_ime_allowed(bool) override {}
  const platform::WindowHandle* window() const override { return nullptr; }
  void set_fullscreen(bool) override {}
  void end_loop() override { calls.push_back("end loop"); }
  std::pair<std::uint32_t, std::uint32_t> window_size() const override { return {1280, 720}; }
  PlayWindowVideo& video() override { return window_video; }
  // The qualified name is needed: inside the class the plain name finds this method, which would
  // call itself.
  Result<void> save_video_settings(const VideoSettings& video) override { return loam::save_video_settings(video); }
  ChatClipboard& clipboard() override { return no_clipboard; }
  GuiRenderTarget* renderer() override { return nullptr; }
  void resize_surface(std::uint32_t, std::uint32_t) override {}
  Result<void> render_frame() override { return {}; }
};

// A whole play window without a real one. `host.keys` points at the `input` beside it, so the
// object must stay where it was built. `appdata` follows `dir`, so the variable is restored before
// the folder goes away.
struct PlayWindow {
  testing::TempDir dir;
  testing::ScopedEnv appdata{"APPDATA", (dir / "appdata").string()};
  MenuHost host;
  PlayInput input = PlayInput::make(PlayInputOptions::game_window(), VideoSettings{}, platform::Instant{});
  GameGui gui;

  PlayWindow() {
    host.keys = &input;
    // The host starts out captured, so the input's cursor is brought to the same state before the
    // first event.
    input.cursor.captured = host.captured;
    const auto root = testing::GuiAssetFixture().write(dir / "game");
    Result<GuiAssets> assets = load_menu_assets(root, {}, std::nullopt, false, false);
    // The assets are dereferenced right below, and a GoogleTest ASSERT cannot be used in a
    // constructor, so a failed load stops the program here.
    if (!assets) fatal(assets.error().to_string());
    gui = GameGui::make(Shared<GuiAssets>::make(std::move(*assets)), SoundSettings{}, std::nullopt);
    // The real save functions, so that a change made on a page ends up in the file under the
    // redirected APPDATA.
    gui.savers = {save_video_settings, save_sound_settings, save_language_setting};
    gui.message_box = [](const std::string&, const std::string&) {};
    // Gives the interface the size that `window_size()` reports and that the search in
    // `click_control` counts on.
    send(platform::event::Resized{{1280, 720}});
  }
  // Returns void because ASSERT_TRUE needs it; a failure leaves only this method, and the caller
  // goes on.
  void send(const platform::WindowEvent& event) { ASSERT_TRUE(route_window_event(input, &gui, host, event)); }
  // Finds the control on the open page by the cursor and clicks it as the window would.
  void click_control(std::uint64_t id) {
    // Walks a grid of 427 by 240 points, three window pixels apart per unit: the last one, x 426
    // and y 239, is the cursor position 1279, 718, just inside 1280 by 720. Every row is tried but
    // only every third column, so a control narrower than that could be stepped over.
    for (std::int32_t y = 0; y < 240; ++y) {
      for (std::int32_t x = 0; x < 427; x += 3) {
        send(platform::event::CursorMoved{{x * 3.0 + 1, y * 3.0 + 1}});
        // Asks the interface itself what lies under the cursor, so the test holds no layout
        // positions and survives a moved button.
        if (gui.control_at_cursor() == id) {
          send(platform::event::MouseInput{ElementState::Pressed, MouseButton::Left});
          send(platform::event::MouseInput{ElementState::Released, MouseButton::Left});
          return;
        }
      }
    }
    ADD_FAILURE() << "no control " << id << " on page " << int{gui.page};
  }
};

TEST(PlayRoutingSettings, AVideoToggleIsSavedAndBackToGameResumesPlay) {
  PlayWindow window;
  // W is pressed and never released, so the menu opens and closes with a movement key down.
  window.send(platform::event::KeyboardInput{KeyCode::KeyW, ElementState::Pressed, false, std::nullopt});
  window.send(platform::event::KeyboardInput{KeyCode::Escape, ElementState::Pressed, false, std::nullopt});
  ASSERT_TRUE(window.gui.menu_open);
  EXPECT_FALSE(window.host.captured);

  window.click_control(option_pages::kOptions);
  ASSERT_EQ(window.gui.page, option_pages::kOptionsPage);
  window.click_control(option_pages::kVideoSettings);
  ASSERT_EQ(window.gui.page, option_pages::kVideoPage);
  window.click_control(37);  // vsync
  EXPECT_FALSE(window.gui.video.vsync);
  // The window hears of the change from the click itself, before Done is pressed.
  EXPECT_EQ(window.host.window_video.calls, std::vector<std::string>{"vsync off"});
  window.click_control(option_pages::kDone);
  ASSERT_EQ(window.gui.page, option_pages::kOptionsPage);
  // Read back from the file, not from the interface's copy, after Done has left the page.
  EXPECT_FALSE(load_settings().video.vsync);
  EXPECT_FALSE(window.gui.video_dirty);
  window.click_control(option_pages::kDone);
  ASSERT_EQ(window.gui.page, option_pages::kGameMenuPage);

  // Drops what opening the menu and paging recorded, so the list below covers the last click
  // alone.
  window.host.calls.clear();
  window.click_control(option_pages::kBackToGame);
  EXPECT_FALSE(window.gui.menu_open);
  EXPECT_TRUE(window.host.captured);
  // The button's release then reaches play, where it ends an attack that never started.
  EXPECT_EQ(window.host.calls, (std::vector<std::string>{"movement", "movement", "capture", "stop breaking"}));
  // Resuming must not have written older settings over the saved ones.
  EXPECT_FALSE(load_settings().video.vsync);
  EXPECT_TRUE(std::filesystem::exists(window.dir / "appdata/VoxelmoorLoam/options.json"));
}

}  // namespace
}  // namespace loam
