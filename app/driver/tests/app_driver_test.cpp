/*
 * Runs `run_application` in process against a scripted menu and a fake event loop, and checks the
 * driver's small computations by value. `DriverTest::run` supplies the parts the driver would
 * otherwise create: a `BorrowedLoop` over the fixture's fake, a `ScriptedMenu`, and a play runner
 * or clock when the test has set one. For each menu run `ScriptedMenu::new_run` takes the next
 * `RunScript`, and the `ScriptedRun` built from it plays it out. What the driver asks of the menu
 * and its runs collects in the fixture's `MenuLog`, which outlives both and is read after `run`
 * returns.
 */
#include "app/driver/app_driver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <deque>
#include <functional>
#include <memory>

#include "platform/thread.h"
#include "testing/fake_window.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

using Paths = std::vector<std::filesystem::path>;

// ---- the game-folder choice

class GameFolderChoiceTest : public ::testing::Test {
 protected:
  // Declared first because the two members below are built from its path. Destruction runs
  // backwards, so the variable goes before the directory it names.
  testing::TempDir appdata;
  testing::ScopedEnv env{"APPDATA", appdata.path().string()};
  std::filesystem::path default_folder = appdata / ".voxelmoor";
};

// Folder and packs are resolved separately, except that a folder from the command line also shuts
// out the saved packs. Packs from the command line replace the saved list rather than extend it:
// "a.zip" against a saved "saved.zip" gives just "a.zip", while the saved folder stays in force.
TEST_F(GameFolderChoiceTest, OptionsThenSettingsThenTheDefault) {
  Settings with_folder;
  with_folder.voxelmoor_dir = "/saved/folder";
  with_folder.resource_packs = {"saved.zip"};
  Settings without_folder;
  without_folder.resource_packs = {"saved.zip"};

  struct Case {
    LaunchOptions options;
    // Points at one of the two locals above, so those must outlive the table.
    const Settings* settings;
    std::filesystem::path folder;
    Paths packs;
    bool packs_from_command_line;
  };
  const Case cases[] = {
      {{}, &with_folder, "/saved/folder", {"saved.zip"}, false},
      {{}, &without_folder, default_folder, {"saved.zip"}, false},
      // The command line's folder never takes the settings' packs.
      {{"/cli", std::nullopt}, &with_folder, "/cli", {}, false},
      {{"/cli", Paths{"cli.zip"}}, &with_folder, "/cli", {"cli.zip"}, true},
      {{std::nullopt, Paths{"a.zip", "b.zip"}}, &with_folder, "/saved/folder", {"a.zip", "b.zip"}, true},
      {{std::nullopt, Paths{"a.zip"}}, &without_folder, default_folder, {"a.zip"}, true},
  };
  for (const Case& c : cases) {
    const GameFolderChoice choice = menu::resolve_game_folder(c.options, *c.settings);
    EXPECT_EQ(choice.game_folder, c.folder);
    EXPECT_EQ(choice.resource_packs, c.packs);
    EXPECT_EQ(choice.packs_from_command_line, c.packs_from_command_line) << c.folder;
  }
}

TEST_F(GameFolderChoiceTest, WithoutAppdataTheFolderStaysEmpty) {
  // Overrides the fixture's value for this test's scope. With neither an option nor a setting
  // there is then nothing to build the default from, and the result is an empty path rather than
  // an error.
  testing::ScopedEnv unset{"APPDATA", std::nullopt};
  const GameFolderChoice choice = menu::resolve_game_folder({}, Settings{});
  EXPECT_TRUE(choice.game_folder.empty());
  EXPECT_TRUE(choice.resource_packs.empty());
}

// ---- small computations of the driver

TEST(SliderPositions, EndsAreExactAndValuesBetweenSitMidStep) {
  const SliderPositions defaults = slider_positions(VideoSettings{});
  // 11.5/26, the middle of the twelfth of 26 steps. The next value is 10.5/31 and the one after it
  // exactly 2.5/8, which a double holds without rounding, so it can be compared with EXPECT_EQ.
  EXPECT_NEAR(defaults.max_fps, 0.4423076923, 1e-10);
  EXPECT_NEAR(defaults.render_distance, 0.3387096774, 1e-10);
  EXPECT_EQ(defaults.biome_blend, 0.3125);
  EXPECT_EQ(defaults.weather_radius, 1.0);
  EXPECT_EQ(defaults.menu_blur, 0.5);
  EXPECT_EQ(defaults.fov, 0.5);

  // Changes one or more fields of otherwise default settings, so the other positions stay at their
  // default values.
  const auto with = [](auto&& change) {
    VideoSettings video;
    change(video);
    return slider_positions(video);
  };
  // 55 falls into step 5 of 26, whose middle is 4.5/26, about 0.173. At 260 the same formula would
  // give 25.5/26, but the top end is pinned to exactly 1.0. Values outside the range, such as 9
  // and 5000, land on the nearer end.
  EXPECT_EQ(with([](VideoSettings& v) { v.max_fps = 55; }).max_fps, (5 - 0.5) / 26);
  EXPECT_EQ(with([](VideoSettings& v) { v.max_fps = 260; }).max_fps, 1.0);
  EXPECT_EQ(with([](VideoSettings& v) { v.max_fps = 9; }).max_fps, 0.0);
  EXPECT_EQ(with([](VideoSettings& v) { v.max_fps = 5000; }).max_fps, 1.0);
  const SliderPositions low = with([](VideoSettings& v) {
    v.render_distance = 0;
    v.biome_blend = 0;
    v.weather_radius = 3;
    v.menu_blur = 0;
    v.fov = 30;
  });
  // Fields not named here take their defaults, so this expects the five changed sliders at their
  // lower end and the untouched frame limit where it was.
  EXPECT_EQ(low, (SliderPositions{.max_fps = defaults.max_fps}));
  const SliderPositions high = with([](VideoSettings& v) {
    v.render_distance = 200;
    v.biome_blend = 9;
    v.weather_radius = 50;
    v.menu_blur = 10;
    v.fov = 111;
  });
  EXPECT_EQ(high, (SliderPositions{defaults.max_fps, 1, 1, 1, 1, 1}));
}

// The product is taken from entries 0 and 10: 0.5 * 0.5 = 0.25. A master of 0 silences the
// interface whatever the other entry holds.
TEST(UiSoundVolume, MasterTimesUi) {
  SoundSettings sound;
  sound.volumes[0] = 0.5;
  sound.volumes[10] = 0.5;
  EXPECT_EQ(ui_sound_volume(sound), 0.25f);
  sound.volumes[0] = 0;
  EXPECT_EQ(ui_sound_volume(sound), 0.0f);
}

// ---- the menu loop, with a scripted menu on the fake event loop

// What one menu run does once the loop has resumed it.
struct RunScript {
  std::shared_ptr<LaunchSlot> launch;  // shared: a slot carries its request, which cannot be copied
  std::optional<Error> fatal;
  bool exit = true;  // false: leave the loop waiting, which the fake loop reports as a failure
};

// The default script: no launch, no error, and the loop is left at the first redraw.
RunScript quitting() { return {}; }
RunScript launching(std::uint8_t return_screen) {
  RunScript script;
  // The slot is marked present and names a screen to return to but holds no request. That is
  // enough for tests with their own play runner, and it is the error case for the driver's default
  // one.
  script.launch = std::make_shared<LaunchSlot>(LaunchSlot{LaunchSlot::kPresent, return_screen, LaunchKind::SavedWorld});
  return script;
}
RunScript failing(std::string message) {
  RunScript script;
  // `exit` stays true, so the loop itself ends normally and the error reaches the driver through
  // `take_fatal_error` alone.
  script.fatal = Error::msg(std::move(message));
  return script;
}
RunScript hanging() {
  RunScript script;
  script.exit = false;
  return script;
}

ViewerOutcome outcome_of(ViewerOutcome::Code code) {
  ViewerOutcome outcome;
  outcome.code = code;
  return outcome;
}

// One log spans all runs of a test and is not cleared by `DriverTest::run`. Tests that call `run`
// repeatedly either assign `log = {}` or count on the running totals.
struct MenuLog {
  std::optional<MenuModelStart> start;
  std::vector<std::pair<std::filesystem::path, Paths>> asset_loads;
  std::vector<MenuRunStart> runs;
  std::vector<platform::ControlFlow::Kind> flows_at_resume;
  int closed = 0;
  std::vector<std::uint8_t> screens;
  std::vector<std::optional<std::string>> status_lines;
  std::optional<float> ui_volume;
  std::optional<std::array<double, kSoundCategoryCount>> volumes;
  // The outer optional tells whether `set_language` was called, the inner one is the value it was
  // given. A call that clears the language can thus be told from no call.
  std::optional<std::optional<std::string>> language;
  bool hud_hidden = false;
  VideoSettings video;
  std::optional<Shared<GuiAssets>> gui_assets;
  // The end of the program, in order: "audio stopped", "menu gone", "loop ends".
  std::vector<std::string> teardown;
};

class ScriptedRun final : public MenuRun, platform::ApplicationHandler {
 public:
  ScriptedRun(MenuLog& log, RunScript script) : log_(log), script_(std::move(script)) {}
  // The handler base is inherited privately, so the conversion works inside the class and the
  // driver has to come through this method.
  platform::ApplicationHandler& handler() override { return *this; }
  // Exchanging leaves the script without the error, so a second call reports nothing.
  std::optional<Error> take_fatal_error() override { return std::exchange(script_.fatal, std::nullopt); }
  LaunchSlot take_launch_slot() override {
    // Takes the slot out of the script, so a launch is handed over once. Without one the driver
    // gets a default `LaunchSlot`, which it treats as leaving the menu.
    const std::shared_ptr<LaunchSlot> launch = std::exchange(script_.launch, nullptr);
    return launch ? std::move(*launch) : LaunchSlot{};
  }
  void close() override { ++log_.closed; }

  void resumed(platform::ActiveEventLoop& loop) override {
    // Recorded on entry, so it shows the control flow the driver had chosen before the run did
    // anything.
    log_.flows_at_resume.push_back(loop.control_flow().kind);
    platform::WindowAttributes attributes;
    attributes.title = "Voxelmoor 26.3";
    window_ = *loop.create_window(attributes);
  }
  void window_event(platform::ActiveEventLoop& loop, platform::WindowId, const platform::WindowEvent& event) override {
    // The window made in `resumed` leads to the redraw that ends the run. A hanging script ignores
    // it and leaves the fake loop with nothing to wait for.
    if (std::holds_alternative<platform::event::RedrawRequested>(event) && script_.exit) loop.exit();
  }

 private:
  MenuLog& log_;
  RunScript script_;
  std::optional<platform::WindowHandle> window_;
};

class ScriptedMenu final : public MenuModelHandle {
 public:
  ScriptedMenu(MenuLog& log, std::deque<RunScript>& scripts, MenuModelStart start) : log_(log), scripts_(scripts) {
    // Copied before `start` is moved from on the next line. The log's copy then serves as the
    // menu's live video settings, which `video()` returns and `set_video` overwrites.
    log_.video = start.video;
    log_.start = std::move(start);
  }
  ~ScriptedMenu() override { log_.teardown.push_back("menu gone"); }
  void stop_audio() override { log_.teardown.push_back("audio stopped"); }
  void start_asset_load(std::filesystem::path folder, Paths packs) override {
    log_.asset_loads.emplace_back(std::move(folder), std::move(packs));
  }
  std::unique_ptr<MenuRun> new_run(const MenuRunStart& start) override {
    log_.runs.push_back(start);
    // An empty queue means a run that quits at once, so a test without scripts gets exactly one
    // menu run. The emptiness checks are needed because `front` and `pop_front` on an empty deque
    // are undefined.
    RunScript script = scripts_.empty() ? RunScript{} : std::move(scripts_.front());
    if (!scripts_.empty()) scripts_.pop_front();
    return std::make_unique<ScriptedRun>(log_, std::move(script));
  }
  const VideoSettings& video() const override { return log_.video; }
  void set_video(const VideoSettings& video) override { log_.video = video; }
  bool hud_hidden() const override { return log_.hud_hidden; }
  void set_hud_hidden(bool hidden) override { log_.hud_hidden = hidden; }
  void set_volumes(const std::array<double, kSoundCategoryCount>& volumes) override { log_.volumes = volumes; }
  void set_language(std::optional<std::string> code) override { log_.language = std::move(code); }
  void set_ui_sound_volume(float volume) override { log_.ui_volume = volume; }
  void set_screen(std::uint8_t screen) override { log_.screens.push_back(screen); }
  void set_status_line(std::optional<std::string> text) override { log_.status_lines.push_back(std::move(text)); }
  void set_gui_assets(Shared<GuiAssets> assets) override { log_.gui_assets = std::move(assets); }

 private:
  MenuLog& log_;
  std::deque<RunScript>& scripts_;
};

// Lends the test's fake loop to the driver, which owns the loop it creates.
class BorrowedLoop final : public platform::EventLoop {
 public:
  // The driver destroys this wrapper with its `unique_ptr`, while the fake stays with the fixture
  // and can serve another `run`.
  explicit BorrowedLoop(testing::FakeEventLoop& loop) : loop_(loop) {}
  Result<void> run_app_on_demand(platform::ApplicationHandler& app) override { return loop_.run_app_on_demand(app); }
  platform::Waker waker() override { return loop_.waker(); }

 private:
  testing::FakeEventLoop& loop_;
};

class DriverTest : public ::testing::Test {
 protected:
  // The lambdas capture the fixture, which outlives the call. `refuse_loop` is looked at when the
  // driver asks for its loop, so a refusal strikes after whatever the driver has started by then.
  Result<void> run(LaunchOptions options = {}) {
    DriverParts parts;
    parts.create_event_loop = [this]() -> Result<std::unique_ptr<platform::EventLoop>> {
      if (refuse_loop) return fail(*refuse_loop);
      return std::make_unique<BorrowedLoop>(loop);
    };
    parts.create_menu = [this](MenuModelStart start) {
      return std::make_unique<ScriptedMenu>(log, scripts, std::move(start));
    };
    // Left alone when the test sets no runner, so the default in `DriverParts` stays in place. The
    // same holds for the clock.
    if (play) parts.run_play = play;
    if (clock) parts.clock = clock;
    parts.before_loop_ends = [this] { log.teardown.push_back("loop ends"); };
    return run_application(std::move(options), parts);
  }

  testing::TempDir appdata;
  testing::ScopedEnv env{"APPDATA", appdata.path().string()};
  testing::FakeEventLoop loop;
  std::optional<std::string> refuse_loop;
  std::deque<RunScript> scripts;
  PlayRunner play;
  std::function<platform::Instant()> clock;
  MenuLog log;
};

TEST_F(DriverTest, SetsUpTheModelFromSettingsAndOptionsAndEndsWhenTheMenuIsLeft) {
  appdata.write("VoxelmoorLoam/options.json",
                R"({"language": "fr_fr", "video": {"fov": 90}, "sound": {"volumes": [0.5,1,1,1,1,1,1,1,1,1,1]},
                    "resource_packs": ["saved.zip"]})");
  // Puts the fake in the mode the test does not expect. The Wait seen at resume below must
  // therefore have been set by the driver.
  loop.set_control_flow(platform::ControlFlow::poll());
  const platform::Instant set_by_test = platform::Instant{} + std::chrono::hours(5);
  clock = [&] { return set_by_test; };
  ASSERT_TRUE(run({"/games/vm", std::nullopt}));

  ASSERT_TRUE(log.start);
  EXPECT_EQ(log.start->folder.game_folder, "/games/vm");
  // The settings name "saved.zip", but the folder came from the options, so the saved packs are
  // dropped.
  EXPECT_TRUE(log.start->folder.resource_packs.empty());
  EXPECT_EQ(log.start->language, "fr_fr");
  EXPECT_EQ(log.start->video.fov, 90);
  EXPECT_EQ(log.start->volumes[0], 0.5);
  EXPECT_EQ(log.start->world_name, "New World");
  ASSERT_EQ(log.asset_loads.size(), 1u);
  EXPECT_EQ(log.asset_loads[0].first, "/games/vm");

  ASSERT_EQ(log.runs.size(), 1u);
  // A sixtieth of a second in whole nanoseconds: 1,000,000,000 / 60 is 16,666,666.67, cut off at
  // the point.
  EXPECT_EQ(log.runs[0].frame_interval, std::chrono::nanoseconds(16'666'666));
  EXPECT_EQ(log.runs[0].sliders, slider_positions(log.start->video));
  // The run starts from the driver's clock and reads its time windows from it.
  EXPECT_EQ(log.runs[0].now, set_by_test);
  ASSERT_TRUE(log.runs[0].clock);
  EXPECT_EQ(log.runs[0].clock(), set_by_test);
  EXPECT_EQ(log.flows_at_resume, std::vector{platform::ControlFlow::Kind::Wait});
  EXPECT_EQ(log.closed, 1);
  EXPECT_TRUE(log.screens.empty());
}

TEST_F(DriverTest, ASettingsFileThatIsNotOneBoundedDocumentStartsFromTheDefaults) {
  // Each of these held a readable document before its hostile part; the start-up read drops it whole.
  const std::string readable = R"({"language": "fr_fr", "video": {"fov": 90}})";
  // The explicit length of 24, one NUL and 23 characters, keeps the part behind the NUL; without
  // it the constructor would stop there and append nothing. The other two texts nest arrays
  // 100,000 deep, once at the top level and once inside a known member.
  for (const std::string& text : {readable + std::string("\0{\"video\": {\"fov\": 100}}", 24), std::string(100000, '['),
                                  R"({"video": )" + std::string(100000, '[') + "}"}) {
    appdata.write("VoxelmoorLoam/options.json", text);
    // Cleared on each pass, because a `start` left from the previous one would satisfy the checks
    // below.
    log = {};
    ASSERT_TRUE(run());
    ASSERT_TRUE(log.start);
    EXPECT_EQ(log.start->video.fov, 70);
    EXPECT_EQ(log.start->language, std::nullopt);
  }
  appdata.write("VoxelmoorLoam/options.json", readable);
  log = {};
  ASSERT_TRUE(run());
  EXPECT_EQ(log.start->video.fov, 90) << "the readable part alone reads";
}

TEST_F(DriverTest, AudioAndTheMenuGoBeforeTheThreadsAreWaitedForAndTheLoopEnds) {
  const std::vector<std::string> order{"audio stopped", "menu gone", "loop ends"};
  ASSERT_TRUE(run());
  EXPECT_EQ(log.teardown, order);
  // Ended from a play run, it goes the same way.
  log = {};
  // Just one script is needed: EndProgram leaves the program without asking for another menu run.
  scripts = {launching(7)};
  play = [](platform::EventLoop&, LaunchSlot&, MenuModelHandle&) {
    return outcome_of(ViewerOutcome::Code::EndProgram);
  };
  ASSERT_TRUE(run());
  EXPECT_EQ(log.teardown, order);
}

// A worker that takes no stop request keeps the end from joining it: the program names the fault and
// its exit code is a failure, not the 0 of a clean end.
TEST(WorkersAtTheEndDeathTest, AnEndThatGivesUpOnAWorkerReportsItAndExitsWithAFailure) {
  // In this style the child process runs the test binary afresh instead of carrying on from a
  // fork, which suits a test that starts threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static const std::atomic<std::uint64_t> never_changed{0};
        platform::spawn_program_worker("deaf", [] {
          // The loop goes back to waiting whenever the wait returns, so this thread never
          // finishes. The counter is static because the thread may still read it while the process
          // is ending.
          for (;;) platform::wait_while_equal(never_changed, 0);
        });
        join_worker_threads(std::chrono::milliseconds{0});
        std::exit(0);
      },
      ::testing::ExitedWithCode(kWorkersStillRunningExitCode), "1 worker threads still running at exit");
  EXPECT_NE(kWorkersStillRunningExitCode, 0);
}

TEST_F(DriverTest, ALaunchWithoutAWorldComesBackWithTheErrorInTheStatusLine) {
  // No play runner is set, so the driver's own one meets the slot without a request. Its error
  // does not end the program: a second menu run starts on screen 7, the one named in the slot.
  scripts = {launching(7), quitting()};
  ASSERT_TRUE(run());
  EXPECT_EQ(log.runs.size(), 2u);
  EXPECT_EQ(log.closed, 2);
  EXPECT_EQ(log.screens, std::vector<std::uint8_t>{7});
  EXPECT_EQ(log.status_lines, std::vector<std::optional<std::string>>{"the launch carries no world to play"});
  EXPECT_EQ(log.flows_at_resume.size(), 2u);
}

TEST_F(DriverTest, PlayOutcomes) {
  // 2 carries the error's full text; 0 takes the play run's video and HUD flag and re-reads the
  // volumes and language; 1 ends the program without another menu run.
  VideoSettings played;
  played.fov = 100;
  std::deque<ViewerOutcome> outcomes;
  outcomes.push_back(outcome_of(ViewerOutcome::Code::MenuWithError));
  outcomes.back().error = Error::msg("inner").context("Cannot open world");
  outcomes.push_back(outcome_of(ViewerOutcome::Code::BackToMenu));
  outcomes.back().hud_hidden = true;
  outcomes.back().video = played;
  const Shared<GuiAssets> reloaded = Shared<GuiAssets>::make();
  outcomes.back().gui_assets = reloaded;
  outcomes.push_back(outcome_of(ViewerOutcome::Code::EndProgram));
  // Called once per launch and takes one outcome each time, so there must be as many outcomes as
  // launching scripts. The file is written before returning, which puts it in place when the
  // driver re-reads it.
  play = [&](platform::EventLoop&, const LaunchSlot&, MenuModelHandle&) {
    // The settings file as a play run leaves it.
    appdata.write("VoxelmoorLoam/options.json",
                  R"({"language": "de_de", "video": {"fov": 31},
                      "sound": {"volumes": [0.5,1,1,1,1,1,1,1,1,1,0.5]}})");
    ViewerOutcome outcome = std::move(outcomes.front());
    outcomes.pop_front();
    return outcome;
  };
  // The fourth script is a spare. If EndProgram did not end the program, it would be used up and
  // the count of runs would be 4 instead of 3.
  scripts = {launching(3), launching(3), launching(3), quitting()};
  ::testing::internal::CaptureStderr();
  const Result<void> ran = run();
  const std::string errors = ::testing::internal::GetCapturedStderr();
  // Checked after the captured text has been collected, because a failing ASSERT returns at once
  // and would leave the capture running.
  ASSERT_TRUE(ran) << ran.error().to_string();
  EXPECT_EQ(log.runs.size(), 3u);
  EXPECT_EQ(log.status_lines, std::vector<std::optional<std::string>>{"Cannot open world: inner"});
  // The status line has room for the start only: the whole error is on standard error, once.
  EXPECT_EQ(errors, "Cannot open world: inner\n");
  // An error goes back to the launch's own screen, 3, whereas a normal return goes to the title.
  EXPECT_EQ(log.screens, (std::vector<std::uint8_t>{3, kMenuScreenTitle}));
  EXPECT_EQ(log.video.fov, 100);  // from play, not from the file
  // The third run starts after the BackToMenu outcome, so its sliders must already follow the
  // video settings brought back from play.
  EXPECT_EQ(log.runs[2].sliders, slider_positions(played));
  EXPECT_TRUE(log.hud_hidden);
  EXPECT_EQ(log.language, std::optional<std::string>("de_de"));
  ASSERT_TRUE(log.volumes);
  EXPECT_EQ((*log.volumes)[10], 0.5);
  EXPECT_EQ(log.ui_volume, 0.25f);
  // The interface's asset set, reloaded in play, replaces the menu's.
  ASSERT_TRUE(log.gui_assets);
  EXPECT_EQ(log.gui_assets->get(), reloaded.get());
}

TEST_F(DriverTest, FailuresOfTheLoopAndTheMenuAreFatalAfterClosingTheRun) {
  refuse_loop = "no display";
  auto created = run();
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().to_string(), "Cannot create the Voxelmoor window: no display");
  EXPECT_EQ(log.asset_loads.size(), 1u);  // the loader starts before the window layer
  EXPECT_TRUE(log.runs.empty());
  // Lets the next two runs have a loop. The log is not cleared in between, so `closed` goes from 1
  // to 2 over them.
  refuse_loop.reset();

  scripts = {failing("Menu window failed")};
  auto fatal = run();
  ASSERT_FALSE(fatal);
  // An error from the menu run is passed on unchanged, while a failure of the loop itself gets a
  // prefix, as the last check shows.
  EXPECT_EQ(fatal.error().to_string(), "Menu window failed");
  EXPECT_EQ(log.closed, 1);

  scripts = {hanging()};
  auto waiting = run();
  ASSERT_FALSE(waiting);
  EXPECT_EQ(waiting.error().to_string(),
            "Voxelmoor menu event loop failed: fake event loop is waiting for an event that never comes");
  EXPECT_EQ(log.closed, 2);
}

}  // namespace
}  // namespace loam
