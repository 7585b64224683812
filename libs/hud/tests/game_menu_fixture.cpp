/*
 * Builds the rig for the menu tests: a game folder is written and its assets loaded once, then
 * shared by the rigs, while each rig gets its own GameGui and audio channel.
 */
#include "hud/tests/game_menu_fixture.h"

#include <variant>

#include "testing/gui_asset_fixture.h"
#include "testing/temp_dir.h"

namespace loam::testing {

const std::filesystem::path& menu_game_folder() {
  // Declared before root, so it is also destroyed after it.
  static const TempDir dir;
  static const std::filesystem::path root = GuiAssetFixture().write(dir / "game");
  return root;
}

Shared<GuiAssets> menu_test_assets() {
  static const Shared<GuiAssets> assets = [] {
    Result<GuiAssets> loaded = load_menu_assets(menu_game_folder(), {}, std::nullopt, false, false);
    if (!loaded) fatal(loaded.error().to_string());
    // Replaced after loading so that a single pixel tells a button's state. Red is the low byte,
    // so 0xFF0000FF is opaque red.
    loaded->button = GuiImage::filled(200, 20, MenuRig::kButtonRgba);
    loaded->button_highlighted = GuiImage::filled(200, 20, MenuRig::kHighlightedRgba);
    loaded->button_disabled = GuiImage::filled(200, 20, MenuRig::kDisabledRgba);
    return Shared<GuiAssets>::make(std::move(*loaded));
  }();
  return assets;
}

namespace {

AudioHandle audio_with(Sender<AudioRequest> sender) {
  AudioHandle handle;
  handle.requests = std::move(sender);
  return handle;
}

}  // namespace

MenuRig::MenuRig(std::uint8_t page) {
  auto [sender, receiver] = bounded_channel<AudioRequest>(64);
  requests = std::move(receiver);
  gui = GameGui::make(menu_test_assets(), SoundSettings{}, audio_with(std::move(sender)));
  // Must come before point, because the cursor conversion needs the window size.
  gui.resize(1280, 720);
  gui.menu_open = true;
  gui.page = page;
  point(0, 0);
}

// The window is 1280 wide for 427 columns, and the result still lands on gx: 426 * 3 * 427 / 1280
// is 426.33, cut to 426.
void MenuRig::point(std::int32_t gx, std::int32_t gy) { gui.cursor_moved(gx * 3.0, gy * 3.0); }

MenuAction MenuRig::click(std::int32_t gx, std::int32_t gy) {
  point(gx, gy);
  return gui.options_screen_click();
}

std::size_t MenuRig::clicks() {
  std::size_t count = 0;
  // Empties the queue, so requests of other kinds are dropped uncounted.
  while (auto request = requests.try_recv()) {
    if (std::holds_alternative<AudioRequest::UiClick>(request->payload)) ++count;
  }
  return count;
}

}  // namespace loam::testing
