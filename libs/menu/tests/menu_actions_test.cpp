/*
 * Drives menu actions directly by widget id and checks the model, the pending asset load, the
 * audio requests and the drawn overlay. The plain tests use a bench whose loader does nothing, so
 * a started load stays pending and can be inspected. The audio tests instead run a scripted menu,
 * with a probe in place of the audio thread that keeps the requests for reading. The drawing tests
 * recognise text by painting it a second time over the finished canvas.
 */
#include <gtest/gtest.h>

#include "menu/menu_app.h"
#include "menu/resource_pack.h"
#include "menu/world_list.h"
#include "menu_fixture.h"

namespace loam {
namespace {

using namespace menu_test;
namespace w = menu_widget;

// A menu application of a 1280 by 720 window without a window: actions run, nothing is shown.
struct Bench {
  // The window size has to be set before the metrics are updated, since scale and layout derive
  // from it. At 1280 by 720 the automatic scale is 3, which puts the middle of the GUI at x 213.
  Bench() {
    model.asset_loader = [](AssetLoadRequest) {};
    app.window_size = {1280, 720};
    app.update_gui_metrics();
  }
  MenuModel model;
  MenuApp app{model, platform::Waker()};
  FakeEventLoop loop;
};

TEST(MenuActionTable, RowsThatCycle) {
  Bench b;
  std::vector<std::uint8_t> scales;
  // Five readings with four presses between them, so the last reading shows the wrap from 3 back
  // to 0.
  for (int i = 0; i < 5; ++i) {
    scales.push_back(b.model.video.gui_scale);
    if (i < 4) b.app.apply_action(b.loop, 40);
  }
  EXPECT_EQ(scales, (std::vector<std::uint8_t>{0, 1, 2, 3, 0}));
  EXPECT_TRUE(b.model.settings_dirty);
  // The menu's own scale follows the setting at once.
  b.model.video.gui_scale = 1;
  // One press takes the setting from 1 to 2, and a scale of 2 differs from the automatic 3 of this
  // window.
  b.app.apply_action(b.loop, 40);
  EXPECT_EQ(b.app.scale, 2u);

  std::vector<AttackIndicator> indicators;
  b.model.video.attack_indicator = AttackIndicator::Off;
  for (int i = 0; i < 4; ++i) {
    indicators.push_back(b.model.video.attack_indicator);
    b.app.apply_action(b.loop, 42);
  }
  EXPECT_EQ(indicators, (std::vector<AttackIndicator>{AttackIndicator::Off, AttackIndicator::Crosshair,
                                                      AttackIndicator::Hotbar, AttackIndicator::Off}));
}

TEST(MenuActionTable, DoneSnapsADraggedFovSliderToTheStoredFov) {
  struct Case {
    std::uint16_t fov;
    bool dragging;
    double position;
  };
  // The stored value maps to (fov - 30) / 80, so 70 gives 0.5. The last case was not being dragged
  // and keeps its 0.25, which shows that Done moves only a dragged slider.
  const Case cases[] = {{30, true, 0.0}, {70, true, 0.5}, {110, true, 1.0}, {70, false, 0.25}};
  for (const Case& c : cases) {
    Bench b;
    b.model.screen = MenuScreen::Options;
    b.model.video.fov = c.fov;
    b.app.fov_slider.position = 0.25;
    b.app.fov_slider.dragging = c.dragging;
    b.app.fov_slider.selected = true;
    b.app.apply_action(b.loop, w::kDone);
    EXPECT_EQ(b.app.fov_slider.position, c.position) << c.fov;
    EXPECT_FALSE(b.app.fov_slider.dragging);
    EXPECT_FALSE(b.app.fov_slider.selected);
    EXPECT_EQ(b.model.screen, MenuScreen::Title);
  }
}

TEST(MenuActionTable, PackListChangesNeedAValidSelectionAndReloadWithTheNewList) {
  struct Case {
    std::uint64_t id;
    std::optional<std::size_t> selected;
    std::optional<std::vector<std::string>> reloaded;  // none: nothing starts
    std::optional<std::size_t> restored = std::nullopt;
  };
  // The lists are shown newest first, so moving down means a lower index: "c" at 2 swaps with "b"
  // and is selected again at 1. Index 0 is already at the bottom and index 2 at the top, 3 is out
  // of range, and a removal leaves no row to restore.
  const Case cases[] = {
      {w::kMovePackDown, 0, std::nullopt},
      {w::kMovePackDown, 2, std::vector<std::string>{"a", "c", "b"}, 1},
      {w::kMovePackUp, 2, std::nullopt},
      {w::kMovePackUp, 0, std::vector<std::string>{"b", "a", "c"}, 1},
      {w::kRemovePack, 3, std::nullopt},
      {w::kRemovePack, 1, std::vector<std::string>{"a", "c"}},
      {w::kRemovePack, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    Bench b;
    b.model.selected_packs = {"a", "b", "c"};
    b.model.selected_pack = c.selected;
    b.app.apply_action(b.loop, c.id);
    // The model keeps its list until the reload succeeds.
    EXPECT_EQ(b.model.selected_packs, (std::vector<std::filesystem::path>{"a", "b", "c"}));
    // This has to stop the test on a mismatch, because the lines below read the pending load.
    ASSERT_EQ(b.model.asset_load.has_value(), c.reloaded.has_value()) << c.id;
    if (!c.reloaded) continue;
    std::vector<std::string> packs;
    for (const auto& p : b.model.asset_load->resource_packs) packs.push_back(p.string());
    EXPECT_EQ(packs, *c.reloaded);
    EXPECT_EQ(b.model.asset_load->reason.kind, AssetLoadReasonKind::PackListChanged);
    EXPECT_EQ(b.model.asset_load->reason.pack_selection, c.restored);
  }
}

TEST(MenuActionTable, QuitDropsAHeldLaunch) {
  Bench b;
  b.app.launch_request = HeldLaunch{std::make_unique<LaunchRequest>(), MenuScreen::SelectWorld};
  b.app.apply_action(b.loop, w::kQuit);
  EXPECT_FALSE(b.app.launch_request);
  EXPECT_TRUE(b.loop.exiting());
}

TEST(MenuActionTable, VolumeSlidersWriteTheUiCell) {
  Bench b;
  b.model.screen = MenuScreen::MusicAndSounds;
  b.model.audio = AudioHandle{};
  // With the first volume at full, the cell is expected to hold the slider's own 0.5.
  b.model.volumes.front() = 1.0;
  // The ui slider (10) at its middle: the left column's track starts 4 pixels in.
  const std::vector<MenuWidget> widgets = menu::layout_screen(b.model, b.app.geometry());
  const auto ui = std::find_if(widgets.begin(), widgets.end(), [](const MenuWidget& m) { return m.id == 10; });
  ASSERT_NE(ui, widgets.end());
  // 71 pixels into the track is expected to give exactly 0.5, so the whole travel is 142 pixels.
  b.app.pointer_gui = {ui->x + 4 + 71, ui->y + 5};
  b.app.apply_action(b.loop, 10);
  EXPECT_EQ(b.model.volumes.back(), 0.5);
  EXPECT_EQ(b.model.audio->cells[0]->load(), 0.5f);
  EXPECT_TRUE(b.model.settings_dirty);
  // Without audio only the volumes change.
  Bench silent;
  silent.model.screen = MenuScreen::MusicAndSounds;
  silent.app.pointer_gui = b.app.pointer_gui;
  silent.app.apply_action(silent.loop, 10);
  EXPECT_EQ(silent.model.volumes.back(), 0.5);
}

// An audio starter whose requests the test reads; its first `failures` starts fail.
struct AudioProbe {
  // The returned function keeps a pointer to the probe, so the probe must outlive every use of it.
  // The count rises before the comparison: with `failures` at 1, start 1 is refused and start 2
  // succeeds.
  AudioStarter starter() {
    return [this](Sender<std::monostate>) -> Result<AudioHandle> {
      ++starts;
      if (starts <= failures) return fail("cannot start audio-resources thread: refused");
      auto [sender, receiver] = bounded_channel<AudioRequest>(audio::kRequestCapacity);
      // The probe keeps the receiving end, so the requests wait in the channel until a test reads
      // them.
      requests = std::move(receiver);
      AudioHandle handle;
      handle.requests = std::move(sender);
      return handle;
    };
  }
  // The kinds received so far.
  std::vector<std::uint8_t> kinds() {
    while (requests) {
      auto request = requests->try_recv();
      if (!request) break;
      contexts.push_back(request->context);
      received.push_back(request->kind());
    }
    return received;
  }
  int failures = 0;
  int starts = 0;
  std::optional<Receiver<AudioRequest>> requests;
  std::vector<std::uint8_t> received;
  std::vector<ResourceContext> contexts;
};

constexpr std::uint8_t kPreload = 0;
constexpr std::uint8_t kUiClick = 1;

TEST_F(MenuActionsTest, ALoadPreloadsTheClickAndPressesSendItToTheSameThread) {
  AudioProbe probe;
  model.audio_starter = probe.starter();
  MenuApp app(model, loop.waker());
  run_script(app, {{w::kOptions, [&] { return model.screen == MenuScreen::Options; }},
                   {w::kDone, [&] { return model.screen == MenuScreen::Title; }}});
  // The load starts the thread for its preload, and both presses then use that same one, so three
  // requests come from a single start.
  EXPECT_EQ(probe.starts, 1);
  EXPECT_EQ(probe.kinds(), (std::vector<std::uint8_t>{kPreload, kUiClick, kUiClick}));
  for (const ResourceContext& context : probe.contexts) EXPECT_EQ(context.game_folder, game);
}

TEST_F(MenuActionsTest, AnAudioThreadThatCannotStartIsTriedAgainAtTheNextClick) {
  AudioProbe probe;
  probe.failures = 1;
  model.audio_starter = probe.starter();
  MenuApp app(model, loop.waker());
  run_script(app, {{w::kOptions, [&] { return model.screen == MenuScreen::Options; }}});
  // The first start is refused during the load and its preload is lost. The click makes the second
  // start, so only the click arrives, and the refusal stays off the status line.
  EXPECT_EQ(probe.starts, 2);
  EXPECT_EQ(probe.kinds(), (std::vector<std::uint8_t>{kUiClick}));
  EXPECT_FALSE(model.status_message);
}

TEST(MenuScans, ListingFailuresOtherThanAMissingFolderAreWrittenToStandardError) {
  testing::TempDir dir;
  const std::filesystem::path broken = dir / "broken";
  // A plain file where a folder is expected makes the listing fail with an error other than a
  // missing folder.
  dir.write("broken/saves", "not a folder");
  dir.write("broken/resourcepacks", "not a folder");
  const std::filesystem::path missing = dir / "missing";
  for (const auto& game : {broken, missing}) {
    ::testing::internal::CaptureStderr();
    auto [world_sender, worlds] = unbounded_channel<WorldListMessage>();
    // Both scans run on the test's own thread, so their answers are already in the channels when
    // `try_recv` looks and no waiting is needed.
    world_list::scan(game, std::move(world_sender));
    auto [pack_sender, packs] = unbounded_channel<PackList>();
    resource_pack::scan(game, std::move(pack_sender));
    const std::string written = ::testing::internal::GetCapturedStderr();
    auto scanned = worlds.try_recv();
    ASSERT_TRUE(scanned);
    EXPECT_TRUE(std::get<WorldListScanned>(*scanned).worlds.empty());
    auto listed = packs.try_recv();
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->empty());
    if (game == missing) {
      EXPECT_EQ(written, "");
      continue;
    }
    const std::string saves = (broken / "saves").string();
    const std::string pack_folder = (broken / "resourcepacks").string();
    EXPECT_NE(written.find("Cannot list the saves folder; showing no worlds: cannot list " + saves + ": "),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("Cannot list the resource pack folder; showing no packs: cannot list " + pack_folder + ": "),
              std::string::npos)
        << written;
  }
}

// Whether `text` is drawn at the spot: drawing it again changes no pixel.
bool drawn_at(const Canvas& overlay, const GuiAssets* assets, std::int32_t x, std::int32_t y, std::string_view text,
              bool centred = false, std::uint32_t colour = 0xFFFFFF) {
  // This holds for opaque text only, as blending a second time would change the pixels. Text that
  // paints nothing would pass as well, so the tests use assets with marked glyphs and also check
  // for texts that must be absent.
  Canvas again = overlay;
  if (centred) {
    again.draw_centered_text(assets, x, y, text, colour);
  } else {
    again.draw_text(assets, x, y, text, colour, 255);
  }
  return again.pixels == overlay.pixels;
}

TEST(MenuDrawing, LoadingWorldsShowsWhileTheScanRuns) {
  Bench b;
  b.model.gui_assets = marked_glyph_assets();
  b.model.screen = MenuScreen::SelectWorld;
  const GuiAssets* a = b.model.assets();
  const std::int32_t cx = 213;
  // The sender stays in scope, so the scan counts as running until the test resets it.
  auto [sender, receiver] = unbounded_channel<WorldListMessage>();
  b.model.world_scan = PendingScan<WorldListMessage>{std::move(receiver), b.model.game_folder};
  Canvas overlay = b.app.draw_overlay();
  EXPECT_TRUE(drawn_at(overlay, a, cx, 44, "Loading worlds...", true));
  EXPECT_FALSE(drawn_at(overlay, a, cx, 45, "No saved worlds found", true, 0xB4B4B4));
  b.model.world_scan.reset();
  overlay = b.app.draw_overlay();
  EXPECT_FALSE(drawn_at(overlay, a, cx, 44, "Loading worlds...", true));
  EXPECT_TRUE(drawn_at(overlay, a, cx, 45, "No saved worlds found", true, 0xB4B4B4));
}

TEST(MenuDrawing, PackRowsShowTheSelectedListNewestFirstAboveTheDefault) {
  Bench b;
  b.model.gui_assets = marked_glyph_assets();
  b.model.screen = MenuScreen::ResourcePacks;
  b.model.available_packs = {"/p/free.zip"};
  b.model.selected_packs = {"/p/older", "/p/newer"};
  // Index 0 is "older", which stands in the second row because the list is drawn from its end.
  b.model.selected_pack = 0;
  const GuiAssets* a = b.model.assets();
  const std::int32_t cx = 213;
  const Canvas overlay = b.app.draw_overlay();
  // Labels 37 pixels into each 34-high row on a 36-pixel pitch from y 43.
  EXPECT_TRUE(drawn_at(overlay, a, cx - 153 + 37, 43 + 6, "free.zip"));
  EXPECT_TRUE(drawn_at(overlay, a, cx + 5 + 37, 43 + 6, "newer"));
  EXPECT_TRUE(drawn_at(overlay, a, cx + 5 + 37, 43 + 36 + 6, "older"));
  EXPECT_TRUE(drawn_at(overlay, a, cx + 5 + 37, 43 + 72 + 6, "Default"));
  EXPECT_FALSE(drawn_at(overlay, a, cx + 5 + 37, 43 + 6, "older"));
  // Only the selected entry's row is highlighted.
  EXPECT_EQ(overlay.pixel(cx + 5 + 140, 43 + 36 + 30), 0xFF646464u);
  EXPECT_NE(overlay.pixel(cx + 5 + 140, 43 + 30), 0xFF646464u);
  // A hovered available row is highlighted too.
  b.app.pointer_gui = {cx - 100, 43 + 10};
  EXPECT_EQ(b.app.draw_overlay().pixel(cx - 153 + 140, 43 + 30), 0xFF646464u);
}

}  // namespace
}  // namespace loam
