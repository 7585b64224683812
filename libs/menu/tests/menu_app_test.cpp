/*
 * Runs the menu application against a fake event loop and window, from the first loading screen to
 * a launch, and checks the frames it presents as well as its state. Most tests replace one of the
 * model's workers, such as the asset loader, settings saver or world preparer, and let
 * `poll_workers` collect the answer through a channel. Where timing matters, a fixed clock makes
 * the expected deadlines exact. Tests that need a worker in a certain state build its channel
 * themselves and keep or drop the sending end.
 */
#include "menu/menu_app.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <future>
#include <stop_token>
#include <thread>

#include "menu/resource_pack.h"
#include "menu_fixture.h"
#include "platform/fs.h"
#include "platform/testing/latch.h"
#include "platform/thread.h"
#include "testing/fake_window.h"
#include "testing/gui_asset_fixture.h"
#include "testing/png.h"
#include "testing/save_transaction.h"
#include "testing/temp_dir.h"
#include "testing/wait.h"
#include "testing/world_builder.h"

namespace loam {
namespace {

using namespace std::chrono_literals;
using namespace menu_test;

TEST_F(MenuAppTest, ShowsTheLoadingScreenThenTheTitleScreenOfASyntheticInstallation) {
  const std::filesystem::path game = write_game_folder(dir / "game");
  // The load waits until the loading screen has been presented.
  std::promise<void> gate;
  // The loader is stored in a `std::function`, which must be copyable, so it captures a shared
  // future instead of the move-only plain one.
  std::shared_future<void> opened = gate.get_future().share();
  model.asset_loader = [opened](AssetLoadRequest request) {
    opened.wait();
    asset_loader::run_menu_load(std::move(request));
  };
  menu::start_asset_load(model, game, {}, AssetLoadReason::start_up());
  MenuApp app(model, loop.waker());

  ::testing::internal::CaptureStderr();
  std::optional<PresentedFrame> loading;
  const Result<void> ran = run_until(loop, app, [&] {
    const PresentedFrame* frame = last_frame(loop);
    // The gate opens once only, because a second `set_value` on a promise throws. Taking the first
    // frame before opening it ensures that the frame shows the loading screen.
    if (frame && !loading) {
      loading = *frame;
      gate.set_value();
    }
    // The screen changes before its frame is shown. Waiting until no redraw is due and no frame is
    // in flight makes the last frame the title's own.
    return model.screen == MenuScreen::Title && !app.needs_redraw && !app.frame_in_flight;
  });
  const std::string errors = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ran) << ran.error().to_string();
  // The audio thread may add its own report of the synthetic folder's missing sounds after this.
  EXPECT_TRUE(errors.starts_with("Menu GPU unavailable; using software drawing: no GPU device available\n")) << errors;
  EXPECT_EQ(loop.window().attributes.title, "Voxelmoor 26.3");
  EXPECT_EQ(loop.window().attributes.min_inner_size->width, 320);

  // Loading: the plain background, the heading, and Quit Game drawn without sprites.
  ASSERT_TRUE(loading);
  ASSERT_EQ(loading->width, 1280u);
  EXPECT_EQ(gui_pixel(*loading, 5, 5), kPlainBackground);
  EXPECT_GT(count_in_rows(*loading, 100, 108, kWhite), 0u);
  EXPECT_EQ(gui_pixel(*loading, 113, 144), 0x787878u);
  EXPECT_EQ(gui_pixel(*loading, 115, 146), 0x373737u);

  // Title: Singleplayer at (cx - 100, gh / 4 + 48), the disabled Multiplayer below, the panorama around.
  const PresentedFrame& title = *last_frame(loop);
  // The GUI is 240 high at scale 3, so the button's top is 240 / 4 + 48 = 108. With 200 by 20
  // pixels from (113, 108), its last pixel is (312, 127), and the samples at x 112 and y 128 fall
  // just outside.
  EXPECT_EQ(gui_pixel(title, 113, 108), kRed);
  EXPECT_EQ(gui_pixel(title, 312, 127), kRed);
  EXPECT_EQ(gui_pixel(title, 112, 108), 0u);
  EXPECT_EQ(gui_pixel(title, 113, 128), 0u);
  EXPECT_EQ(gui_pixel(title, 115, 134), kGreen);
  EXPECT_EQ(gui_pixel(title, 215, 194), kRed);   // Quit Game
  EXPECT_EQ(gui_pixel(title, 213, 40), kWhite);  // the logo
  // A start-up load that succeeds does not save the game folder, unlike a folder the player chose.
  EXPECT_TRUE(saved_folders.empty());
  app.close();
  EXPECT_TRUE(loop.window().closed);
}

TEST_F(MenuAppTest, WithoutAnInstallationAsksForTheGameFolderAndLoadsTheChosenOne) {
  const std::filesystem::path game = write_game_folder(dir / "chosen");
  // This folder was not created, so the load fails and the menu has to ask for one.
  menu::start_asset_load(model, dir / ".voxelmoor", {}, AssetLoadReason::start_up());
  MenuApp app(model, loop.waker());
  // The chooser runs on a thread of its own and reads `game` by reference, so `game` must live
  // longer than that thread's work.
  app.file_chooser_shell = [&](std::uint64_t kind, std::stop_token) {
    EXPECT_EQ(kind, 11u);
    return Result<std::optional<std::filesystem::path>>(game);
  };

  // One run: once the game-folder screen has been presented, click its chooser button.
  std::optional<PresentedFrame> missing_frame;
  std::optional<std::string> status;
  const Result<void> ran = run_until(loop, app, [&] {
    // The frame is taken once, after the screen has settled, and the click comes only then. The
    // status is copied at the same moment because the load that follows clears it.
    if (!missing_frame && model.screen == MenuScreen::GameFolderMissing && !app.needs_redraw && !app.frame_in_flight &&
        last_frame(loop)) {
      missing_frame = *last_frame(loop);
      status = model.status_message;
      // The point lies inside the chooser button, which starts at (113, 120) and is 20 high.
      click(200, 125);
    }
    return model.screen == MenuScreen::Title && !app.needs_redraw && !app.frame_in_flight;
  });
  ASSERT_TRUE(ran) << ran.error().to_string();
  ASSERT_TRUE(missing_frame);
  ASSERT_TRUE(status);
  EXPECT_FALSE(status->empty());
  const PresentedFrame& missing = *missing_frame;
  EXPECT_GT(count_in_rows(missing, 70, 78, kWhite), 0u);  // "Voxelmoor 26.3 was not found"
  EXPECT_GT(count_in_rows(missing, 84, 92, kWhite), 0u);  // "Choose your Voxelmoor game folder"
  EXPECT_EQ(gui_pixel(missing, 113, 120), 0x787878u);     // "Choose Voxelmoor Folder..."
  EXPECT_EQ(gui_pixel(missing, 113, 144), 0x787878u);     // "Quit Game"
  const std::uint32_t band = gui_pixel(missing, 1, 229);  // the status line's dark band
  EXPECT_LT(band & 0xFF, 0x10u);
  EXPECT_GT(count_in_rows(missing, 230, 238, menu_draw::store_colour(0x8282FF) & 0xFFFFFF), 0u);

  EXPECT_EQ(model.game_folder, game);
  EXPECT_FALSE(model.status_message);
  // The chosen folder is saved, and exactly once.
  EXPECT_EQ(saved_folders, std::vector<std::filesystem::path>{game});
  EXPECT_EQ(gui_pixel(*last_frame(loop), 115, 134), kGreen);
}

TEST_F(MenuAppTest, QuitGameAndClosingTheWindowEndTheRunWithoutALaunch) {
  model.screen = MenuScreen::GameFolderMissing;
  {
    MenuApp app(model, loop.waker());
    // A launch is already held here, so the run also shows that quitting gives it up instead of
    // starting the game.
    app.launch_request = HeldLaunch{std::make_unique<LaunchRequest>(), MenuScreen::SelectWorld};
    click(150, 150);  // Quit Game
    ASSERT_TRUE(loop.run_app_on_demand(app));
    EXPECT_FALSE(app.launch_request);
    EXPECT_FALSE(app.error);
  }
  {
    // The first loop has been told to exit, so the second run gets a loop of its own.
    FakeEventLoop second;
    // Unsaved settings are written when the window closes: the flag is cleared, and both runs
    // together record one save.
    model.settings_dirty = true;
    MenuApp app(model, second.waker());
    second.push(platform::event::CloseRequested{});
    ASSERT_TRUE(second.run_app_on_demand(app));
    EXPECT_FALSE(app.launch_request);
    EXPECT_FALSE(app.error);
    EXPECT_FALSE(model.settings_dirty);
    EXPECT_EQ(saved_folders.size(), 1u);
  }
}

TEST_F(MenuAppTest, AChooserThatCannotOpenIsReported) {
  model.screen = MenuScreen::GameFolderMissing;
  MenuApp app(model, loop.waker());
  app.file_chooser_shell = [](std::uint64_t, std::stop_token) {
    return Result<std::optional<std::filesystem::path>>(fail("no chooser"));
  };
  click(200, 125);
  // Waiting for both conditions means the worker has been collected and its answer handled. The
  // player sees a plain notice and not the chooser's own error text, and stays on the same screen
  // to try again.
  ASSERT_TRUE(run_until(loop, app, [&] { return !app.file_chooser && model.status_message.has_value(); }));
  EXPECT_EQ(*model.status_message, "Could not open the file chooser.");
  EXPECT_EQ(model.screen, MenuScreen::GameFolderMissing);
}

// The chooser waits for the player on a thread of its own: the program's end asks it to stop, and its
// thread is joined, however long the player would have taken.
TEST_F(MenuAppTest, AChooserStillOpenAtTheProgramsEndIsStoppedAndJoined) {
  // Workers left over from earlier tests are joined first, so the count of zero at the end speaks
  // for this test alone.
  ASSERT_TRUE(platform::join_program_workers(testing::kWaitBound));
  model.screen = MenuScreen::GameFolderMissing;
  // The chooser's thread uses `opened` and `stopped` by reference and is joined only near the end
  // of the test, so both are declared outside the application's block.
  testing::Latch opened(1);
  std::atomic<bool> stopped{false};
  {
    MenuApp app(model, loop.waker());
    app.file_chooser_shell = [&](std::uint64_t, std::stop_token stop) {
      // As the system's choosers, this one stays open until it is closed through the stop request.
      testing::Latch closed(1);
      // If the stop was requested before this line, the callback runs at once inside its
      // constructor, so the wait below cannot miss it. The latch is declared first because it must
      // outlive the callback that counts it down.
      const std::stop_callback close(stop, [&closed] { closed.count_down(); });
      opened.count_down();
      closed.wait();
      stopped = stop.stop_requested();
      return Result<std::optional<std::filesystem::path>>(std::nullopt);
    };
    click(200, 125);
    ASSERT_TRUE(run_until(loop, app, [&] { return app.file_chooser.has_value(); }));
    // The menu holds the chooser as soon as it is started, which may be before its thread runs.
    // Waiting here makes sure that it is really open when the application closes.
    opened.wait();
    app.close();
  }
  // As at the program's end, the menu's own workers have been let go first: the audio thread is told
  // to end, and the screenshot writer ends with the menu's last handle of it.
  menu::stop_audio(model);
  model.screenshot_writer.reset();
  // The join is what makes the next check meaningful: `stopped` is written just before the chooser
  // returns.
  EXPECT_TRUE(platform::join_program_workers(testing::kWaitBound));
  EXPECT_TRUE(stopped);
  EXPECT_EQ(platform::program_workers_held(), 0u);
}

TEST_F(MenuAppTest, AWindowThatCannotBeCreatedEndsTheMenuWithItsError) {
  loop.refuse_windows = "no display";
  MenuApp app(model, loop.waker());
  // The run itself ends normally even though no window could be made. The cause is left in the
  // application's `error`, where the caller has to look for it.
  ASSERT_TRUE(loop.run_app_on_demand(app));
  ASSERT_TRUE(app.error);
  EXPECT_EQ(app.error->to_string(), "no display");
}

// Runs `poll_workers` until the model's pending asset load has delivered.
void finish_asset_load(MenuApp& app, FakeEventLoop& loop) {
  testing::wait_until([&] {
    app.poll_workers(loop);
    return !app.model.asset_load;
  });
}

// Fails every load with packs; without them, loads an empty set.
void load_only_without_packs(AssetLoadRequest request) {
  if (!request.resource_packs.empty()) {
    request.reply.send(fail("invalid resource pack ZIP p.zip"));
  } else {
    request.reply.send(GuiAssets{});
  }
}

// Takes one model through the outcomes of a load: saved packs that fail, command-line packs that
// fail, a failure with a set already loaded, and a loader that ends silently. The parts build on
// each other, so each one first restores the state it needs.
TEST_F(MenuAppTest, AFailedStartUpLoadWithSavedPacksRetriesWithoutThem) {
  model.asset_loader = load_only_without_packs;
  menu::start_asset_load(model, dir.path(), {dir / "p.zip"}, AssetLoadReason::start_up());
  MenuApp app(model, loop.waker());
  app.poll_workers(loop);
  finish_asset_load(app, loop);
  // The first poll may already have seen the failure and started the retry.
  finish_asset_load(app, loop);
  EXPECT_EQ(model.screen, MenuScreen::Title);
  EXPECT_TRUE(model.selected_packs.empty());
  EXPECT_EQ(model.status_message, "Could not load the saved resource packs: invalid resource pack ZIP p.zip");

  // Packs named on the command line are not called the saved ones.
  model.gui_assets.reset();
  model.screen = MenuScreen::LoadingResources;
  AssetLoadReason command_line = AssetLoadReason::start_up();
  command_line.packs_from_command_line = true;
  menu::start_asset_load(model, dir.path(), {dir / "p.zip"}, command_line);
  finish_asset_load(app, loop);
  finish_asset_load(app, loop);
  EXPECT_EQ(model.screen, MenuScreen::Title);
  EXPECT_TRUE(model.selected_packs.empty());
  // The file name "p.zip" comes first and the load's own error follows, which happens to name the
  // same file.
  EXPECT_EQ(model.status_message,
            "Could not load the resource packs given with --resource-pack: p.zip: invalid resource pack ZIP p.zip");

  // With a set loaded, a failed load keeps the screen and shows the error.
  model.asset_loader = [](AssetLoadRequest request) { request.reply.send(fail("broken")); };
  menu::start_asset_load(model, dir.path(), {}, AssetLoadReason::game_folder_chosen());
  finish_asset_load(app, loop);
  EXPECT_EQ(model.screen, MenuScreen::Title);
  EXPECT_EQ(model.status_message, "broken");
  EXPECT_TRUE(model.gui_assets);

  // A loader that dies without a result.
  model.asset_loader = [](AssetLoadRequest) {};
  model.gui_assets.reset();
  menu::start_asset_load(model, dir.path(), {}, AssetLoadReason::start_up());
  finish_asset_load(app, loop);
  EXPECT_EQ(model.screen, MenuScreen::GameFolderMissing);
  EXPECT_EQ(model.status_message, "Resource loading stopped unexpectedly.");
}

// Shows the menu's window with a stand-in for its GPU renderer; the answer is the sending end of
// the renderer's error channel.
Sender<Error> show_with_renderer_stand_in(MenuApp& app, FakeEventLoop& loop) {
  app.resumed(loop);
  auto [error_sender, errors] = unbounded_channel<Error>();
  auto [surface_sender, surfaces] = unbounded_channel<SurfaceRequest>();
  app.gpu_renderer.emplace(std::move(errors), std::move(surfaces), Shared<MenuRenderJobSlot>::make(), std::jthread(),
                           Shared<RendererThreadDone>::make());
  // The name is a structured binding, which a plain return would not move, so the move is written
  // out.
  return std::move(error_sender);
}

// The renderer fails when it finds out, before or after the start-up load has reported its packs;
// the pack failure is on the status line either way. The notice takes an empty status line only.
TEST_F(MenuAppTest, ARendererFailureLeavesWhatTheStatusLineHolds) {
  model.asset_loader = load_only_without_packs;
  const std::string pack_failure = "Could not load the saved resource packs: invalid resource pack ZIP p.zip";
  const std::string notice = "Graphics device unavailable; using software rendering: device lost";
  for (const bool renderer_first : {true, false}) {
    SCOPED_TRACE(renderer_first ? "the renderer fails first" : "the packs fail first");
    // The model is shared by both rounds, so its assets, status and screen are set back while the
    // loop and the application are made anew.
    FakeEventLoop run_loop;
    model.gui_assets.reset();
    model.status_message.reset();
    model.screen = MenuScreen::LoadingResources;
    MenuApp app(model, run_loop.waker());
    Sender<Error> renderer_errors = show_with_renderer_stand_in(app, run_loop);
    // One poll is enough, because the error is already in the channel. The renderer must then be
    // gone and software drawing in its place.
    const auto renderer_fails = [&] {
      ASSERT_TRUE(renderer_errors.send(Error::msg("device lost")));
      app.poll_workers(run_loop);
      EXPECT_FALSE(app.gpu_renderer);
      EXPECT_TRUE(app.software_renderer);
    };
    if (renderer_first) {
      renderer_fails();
      EXPECT_EQ(model.status_message, notice);
    }
    menu::start_asset_load(model, dir.path(), {dir / "p.zip"}, AssetLoadReason::start_up());
    finish_asset_load(app, run_loop);
    finish_asset_load(app, run_loop);
    // In this order the status line is already taken by the pack failure, so the notice must not
    // replace it. In the other order the notice comes first and the load replaces it, and both
    // rounds end with the same text.
    if (!renderer_first) renderer_fails();
    EXPECT_EQ(model.status_message, pack_failure);
    EXPECT_EQ(model.screen, MenuScreen::Title);
    app.close();
  }

  FakeEventLoop run_loop;
  MenuApp app(model, run_loop.waker());
  Sender<Error> renderer_errors = show_with_renderer_stand_in(app, run_loop);
  // A play run's error, which the menu comes back with.
  model.status_message = "could not initialize a graphics backend: Vulkan: no driver";
  // Assigning an empty sender drops the only sending end. The channel closes without an error in
  // it, which the menu reports as a renderer that stopped unexpectedly.
  renderer_errors = {};
  ::testing::internal::CaptureStderr();
  app.poll_workers(run_loop);
  // The notice goes there once; the menu's other workers (the sound resources' load) may write
  // their own lines meanwhile.
  const std::string written = ::testing::internal::GetCapturedStderr();
  const std::string line = "Graphics device unavailable; using software rendering: menu renderer stopped unexpectedly\n";
  const std::size_t at = written.find(line);
  ASSERT_NE(at, std::string::npos) << written;
  EXPECT_TRUE(at == 0 || written[at - 1] == '\n') << written;
  // Searching again from one character after the match finds a second copy of the line, if there
  // is one.
  EXPECT_EQ(written.find(line, at + 1), std::string::npos) << written;
  EXPECT_TRUE(app.software_renderer);
  EXPECT_EQ(model.status_message, "could not initialize a graphics backend: Vulkan: no driver");
  app.close();
}

TEST_F(MenuAppTest, NewFontOptionsTakeEffectOnlyOnceSaved) {
  // The loader copies the requested flag into the set it returns, so the test can tell later which
  // set the model holds.
  model.asset_loader = [](AssetLoadRequest request) {
    GuiAssets assets;
    assets.force_unicode_font = request.force_unicode_font;
    request.reply.send(std::move(assets));
  };
  model.gui_assets = Shared<GuiAssets>::make();
  // This second handle to the old set allows a check by identity: after the failed save the model
  // must still hold the very same object.
  const Shared<GuiAssets> old = *model.gui_assets;
  model.screen = MenuScreen::Font;
  AssetLoadReason reason;
  reason.kind = AssetLoadReasonKind::FontOptionsChanged;
  reason.force_unicode_font = true;
  MenuApp app(model, loop.waker());
  app.window_size = {1280, 720};
  app.update_gui_metrics();

  // The saver is given the new option while the model still has the old one. A failed save can
  // therefore drop the loaded set and leave options, assets and scale untouched.
  model.settings_saver = [](const Settings& s) -> Result<void> {
    EXPECT_TRUE(s.video.force_unicode_font);
    return fail("APPDATA is unavailable; cannot save settings");
  };
  menu::start_asset_load(model, dir.path(), {}, reason);
  finish_asset_load(app, loop);
  EXPECT_EQ(model.status_message, "APPDATA is unavailable; cannot save settings");
  EXPECT_FALSE(model.video.force_unicode_font);
  EXPECT_TRUE(Shared<GuiAssets>::same(*model.gui_assets, old));
  EXPECT_EQ(app.scale, 3u);

  model.settings_saver = [](const Settings&) -> Result<void> { return {}; };
  // Marking the settings as changed shows that the save made for the font also covers earlier
  // changes, since the flag must be cleared afterwards.
  model.settings_dirty = true;
  menu::start_asset_load(model, dir.path(), {}, reason);
  finish_asset_load(app, loop);
  EXPECT_FALSE(model.status_message);
  EXPECT_TRUE(model.video.force_unicode_font);
  EXPECT_FALSE(model.settings_dirty);
  EXPECT_TRUE((*model.gui_assets)->force_unicode_font);
  EXPECT_EQ(model.screen, MenuScreen::Font);
  EXPECT_EQ(app.scale, 4u);  // the GUI scale follows the forced Unicode font
}

TEST_F(MenuAppTest, WorldPreparationResults) {
  MenuApp app(model, loop.waker());
  // Puts the menu in the state of a running preparation and polls once. An absent result stands
  // for a worker that ended without an answer, and an absent folder for the demo world.
  const auto pending = [&](std::optional<PreparationResult> result, std::optional<std::filesystem::path> folder) {
    auto [sender, receiver] = unbounded_channel<PreparationResult>();
    if (result) sender.send(std::move(*result));
    { [[maybe_unused]] auto gone = std::move(sender); }
    app.world_preparation = PendingWorldPreparation{std::move(receiver), std::move(folder), MenuScreen::SelectWorld};
    model.screen = MenuScreen::JoiningWorld;
    app.poll_workers(loop);
  };

  ::testing::internal::CaptureStderr();
  // The added context does not hide the error's kind, and it is the kind that leads to the
  // recovery prompt. The folder is kept because recovery has to know which world to work on.
  pending(Error::of_kind(ErrorKind::InterruptedWorldSave, "interrupted save").context("cannot open world"), dir / "w");
  EXPECT_EQ(model.screen, MenuScreen::RecoveryPrompt);
  EXPECT_EQ(app.pending_recovery, dir / "w");
  EXPECT_EQ(app.recovery_return_screen, MenuScreen::SelectWorld);
  EXPECT_EQ(app.focused, menu_widget::kDone);
  EXPECT_FALSE(model.status_message);

  // The demo world has no folder, so the same error is only a message.
  pending(Error::of_kind(ErrorKind::InterruptedWorldSave, "interrupted save"), std::nullopt);
  EXPECT_EQ(model.screen, MenuScreen::SelectWorld);
  EXPECT_EQ(model.status_message, "interrupted save");

  // The status line shows a fixed notice for this kind, while the full text with its context goes
  // to standard error, as checked below.
  pending(Error::of_kind(ErrorKind::WorldInUse, "session.lock is locked").context("cannot open world"), dir / "w");
  EXPECT_EQ(model.screen, MenuScreen::SelectWorld);
  EXPECT_EQ(model.status_message, "World is already in use.");

  pending(std::nullopt, dir / "w");
  EXPECT_EQ(model.status_message, "World loading stopped unexpectedly.");
  // Every failure once, whole, where the status line shows only its start or a plain notice; the
  // interrupted save that the recovery prompt takes up is no failure.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "interrupted save\n"
            "cannot open world: session.lock is locked\n"
            "World loading stopped unexpectedly.\n");

  // A success leaves the joining screen up and ends the loop, so that the driver can take the
  // launch. The earlier screen travels with the request.
  pending(PreparationResult(DemoLaunch{}), std::nullopt);
  ASSERT_TRUE(app.launch_request);
  EXPECT_TRUE(std::holds_alternative<DemoLaunch>(app.launch_request->request->kind));
  EXPECT_EQ(app.launch_request->previous_screen, MenuScreen::SelectWorld);
  EXPECT_EQ(model.screen, MenuScreen::JoiningWorld);
  EXPECT_TRUE(loop.exiting());
}

TEST_F(MenuAppTest, AFrameDrawnForTheOldSizeIsNotPresentedAfterAResize) {
  model.gui_assets = minimal_assets();
  model.screen = MenuScreen::Title;
  MenuApp app(model, loop.waker());
  std::optional<std::size_t> resized_at;
  ASSERT_TRUE(run_until(loop, app, [&] {
    if (!resized_at && last_frame(loop)) {
      // The frames presented so far are counted at the moment of the resize. Each frame from that
      // index on must have the new size, which would catch one drawn for 1280 by 720 and presented
      // late.
      resized_at = loop.window().frames.size();
      loop.push(platform::event::Resized{{640, 480}});
    }
    return resized_at && last_frame(loop)->width == 640;
  }));
  // Both 640 / 320 and 480 / 240 give 2.
  EXPECT_EQ(app.scale, 2u);
  for (std::size_t i = *resized_at; i < loop.window().frames.size(); ++i) {
    EXPECT_EQ(loop.window().frames[i].width, 640u);
    EXPECT_EQ(loop.window().frames[i].height, 480u);
  }
}

TEST_F(MenuAppTest, OnlyALiveMenuIsPaced) {
  platform::Instant now = std::chrono::steady_clock::now();
  MenuApp app(model, loop.waker(), now);
  // The clock reads the test's `now` and stands still, so the deadlines below can be compared
  // exactly.
  app.clock = [&] { return now; };
  app.window_size = {1280, 720};
  const auto flow = [&] {
    app.poll_workers(loop);
    return loop.control_flow();
  };
  // No asset set and nothing pending: sleep until the next event.
  EXPECT_EQ(flow().kind, platform::ControlFlow::Kind::Wait);
  // A pending worker is looked at every 50 ms.
  auto [sender, receiver] = unbounded_channel<Result<GuiAssets>>();
  model.asset_load = PendingAssetLoad{std::move(receiver), {}, {}, {}};
  const platform::ControlFlow pending = flow();
  EXPECT_EQ(pending.kind, platform::ControlFlow::Kind::WaitUntil);
  EXPECT_EQ(pending.until, now + 50ms);
  model.asset_load.reset();
  // Live: frames on the 60 Hz grid.
  model.gui_assets = minimal_assets();
  // The deadline is 1 ms overdue, so the poll has to move it past `now` and sleep until the new
  // one.
  app.frame_deadline = now - 1ms;
  const platform::ControlFlow live = flow();
  EXPECT_EQ(live.kind, platform::ControlFlow::Kind::WaitUntil);
  EXPECT_EQ(live.until, app.frame_deadline);
  EXPECT_GT(app.frame_deadline, now);
  // Occluded or zero-sized: no paced frames.
  app.occluded = true;
  EXPECT_EQ(flow().kind, platform::ControlFlow::Kind::Wait);
  app.occluded = false;
  // One side of zero is enough to count as no area, whatever the other side is.
  app.window_size = {0, 720};
  EXPECT_EQ(flow().kind, platform::ControlFlow::Kind::Wait);
  // A zero-sized window is not redrawn at all, so the panorama stands still.
  const double angle = app.panorama_angle;
  // The request for a redraw stays set, so the frame is drawn once the window has an area again.
  app.redraw(loop);
  EXPECT_EQ(app.panorama_angle, angle);
  EXPECT_TRUE(app.needs_redraw);
}

TEST_F(MenuAppTest, APressBesideTheWidgetsKeepsTheFocusOnlyWhileAssetsLoad) {
  model.screen = MenuScreen::Video;
  MenuApp app(model, loop.waker());
  app.window_size = {1280, 720};
  app.update_gui_metrics();
  // At (5, 5) no widget is hit, so the press can affect only the focus. The same press is made
  // twice, with a load pending and without one, and nothing else differs between the two.
  app.pointer_gui = {5, 5};
  app.focused = 37;
  auto [sender, receiver] = unbounded_channel<Result<GuiAssets>>();
  model.asset_load = PendingAssetLoad{std::move(receiver), {}, {}, {}};
  app.left_button_pressed(loop);
  EXPECT_EQ(app.focused, 37u);
  model.asset_load.reset();
  app.left_button_pressed(loop);
  EXPECT_FALSE(app.focused);
}

TEST_F(MenuAppTest, WindowEventsRedrawAtOnceOnlyWhileTheMenuIsNotLive) {
  namespace ev = platform::event;
  model.screen = MenuScreen::Title;
  MenuApp app(model, loop.waker());
  ::testing::internal::CaptureStderr();
  app.resumed(loop);
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(app.window);
  const platform::WindowId id = (*app.window)->id();
  const platform::WindowEvent events[] = {ev::Moved{4, 5}, ev::Focused{true}, ev::Focused{false},
                                          ev::ModifiersChanged{platform::kModShift}, ev::Occluded{false}};
  // Returns how many redraws the event asked for at once; it always drops the widgets and marks the overlay.
  const auto redraws_for = [&](const platform::WindowEvent& event) {
    app.needs_redraw = false;
    // Filling the widget cache first makes the later check count: without it an empty cache would
    // prove nothing about the event.
    app.cached_widgets();
    const int before = loop.window().redraw_requests;
    app.window_event(loop, id, event);
    EXPECT_TRUE(app.needs_redraw) << event.index();
    EXPECT_FALSE(app.widget_cache) << event.index();
    return loop.window().redraw_requests - before;
  };
  // No assets are loaded yet, so no paced frames are running and each event has to ask for its own
  // redraw. The second pass has assets and expects none, as the next paced frame shows the change.
  for (const platform::WindowEvent& event : events) EXPECT_EQ(redraws_for(event), 1) << event.index();
  model.gui_assets = minimal_assets();
  for (const platform::WindowEvent& event : events) EXPECT_EQ(redraws_for(event), 0) << event.index();
  EXPECT_EQ(app.modifiers, platform::kModShift);
  // Being hidden ends the pacing, so this event must ask for the redraw itself. The resize to zero
  // width below does so for the same reason.
  EXPECT_EQ(redraws_for(ev::Occluded{true}), 1);
  EXPECT_TRUE(app.occluded);
  EXPECT_EQ(redraws_for(ev::Occluded{false}), 0);  // live again: the frame pacing redraws
  EXPECT_EQ(redraws_for(ev::Resized{{0, 720}}), 1);
  EXPECT_EQ(redraws_for(ev::Resized{{1280, 720}}), 0);

  // The pointer leaving forgets its position; a lost focus drops a pending slider click silently.
  app.window_event(loop, id, ev::CursorMoved{{30, 30}});
  EXPECT_EQ(app.pointer_gui, (GuiPoint{10, 10}));
  app.window_event(loop, id, ev::CursorLeft{});
  EXPECT_EQ(app.pointer_gui, (GuiPoint{-1, -1}));
  EXPECT_FALSE(app.pointer);
  // A pending slider click would otherwise be heard later, although its press ended when the focus
  // went away.
  app.slider_click_pending = true;
  app.window_event(loop, id, ev::Focused{false});
  EXPECT_FALSE(app.slider_click_pending);

  // An event of another window changes nothing, not even the time of the last input.
  const platform::Instant last_input = app.last_input;
  app.needs_redraw = false;
  // The press and the close request carry an id that is not the menu's, so neither may count as
  // input nor end the loop.
  app.window_event(loop, id + 1, ev::MouseInput{platform::ElementState::Pressed, platform::MouseButton::Left});
  app.window_event(loop, id + 1, ev::CloseRequested{});
  EXPECT_EQ(app.last_input, last_input);
  EXPECT_FALSE(app.needs_redraw);
  EXPECT_FALSE(loop.exiting());
}

TEST_F(MenuAppTest, InputAfterAMinuteIdleWakesTheAfkMenuAtOnce) {
  struct Case {
    InactivityFpsLimit limit;
    std::chrono::milliseconds idle;
    bool wakes;
  };
  // The limit is one minute: 60,001 ms is over it and 59,000 ms is not. The last case has been
  // idle for ten minutes, but its setting does not slow an idle menu, so there is nothing to wake
  // from.
  const Case cases[] = {{InactivityFpsLimit::Afk, 60'001ms, true},
                        {InactivityFpsLimit::Afk, 59'000ms, false},
                        {InactivityFpsLimit::Minimized, 600'000ms, false}};
  const platform::Instant now = std::chrono::steady_clock::now();
  MenuApp app(model, loop.waker(), now);
  app.clock = [&] { return now; };
  ::testing::internal::CaptureStderr();
  app.resumed(loop);
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(app.window);
  for (const Case& c : cases) {
    model.video.inactivity_fps_limit = c.limit;
    const platform::Instant later = now + 1h;
    // A deadline one hour ahead serves as a marker: if it has changed after the event, the menu
    // was woken. The last input must be updated in all three cases, woken or not.
    app.frame_deadline = later;
    app.last_input = now - c.idle;
    app.window_event(loop, (*app.window)->id(), platform::event::CursorMoved{{10, 10}});
    EXPECT_EQ(app.last_input, now) << c.idle.count();
    EXPECT_EQ(app.frame_deadline != later, c.wakes) << c.idle.count();
  }
}

TEST(MenuDrawing, AWorldRowsSecondLineNamesItsDataVersionOrThatItIsInUse) {
  struct Case {
    std::optional<std::int32_t> data_version;
    std::string_view line;
    bool in_use = false;
  };
  // Only a data version other than 5023 is shown as a number; 5023 itself shows the game version.
  // The last row has that version too, so it proves that being in use comes before it.
  const Case cases[] = {{5024, "Data version: 5024"},
                        {5023, "Voxelmoor 26.3"},
                        {std::nullopt, "Unable to read world data"},
                        {5023, "World is already in use.", true}};
  MenuModel model;
  model.gui_assets = marked_glyph_assets();
  model.screen = MenuScreen::SelectWorld;
  MenuApp app(model, platform::Waker());
  app.window_size = {1280, 720};
  app.update_gui_metrics();
  // The first row's second line: shadowed at (cx - 113, 32 + 17) in 0xA0A0A0.
  const auto line_at_first_row = [&](const Canvas& overlay, std::string_view text) {
    Canvas again = overlay;
    again.draw_text_shadowed(model.assets(), 213 - 113, 49, text, 0xA0A0A0);
    return again.pixels == overlay.pixels;
  };
  for (const Case& c : cases) {
    model.worlds = {WorldEntry{std::nullopt, "w", "World", std::nullopt, c.data_version, c.in_use}};
    const Canvas overlay = app.draw_overlay();
    // Each drawn row is tested against all four texts, so exactly its own must match. This also
    // guards against a check that would accept whatever is drawn.
    for (const Case& other : cases) {
      EXPECT_EQ(line_at_first_row(overlay, other.line), other.line == c.line) << c.line << " drawn, " << other.line;
    }
  }
}

TEST(MenuPacing, FrameIntervalFollowsTheInactivityLimit) {
  struct Case {
    InactivityFpsLimit limit;
    std::uint16_t max_fps;
    std::chrono::milliseconds idle;
    std::chrono::nanoseconds expected;
  };
  // One second is divided by the frame rate and cut to whole nanoseconds, so 60 gives 16,666,666.
  // Past one minute idle the rate is `max_fps` but at most 30: 20 gives 50 ms and 120 gives 33.3
  // ms. Past ten minutes it is at most 10, which gives 100 ms. Exactly 60,000 ms is not yet idle,
  // and a `max_fps` of 0 counts as 1 instead of dividing by zero.
  const Case cases[] = {
      {InactivityFpsLimit::Afk, 20, 0ms, 16'666'666ns},
      {InactivityFpsLimit::Afk, 20, 60'000ms, 16'666'666ns},
      {InactivityFpsLimit::Afk, 20, 61'000ms, 50'000'000ns},
      {InactivityFpsLimit::Afk, 120, 61'000ms, 33'333'333ns},
      {InactivityFpsLimit::Afk, 20, 600'001ms, 100'000'000ns},
      {InactivityFpsLimit::Afk, 0, 61'000ms, 1'000'000'000ns},
      {InactivityFpsLimit::Minimized, 20, 600'001ms, 16'666'666ns},
  };
  const platform::Instant now = std::chrono::steady_clock::now();
  for (const Case& c : cases) {
    VideoSettings video;
    video.inactivity_fps_limit = c.limit;
    video.max_fps = c.max_fps;
    EXPECT_EQ(menu::frame_interval(video, now, now - c.idle), c.expected) << c.idle.count() << " ms";
  }
}

TEST(MenuMetrics, ScaleScrollClampAndPointer) {
  MenuModel model;
  MenuApp app(model, platform::Waker());
  app.window_size = {640, 480};
  // Both scroll values are out of range on purpose. The update brings 1000 down to 519 - 174 = 345
  // and raises -5 to 0.
  app.video_screen.scroll = 1000;
  app.sound_list.scroll = -5;
  app.pointer = platform::PhysicalPosition{639.9, 0.5};
  app.update_gui_metrics();
  EXPECT_EQ(app.scale, 2u);
  EXPECT_EQ(app.video_screen.scroll, 519 - 174);
  EXPECT_EQ(app.sound_list.scroll, 0);
  // At scale 2 the pointer is rounded down: 639.9 / 2 = 319.95 gives 319, the last column of a GUI
  // 320 wide, and 0.5 / 2 gives 0.
  EXPECT_EQ(app.pointer_gui, (GuiPoint{319, 0}));

  // Without a window area no GUI point exists, so the pointer counts as outside although its
  // window position is still stored.
  app.window_size = {0, 480};
  app.update_gui_metrics();
  EXPECT_EQ(app.pointer_gui, (GuiPoint{-1, -1}));
  model.video.force_unicode_font = true;
  app.window_size = {1280, 720};
  app.update_gui_metrics();
  // This window gives 3 without the forced Unicode font; with it the scale is 4.
  EXPECT_EQ(app.scale, 4u);
}

TEST_F(MenuActionsTest, SingleplayerListsTheWorldsAndPlayNeedsASelection) {
  write_world("alpha", 5);
  write_world("Beta", 5);
  write_world("old", 1);
  MenuApp app(model, loop.waker());
  // The address of the first volume cell identifies the audio handle. If it is unchanged after the
  // clicks, no second thread has replaced the first.
  const VolumeCell* cell = nullptr;
  run_script(app, {{menu_widget::kSingleplayer, [&] { return !model.world_scan; },
                    [&] {
                      ASSERT_TRUE(model.audio);
                      cell = model.audio->cells[0].get();
                    }},
                   {menu_widget::kPlaySelectedWorld, [] { return true; }}});
  std::vector<std::string> folders;
  for (const WorldEntry& w : model.worlds) folders.push_back(w.folder.filename().string());
  // The two worlds written with 5 come before the one written with 1. Between equals the names
  // decide by their bytes, where "B" is less than "a".
  EXPECT_EQ(folders, (std::vector<std::string>{"Beta", "alpha", "old"}));
  // Nothing is selected, so the button is disabled; the starter itself refuses too.
  const Result<void> started = menu::start_world_preparation(app, kPrepareSavedWorld);
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().to_string(), "Select a world first");
  EXPECT_EQ(model.screen, MenuScreen::SelectWorld);
  // Clicks go to the thread that the asset load started.
  ASSERT_TRUE(model.audio);
  EXPECT_EQ(model.audio->cells[0].get(), cell);
}

TEST_F(MenuActionsTest, PreparationAnswersReturnToTheListOrAskForRecoveryWhichRestores) {
  write_world("World", 5);
  const std::filesystem::path world = *platform::canonical_path(game / "saves" / "World");
  // The text is read before the interrupted save is built, so the last check can tell that
  // recovery brought the old content back.
  const std::string level_before = testing::read_text(world / "level.dat");
  testing::SaveTransactionBuilder(world).replaced("level.dat", level_before, "level after").finish();

  // The test changes the answer while the preparer reads it on the worker's thread, so it has to
  // be atomic.
  std::atomic<int> answer{0};
  model.world_preparer = [&](PreparationJob job) {
    const auto* saved = std::get_if<SavedWorldJob>(&job);
    EXPECT_TRUE(saved && saved->options.second_flag && !saved->options.first_flag);
    if (answer == 0) return PreparationResult(Error::of_kind(ErrorKind::WorldInUse, "locked").context("cannot open"));
    return PreparationResult(Error::of_kind(ErrorKind::InterruptedWorldSave, "interrupted"));
  };
  MenuApp app(model, loop.waker());
  run_script(app, {{menu_widget::kSingleplayer, [&] { return !model.world_scan; },
                    [&] {
                      // The selection is set in the model directly, so the overlay must be dropped
                      // by hand. Otherwise the play button could still be the disabled one laid
                      // out without a selection.
                      model.selected_world = 0;
                      app.invalidate_overlay();
                    }},
                   {menu_widget::kPlaySelectedWorld, [&] { return !app.world_preparation; },
                    [&] {
                      EXPECT_EQ(model.screen, MenuScreen::SelectWorld);
                      EXPECT_EQ(model.status_message, "World is already in use.");
                      answer = 1;
                    }},
                   {menu_widget::kPlaySelectedWorld, [&] { return !app.world_preparation; },
                    [&] {
                      EXPECT_EQ(model.screen, MenuScreen::RecoveryPrompt);
                      EXPECT_EQ(app.focused, menu_widget::kDone);
                    }},
                   {menu_widget::kRestore, [&] { return model.screen != MenuScreen::RecoveryWorking; }}});
  EXPECT_EQ(model.screen, MenuScreen::SelectWorld);
  EXPECT_FALSE(model.status_message);
  EXPECT_EQ(testing::read_text(world / "level.dat"), level_before);
}

TEST_F(MenuActionsTest, CreateNewWorldOffersTheDefaultName) {
  MenuApp app(model, loop.waker());
  run_script(app, {{menu_widget::kSingleplayer, [&] { return !model.world_scan; }},
                   {menu_widget::kCreateNewWorld, [&] { return model.screen == MenuScreen::CreateWorld; }}});
  EXPECT_EQ(model.world_creation.name.text, "New World");
  EXPECT_EQ(model.create_world_tab, 0);
  EXPECT_TRUE(model.folder_proposal);
  const std::vector<MenuWidget>& widgets = app.cached_widgets();
  const auto type = std::find_if(widgets.begin(), widgets.end(), [](const MenuWidget& w) { return w.id == 63; });
  // The synthetic installation has no world presets to cycle through.
  if (type != widgets.end()) {
    EXPECT_FALSE(type->enabled);
  }
}

TEST_F(MenuActionsTest, ResourcePacksListsTheCandidatesAndAnInvalidPackChangesNothing) {
  dir.write("game/resourcepacks/Pack.ZIP", "x");
  dir.write("game/resourcepacks/b.zip", "x");
  dir.write("game/resourcepacks/pack.zip.txt", "x");
  std::filesystem::create_directories(game / "resourcepacks/old.zip");
  dir.write("game/resourcepacks/folder/pack.tdmeta", R"({"pack": {}})");
  MenuApp app(model, loop.waker());
  run_script(app, {{menu_widget::kOptions, [&] { return model.screen == MenuScreen::Options; }},
                   {menu_widget::kResourcePacks, [&] { return !model.pack_scan; }}});
  std::vector<std::string> names;
  for (const auto& p : model.available_packs) names.push_back(p.filename().string());
  // The extension is matched whatever its case, "pack.zip.txt" is left out, and a folder counts
  // with its metadata file or a ".zip" name. "Pack.ZIP" comes first because capitals have lower
  // byte values.
  EXPECT_EQ(names, (std::vector<std::string>{"Pack.ZIP", "b.zip", "folder", "old.zip"}));

  const auto valid = dir.write("packs/a/pack.tdmeta", R"({"pack": {}})").parent_path();
  const auto invalid = dir.write("packs/b/pack.tdmeta", R"({"pack": 1})").parent_path();
  const auto third = dir.write("packs/c/pack.tdmeta", R"({"pack": {}})").parent_path();
  model.selected_packs = {valid, invalid};
  const std::size_t saves = saved_folders.size();
  // The two trailing slashes make the text differ but not the path, so the pack is recognised as
  // selected and no load starts.
  menu::select_resource_pack(model, valid.string() + "//");
  EXPECT_EQ(model.status_message, "This resource pack is already selected.");
  EXPECT_FALSE(model.asset_load);

  // The new pack is valid, but the load covers the whole list and fails on the second entry, whose
  // "pack" is a number and not an object. The selection must stay at two packs, and the count of
  // saves must not rise.
  menu::select_resource_pack(model, third);
  ASSERT_TRUE(run_until(loop, app, [&] { return !model.asset_load; }));
  EXPECT_EQ(model.status_message, "Resource pack metadata has no pack section");
  EXPECT_EQ(model.selected_packs, (std::vector<std::filesystem::path>{valid, invalid}));
  EXPECT_EQ(saved_folders.size(), saves);
}

}  // namespace
}  // namespace loam
