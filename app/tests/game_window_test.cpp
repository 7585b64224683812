// The demo game window on the fake event loop with a stepped clock and recording seams.

#include "app/demo/game_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/driver/app_driver.h"
#include "app/driver/world_tasks.h"
#include "app/play/tests/play_fakes.h"
#include "app/shell/settings_store.h"
#include "hud/game_gui.h"
#include "models/demo_atlas.h"
#include "testing/fake_window.h"
#include "testing/play_installation.h"
#include "testing/png.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

using namespace std::chrono_literals;
using platform::KeyCode;

// One run of the game window with its seams recorded; `each_step` runs at every idle turn of the loop
// after the clock moved 50 ms, with the number of the turn.
struct Demo {
  // `appdata` below is built from `dir`, so `dir` has to be declared first. Members go in reverse
  // order, which undoes the override before the folder is removed.
  testing::TempDir dir;
  testing::ScopedEnv appdata{"APPDATA", (dir / "appdata").string()};
  testing::SteppedClock clock;
  testing::FakeEventLoop loop;
  // The three logs are shared with the fakes that the services create, so a test can still read
  // them after the run has destroyed its renderer and interface.
  std::shared_ptr<testing::RendererLog> renderers = std::make_shared<testing::RendererLog>();
  std::shared_ptr<testing::RecordingPlayAudio> audio = std::make_shared<testing::RecordingPlayAudio>();
  std::shared_ptr<testing::GuiLog> gui = std::make_shared<testing::GuiLog>();
  bool gui_made = false;
  int steps = 0;
  // May stay empty, in which case the run has nothing that ends it from here. Tests end theirs by
  // pushing a close request or by calling `exit()` on the loop.
  std::function<void(Demo&, int)> each_step;
  // The loop the run goes on: the demo's own, or the driver's.
  testing::FakeEventLoop* active = &loop;
  // Steps must reach the loop through this and not through `loop`, or their events go to a loop
  // that is not running when the driver has made its own.
  testing::FakeEventLoop& events() { return *active; }

  Demo() {
    // The hook captures `this`, so a Demo has to stay where it was built. It wakes the loop it is
    // handed instead of `loop`, which lets the driver test copy the same hook onto another loop.
    loop.on_idle = [this](testing::FakeEventLoop& idle) {
      clock.advance(50ms);
      // Counted before the call, so the first turn is step 1, with the clock at 50 ms. Step n
      // therefore sees the clock at n * 50 ms.
      ++steps;
      if (each_step) each_step(*this, steps);
      // Pushed after the step ran, so whatever the step pushed is already queued when the wake-up
      // is added. Without it the loop would have no cause for the next frame.
      idle.push_wake();
    };
  }

  // Each call builds a fresh set of services around the same logs and clock, so the direct runs
  // and the driver's run are recorded alike.
  PlayServices services() {
    PlayServices services;
    services.create_renderer = testing::recording_renderers(renderers);
    services.create_gui = [this](Shared<GuiAssets> assets) -> std::unique_ptr<PlayGui> {
      // Tells a window that made no interface from one whose interface did nothing: `gui` exists
      // in both cases.
      gui_made = true;
      return std::make_unique<testing::ScriptedPlayGui>(testing::fixture_game_gui(std::move(assets)), gui);
    };
    services.audio = audio;
    services.clock = clock.clock();
    return services;
  }

  DemoLaunch launch(bool with_gui) {
    DemoLaunch launch;
    // 8 by 14 tiles of 16 pixels, 128 by 224, the same size the prepared demo atlas has in the
    // driver test below.
    launch.atlas = RgbaImage::blank(128, 224);
    if (with_gui) launch.gui_assets = testing::fixture_gui_assets(dir);
    return launch;
  }

  // Runs on the demo's own loop and blocks until the window is done. The driver test does not come
  // through here; it passes `services()` to `play_launch` instead.
  ViewerOutcome run(DemoLaunch launch, bool hud_hidden = false, std::optional<AudioHandle> sound = std::nullopt) {
    return run_game_window(loop, std::move(launch), std::move(sound), hud_hidden, std::nullopt, services());
  }

  // The tick of the last view handed to a renderer, not that of the session: while nothing is
  // drawn it stands still although ticks may run. It is 0 before the first drawing, and
  // `drawn_position` is then all zeros.
  std::uint64_t drawn_tick() const { return renderers->last_view ? (*renderers->last_view)->tick_counter : 0; }
  std::array<double, 3> drawn_position() const {
    return renderers->last_view ? (*renderers->last_view)->player_view.current_position : std::array<double, 3>{};
  }
};

// The two filled transformer slots show that tables are passed on by index, and the third that a
// slot the launch left empty stays empty. 0.25 has an exact float form, so the narrowed setting
// can be compared with plain equality.
TEST(GameWindow, TheDemoSessionGetsTheLaunchsSettingsAndEveryTableGiven) {
  DemoLaunch launch;
  launch.video.fov_effect_scale = 0.25;
  launch.video.sprint_window = 3;
  launch.tool_transformers[0] = Shared<BlockTransformer>::make();
  launch.tool_transformers[1] = Shared<BlockTransformer>::make();
  const Session session = game_window::demo_session(launch);
  EXPECT_EQ(session.fov_effect_scale, 0.25f);
  EXPECT_EQ(session.player.sprint_window, 3);
  EXPECT_TRUE(session.block_transformers[0]);
  EXPECT_TRUE(session.block_transformers[1]);
  EXPECT_FALSE(session.block_transformers[2]);
  EXPECT_FALSE(session.recipes);
  EXPECT_FALSE(session.block_loot);
}

// The missing interface assets must not stop the window: no interface is made, the renderer gets
// none, and W is still turned into movement.
TEST(GameWindow, WithoutGuiAssetsTheGameRunsAndKeysStillSteer) {
  Demo demo;
  demo.each_step = [](Demo& d, int step) {
    if (step == 2) d.events().push(testing::key_press(KeyCode::KeyW));
    if (step == 30) d.events().exit();
  };
  const ViewerOutcome outcome = demo.run(demo.launch(false), true);

  ASSERT_EQ(outcome.code, ViewerOutcome::Code::BackToMenu);
  EXPECT_FALSE(outcome.gui_assets);
  // The run was started with the HUD hidden, yet without an interface the outcome carries false.
  // With one, the quit-to-title run further down gets its true back.
  EXPECT_FALSE(outcome.hud_hidden);
  EXPECT_FALSE(demo.gui_made);
  ASSERT_EQ(demo.renderers->created.size(), 1u);
  EXPECT_FALSE(demo.renderers->created[0].gui_assets);
  EXPECT_GT(demo.drawn_tick(), 20u);
  const std::array<double, 3> moved = demo.drawn_position();
  // The start has x and z of size 0.5 and 5.5, so x² + z² is 0.25 + 30.25 = 30.5, whatever their
  // signs. The zeros of a run that drew nothing would differ as well; the tick check above is what
  // excludes that.
  EXPECT_NE(moved[0] * moved[0] + moved[2] * moved[2], 0.5 * 0.5 + 5.5 * 5.5) << "the player did not walk";
}

TEST(GameWindow, TheWindowOpensWithItsAttributesAndTwentyStepsRunTwentyTicks) {
  Demo demo;
  demo.each_step = [](Demo& d, int step) {
    // Step n reads what the wake-up of step n - 1 drew, and that drawing shows tick n - 2. Closing
    // at step 22 therefore leaves tick 20 as the last one drawn.
    if (step == 22) d.events().push(platform::event::CloseRequested{});
  };
  DemoLaunch launch = demo.launch(true);
  // Out of range on purpose: the renderer must be told 110, as the first recorded call below
  // checks.
  launch.video.fov = 200;
  launch.video.view_bobbing = false;
  launch.video.vsync = false;
  const ViewerOutcome outcome = demo.run(std::move(launch));

  EXPECT_EQ(outcome.code, ViewerOutcome::Code::EndProgram);
  const platform::WindowAttributes& attributes = demo.loop.window().attributes;
  EXPECT_EQ(attributes.title, "Voxelmoor 26.3");
  EXPECT_EQ(attributes.inner_size.width, 1280);
  EXPECT_EQ(attributes.inner_size.height, 720);
  EXPECT_EQ(attributes.min_inner_size->width, 320);
  EXPECT_EQ(attributes.fullscreen, platform::FullscreenMode::None);
  EXPECT_TRUE(attributes.gpu);
  ASSERT_EQ(demo.renderers->created.size(), 1u);
  const PlayRendererInputs& inputs = demo.renderers->created[0];
  EXPECT_EQ(inputs.atlas.width, 128u);
  EXPECT_EQ(inputs.atlas.height, 224u);
  EXPECT_TRUE(inputs.gui_assets);
  EXPECT_FALSE(inputs.vsync);
  // Guards the two index reads below. The order matters too: the field of view is set before the
  // bobbing.
  ASSERT_GE(demo.renderers->calls.size(), 2u);
  EXPECT_EQ(demo.renderers->calls[0], "fov 110");
  EXPECT_EQ(demo.renderers->calls[1], "bobbing off");
  // Each wake-up draws what the frame steps before it ran: the last drawing follows twenty of 50 ms.
  EXPECT_EQ(demo.drawn_tick(), 20u);
  ASSERT_TRUE(demo.gui_made);
  EXPECT_GE(demo.gui->particle_steps, 20u);
  // Two questions in one: the outer value says that the interface was told about recipes at all,
  // the inner one that the demo has none.
  ASSERT_TRUE(demo.gui->recipes_given);
  EXPECT_FALSE(*demo.gui->recipes_given);
}

TEST(GameWindow, TheGameMenuStopsTheTicksButNotTheQueues) {
  Demo demo;
  std::uint64_t tick_at_menu = 0;
  std::uint32_t steps_at_menu = 0;
  // The step writes to locals of the test by reference, which is fine as `run` returns before they
  // go out of scope.
  demo.each_step = [&](Demo& d, int step) {
    if (step == 5) d.events().push(testing::key_press(KeyCode::Escape));
    // Read one turn after Escape was pushed, since the key is handled only once the loop goes on.
    // By the n - 2 count, step 6 sees tick 4.
    if (step == 6) {
      tick_at_menu = d.drawn_tick();
      steps_at_menu = d.gui->particle_steps;
    }
    if (step == 16) d.events().push(testing::key_press(KeyCode::Escape));
    if (step == 20) d.events().exit();
  };
  demo.run(demo.launch(true));
  // The wake-ups of steps 6 to 15 come with the menu open and should give ten particle steps.
  // Those of steps 16 to 19 add four at most at one per wake-up, too few to pass if the menu held
  // the particles back.
  EXPECT_GE(demo.gui->particle_steps, steps_at_menu + 10);
  // Closed again, the game goes on from where it stopped, without the paused time: two steps, two ticks.
  EXPECT_EQ(tick_at_menu, 4u);
  EXPECT_EQ(demo.drawn_tick(), tick_at_menu + 2);
}

TEST(GameWindow, LosingFocusForMoreThanHalfASecondOpensTheGameMenu) {
  // The same timing runs with the setting on and off, so the off case shows that the menu opens
  // because of the setting and not for some other reason.
  for (const bool pause : {true, false}) {
    Demo demo;
    std::vector<bool> open_at;
    demo.each_step = [&](Demo& d, int step) {
      if (step == 2) d.events().push(platform::event::Focused{false});
      // The loss came with the clock at step 2; the step of batch 12 is 500 ms later, that of 13 501 and more.
      if (step >= 12) open_at.push_back(d.gui->live->menu_open);
      if (step == 14) d.events().exit();
    };
    DemoLaunch launch = demo.launch(true);
    launch.video.pause_on_lost_focus = pause;
    demo.run(std::move(launch));
    EXPECT_EQ(open_at, (std::vector<bool>{false, false, pause})) << pause;
  }
}

TEST(GameWindow, AWindowThatCannotOpenEndsTheRunWithItsError) {
  Demo demo;
  // Makes the fake loop fail the window's creation. No renderer may be created after that, since
  // there is no window to draw to.
  demo.loop.refuse_windows = "no display";
  const ViewerOutcome outcome = demo.run(demo.launch(false));
  ASSERT_EQ(outcome.code, ViewerOutcome::Code::MenuWithError);
  // Searches for the reason because the message may carry more text around it. The drawing failure
  // in the next test is compared whole.
  EXPECT_NE(outcome.error->to_string().find("no display"), std::string::npos) << outcome.error->to_string();
  EXPECT_TRUE(demo.renderers->created.empty());
}

TEST(GameWindow, ADrawingFailureEndsTheRunWithItsError) {
  Demo demo;
  demo.renderers->fail_draw = "device lost";
  const ViewerOutcome outcome = demo.run(demo.launch(false));
  ASSERT_EQ(outcome.code, ViewerOutcome::Code::MenuWithError);
  EXPECT_EQ(outcome.error->to_string(), "device lost");
}

TEST(GameWindow, AnInvisibleWindowSimulatesAndWakesEveryFiftyMilliseconds) {
  Demo demo;
  int redraws_hidden = -1;
  std::uint64_t tick_hidden = 0;
  demo.each_step = [&](Demo& d, int step) {
    // A size of 0 by 0 is how the window becomes invisible here. The values to compare with are
    // taken at step 4, when this event has been handled.
    if (step == 2) d.events().push(platform::event::Resized{{0, 0}});
    if (step == 4) {
      redraws_hidden = d.events().window().redraw_requests;
      tick_hidden = d.drawn_tick();
    }
    if (step == 14) {
      // Ten wake-ups have passed since step 4 without a redraw request.
      EXPECT_EQ(d.events().window().redraw_requests, redraws_hidden);
      EXPECT_EQ(d.events().control_flow().kind, platform::ControlFlow::Kind::WaitUntil);
      // The last step asked to wake 50 ms after it, which is now.
      EXPECT_EQ(d.events().control_flow().until, *d.clock.now);
      d.events().push(platform::event::Resized{{1280, 720}});
    }
    if (step == 16) d.events().exit();
  };
  demo.run(demo.launch(false));
  // Nothing was drawn while hidden, so the drawn tick stood still. Once the window has its size
  // back, it must jump by the ten hidden ticks, which proves that the simulation went on.
  EXPECT_GE(demo.drawn_tick(), tick_hidden + 10);
}

TEST(GameWindow, UnlimitedFramesPollAndRedrawEveryWakeUp) {
  Demo demo;
  int redraws = 0;
  demo.each_step = [&](Demo& d, int step) {
    if (step == 3) redraws = d.events().window().redraw_requests;
    if (step == 8) {
      // From step 3 to step 8 there are five wake-ups, and each has to ask for one redraw.
      EXPECT_EQ(d.events().window().redraw_requests, redraws + 5);
      EXPECT_EQ(d.events().control_flow().kind, platform::ControlFlow::Kind::Poll);
      d.events().exit();
    }
  };
  DemoLaunch launch = demo.launch(false);
  // The value that stands for no limit: the loop then polls instead of waiting for a set time.
  launch.video.max_fps = 260;
  demo.run(std::move(launch));
}

TEST(GameWindow, ClosingSavesTheDirtyGroupsAndLeavingKeepsTheInterfacesSettings) {
  Demo demo;
  demo.each_step = [](Demo& d, int step) {
    if (step == 2) {
      d.gui->live->video.fov = 90;
      // Marks the changed group as unsaved; closing the window writes it out.
      d.gui->live->video_dirty = true;
      d.events().push(platform::event::CloseRequested{});
    }
  };
  EXPECT_EQ(demo.run(demo.launch(true)).code, ViewerOutcome::Code::EndProgram);
  // Read while `demo` is still alive, because its APPDATA override and the folder behind it end
  // with it.
  EXPECT_EQ(load_settings().video.fov, 90);

  Demo left;
  left.each_step = [](Demo& d, int step) {
    if (step == 2) d.events().push(testing::key_press(KeyCode::Escape));
    // One turn after Escape, so that the menu is open when its quit control gets the focus and
    // Enter presses it.
    if (step == 3) {
      d.gui->live->focused_control = option_pages::kQuitToTitle;
      d.events().push(testing::key_press(KeyCode::Enter));
    }
  };
  const ViewerOutcome outcome = left.run(left.launch(true), true);
  ASSERT_EQ(outcome.code, ViewerOutcome::Code::BackToMenu);
  EXPECT_TRUE(outcome.hud_hidden);
  ASSERT_TRUE(outcome.gui_assets);
  // Compares addresses: the outcome hands back the very assets the renderer was given, not a copy.
  // The two stars go through the optional and then the shared handle.
  EXPECT_EQ(&**outcome.gui_assets, &**left.renderers->created.at(0).gui_assets);
}

TEST(GameWindow, TheListenerAndTheSoundsGoOutOnlyWithAnAudioHandle) {
  Demo demo;
  demo.each_step = [](Demo& d, int step) {
    if (step == 4) d.events().exit();
  };
  // `receiver` is not read, but it lives to the end of the test, so the channel keeps its
  // receiving end throughout the run.
  auto [requests, receiver] = unbounded_channel<AudioRequest>();
  demo.run(demo.launch(true), false, AudioHandle{.requests = std::move(requests)});
  EXPECT_EQ(demo.audio->attached, 1u);
  // The standing player does not move: the listener is published once.
  ASSERT_EQ(demo.audio->listeners.size(), 1u);
  EXPECT_EQ(demo.audio->listeners[0].x, 0.5);
  // 4.62, with a tolerance because 1.62 has no exact binary form.
  EXPECT_NEAR(demo.audio->listeners[0].y, 3.0 + 1.62, 1e-6);

  // The services carry the recording audio here too, so the empty log comes from the handle that
  // was not given.
  Demo silent;
  silent.each_step = [](Demo& d, int step) {
    if (step == 4) d.events().exit();
  };
  silent.run(silent.launch(true));
  EXPECT_EQ(silent.audio->attached, 0u);
  EXPECT_TRUE(silent.audio->listeners.empty());
}

// ---- the driver's demo play run

// A menu that asks once for the demo on a synthetic installation and hands its launch over, then quits.
class DemoMenu final : public MenuModelHandle {
 public:
  explicit DemoMenu(std::filesystem::path game) : game_(std::move(game)) {}

  void start_asset_load(std::filesystem::path, std::vector<std::filesystem::path>) override {}
  // The first run gets the game folder. Later ones get none and leave the loop at once with an
  // empty slot, which is how the driver comes to its end after the play run.
  std::unique_ptr<MenuRun> new_run(const MenuRunStart&) override {
    return std::make_unique<Run>(runs_++ == 0 ? std::optional<std::filesystem::path>(game_) : std::nullopt);
  }
  const VideoSettings& video() const override { return video_; }
  void set_video(const VideoSettings& video) override { video_ = video; }
  bool hud_hidden() const override { return false; }
  void set_hud_hidden(bool) override {}
  void set_volumes(const std::array<double, kSoundCategoryCount>&) override {}
  void set_language(std::optional<std::string>) override {}
  void set_ui_sound_volume(float) override {}
  void set_screen(std::uint8_t) override {}
  void set_status_line(std::optional<std::string> text) override { status = std::move(text); }

  std::optional<std::string> status;

 private:
  // The run is its own event handler, so `handler()` returns a reference that is valid as long as
  // the run is.
  class Run final : public MenuRun, public platform::ApplicationHandler {
   public:
    explicit Run(std::optional<std::filesystem::path> game) : game_(std::move(game)) {}
    platform::ApplicationHandler& handler() override { return *this; }
    // Takes the error out, so a second call reports nothing.
    std::optional<Error> take_fatal_error() override { return std::exchange(error_, std::nullopt); }
    LaunchSlot take_launch_slot() override { return std::move(slot_); }
    void close() override {}

    // Does all its work before the loop has handled any other event, and opens no window. The
    // driver then finds either a filled launch slot or an error.
    void resumed(platform::ActiveEventLoop& loop) override {
      if (game_) {
        Receiver<PreparationResult> answer =
            world_tasks::start_demo_preparation(*game_, {}, VideoSettings{}, std::nullopt);
        // Blocks until the preparation answers. An empty result means that it ended without one,
        // and becomes an error below.
        std::optional<PreparationResult> result = answer.recv();
        if (result && std::holds_alternative<DemoLaunch>(*result)) {
          slot_.presence = LaunchSlot::kPresent;
          slot_.kind = LaunchKind::Demo;
          // Made in place: GCC 12 at -O2 takes a moved temporary's unused alternative for uninitialized.
          auto request = std::make_unique<LaunchRequest>();
          // The slot's own `kind` and the alternative held by the request must name the same sort
          // of launch.
          request->kind.emplace<DemoLaunch>(std::get<DemoLaunch>(std::move(*result)));
          slot_.request = std::move(request);
        } else {
          error_ = result ? std::get<Error>(*result) : Error::msg("the preparation did not answer");
        }
      }
      loop.exit();
    }
    void window_event(platform::ActiveEventLoop&, platform::WindowId, const platform::WindowEvent&) override {}

   private:
    std::optional<std::filesystem::path> game_;
    LaunchSlot slot_;
    std::optional<Error> error_;
  };

  std::filesystem::path game_;
  VideoSettings video_;
  int runs_ = 0;
};

TEST(GameWindow, TheDriverPlaysTheDemoItsMenuPreparedUntilTheWindowCloses) {
  Demo demo;
  testing::GameFolderBuilder game = testing::play_installation();
  for (const std::string& name : resources::demo_texture_names()) {
    game.client_entry("assets/voxelmoor/textures/block/" + name, testing::solid_png(16, 16, {9, 99, 199, 255}),
                      testing::ZipMethod::Stored);
  }
  const std::filesystem::path folder = game.write(demo.dir / "game");

  // Keeps the window's state alive past the run, as the driver owns the loop and the checks come
  // after it.
  std::shared_ptr<testing::FakeWindowState> window;
  std::array<double, 3> before_walking{};
  demo.each_step = [&](Demo& d, int step) {
    // The menu run opens no window, so the first one seen is the game's.
    if (!window && !d.events().windows().empty()) window = d.events().windows().front();
    if (step == 12) {
      before_walking = d.drawn_position();
      d.events().push(testing::key_press(KeyCode::KeyW));
    }
    if (step == 22) d.events().push(platform::event::CloseRequested{});
  };
  DriverParts parts;
  parts.create_event_loop = [&]() -> Result<std::unique_ptr<platform::EventLoop>> {
    auto loop = std::make_unique<testing::FakeEventLoop>();
    // The driver owns this loop, so the pointer is for use during the run, when the steps push
    // their events.
    demo.active = loop.get();
    loop->on_idle = demo.loop.on_idle;
    return std::unique_ptr<platform::EventLoop>(std::move(loop));
  };
  DemoMenu* menu = nullptr;
  parts.create_menu = [&](MenuModelStart) -> std::unique_ptr<MenuModelHandle> {
    auto made = std::make_unique<DemoMenu>(folder);
    menu = made.get();
    return made;
  };
  parts.run_play = [&](platform::EventLoop& loop, LaunchSlot& launch, MenuModelHandle& handle) {
    return play_launch(loop, launch, handle, demo.services());
  };

  const Result<void> ran = run_application(LaunchOptions{}, parts);
  ASSERT_TRUE(ran) << ran.error().to_string();
  ASSERT_TRUE(window);
  EXPECT_EQ(window->attributes.title, "Voxelmoor 26.3");
  EXPECT_TRUE(window->attributes.gpu);
  ASSERT_EQ(demo.renderers->created.size(), 1u);
  const RgbaImage& atlas = demo.renderers->created[0].atlas;
  EXPECT_EQ(atlas.width, 16u * 8);
  EXPECT_EQ(atlas.height, 16u * 14);
  EXPECT_EQ(demo.drawn_tick(), 20u);
  const std::array<double, 3> walked = demo.drawn_position();
  // With the height unchanged below, the difference must lie in x or z: the player walked and did
  // not fall or jump.
  EXPECT_NE(walked, before_walking) << "W did not move the player";
  EXPECT_EQ(walked[1], before_walking[1]);
}

}  // namespace
}  // namespace loam
