// The world viewer on the fake event loop: a synthetic saved world opened by the real preparation,
// the recording GPU back end, a stepped clock, the scripted interface and the recording audio seam.

#include "app/saved_world/preview_app.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/driver/app_driver.h"
#include "app/driver/world_tasks.h"
#include "app/play/tests/play_fakes.h"
#include "app/saved_world/tests/play_scenario.h"
#include "app/saved_world/tests/saved_player.h"
#include "hud/game_gui.h"
#include "platform/repeated_lines.h"
#include "platform/testing/stderr_clock.h"
#include "render/world/tests/recording_machine.h"
#include "session/blocks/changes/pipeline.h"
#include "session/entities/player_state.h"
#include "session/game/player/client_queries.h"
#include "session/game/world/block_rule_calls.h"
#include "session/residency/residency_state.h"
#include "testing/game_folder.h"
#include "testing/nbt_builder.h"
#include "testing/play_installation.h"
#include "testing/png.h"
#include "testing/result_text.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"
#include "testing/wait.h"
#include "testing/world_builder.h"

namespace loam {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::KeyCode;
using testing::Compound;
using ::testing::HasSubstr;
using testing::list;

std::map<fs::path, std::vector<std::uint8_t>> files_below(const fs::path& folder) {
  std::map<fs::path, std::vector<std::uint8_t>> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().filename() != "session.lock") {
      files[fs::relative(entry.path(), folder)] = testing::read_file(entry.path());
    }
  }
  return files;
}

platform::WindowEvent key(KeyCode code, bool pressed = true) {
  return platform::event::KeyboardInput{
      code, pressed ? platform::ElementState::Pressed : platform::ElementState::Released, false, std::nullopt};
}

// One viewer run: the world and installation, the fakes, and a script that runs after every frame step.
struct ViewerRig {
  testing::TempDir dir;
  testing::TempDir gui_dir;
  testing::TempDir appdata;
  testing::ScopedEnv env{"APPDATA", appdata.path().string()};
  fs::path world = dir / "world";
  fs::path game = testing::write_play_game(dir / "game");
  testing::SteppedClock clock;
  render_testing::Machine machine;
  testing::FakeEventLoop& loop = machine.loop;
  std::shared_ptr<testing::RecordingPlayAudio> audio = std::make_shared<testing::RecordingPlayAudio>();
  bool with_gui = false;
  std::shared_ptr<testing::GuiLog> gui_log = std::make_shared<testing::GuiLog>();
  std::optional<std::string> mesh_worker_failure;
  // The clock moves by the next of these before every idle batch, by 50 ms once they run out.
  std::deque<std::chrono::nanoseconds> advances;
  // Idle batches run so far, and the time they moved the clock by.
  int idle_batches = 0;
  std::chrono::nanoseconds elapsed{0};
  std::function<void(WorldViewer&, platform::ActiveEventLoop&)> script;
  std::string err;
  // Set when the ground round the player had not come in within the wait's bound.
  bool ground_never_came = false;
  std::optional<std::chrono::steady_clock::time_point> ground_give_up;

  // The world starts empty and the chunk reader brings the chunks in while the game ticks. Until the
  // player's chunk and the eight round it are resident and full, unloaded space is solid, so W would
  // move the player only to the edge of the block it stands in; on a loaded machine they come some
  // ticks later than usual. A script that walks keeps ticking until they are in; the bound only turns
  // a stream that never delivers into a failure instead of a hang.
  bool ground_ready(const WorldViewer& viewer, platform::ActiveEventLoop& loop) {
    const LoadedGame& game = viewer.loaded_game();
    if (const std::optional<ChunkPos> chunk = player_chunk(game.world, game.player)) {
      bool loaded = true;
      for (std::int32_t dx = -1; dx <= 1; ++dx)
        loaded = loaded && !chunk_column_incomplete(chunk->x, chunk->z, *game.world.world, dx);
      if (loaded) return true;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!ground_give_up) ground_give_up = now + testing::kWaitBound;
    if (now > *ground_give_up) {
      ground_never_came = true;
      loop.exit();
    }
    return false;
  }

  ViewerRig() {
    testing::write_saved_world_on_stone(world);
    loop.on_idle = [this](testing::FakeEventLoop& l) {
      const std::chrono::nanoseconds by = advances.empty() ? std::chrono::nanoseconds(50ms) : advances.front();
      if (!advances.empty()) advances.pop_front();
      clock.advance(by);
      elapsed += by;
      ++idle_batches;
      l.push_wake();
    };
  }

  std::unique_ptr<PreparedPlaySession> prepare() {
    PlaySessionRequest request;
    request.preload_radius = 2;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    Receiver<PreparationResult> receiver =
        world_tasks::start_saved_world_preparation(world, game, {}, request, std::nullopt);
    std::optional<PreparationResult> answer = receiver.recv();
    ::testing::internal::GetCapturedStdout();
    const std::string prepared = ::testing::internal::GetCapturedStderr();
    if (!answer || !std::holds_alternative<SavedWorldLaunch>(*answer)) {
      ADD_FAILURE() << "no prepared world: "
                    << (answer && std::holds_alternative<Error>(*answer) ? std::get<Error>(*answer).to_string() : "")
                    << "\n"
                    << prepared;
      return nullptr;
    }
    std::unique_ptr<PreparedPlaySession> session =
        world_tasks::unbox_session(std::move(std::get<SavedWorldLaunch>(*answer).session));
    if (with_gui) session->gui_assets = testing::fixture_gui_assets(gui_dir);
    return session;
  }

  WorldViewerServices services() {
    WorldViewerServices s;
    s.play.create_renderer = nullptr;
    s.play.clock = clock.clock();
    s.play.audio = audio;
    s.play.create_gui = nullptr;
    if (with_gui) {
      s.play.create_gui = [log = gui_log](Shared<GuiAssets> assets) -> std::unique_ptr<PlayGui> {
        return std::make_unique<testing::ScriptedPlayGui>(testing::fixture_game_gui(std::move(assets)), log);
      };
    }
    if (mesh_worker_failure) {
      s.start_mesh_worker = [failure = *mesh_worker_failure](Shared<GameResources>) -> Result<MeshWorker> {
        return fail(failure);
      };
    }
    s.backends = machine.factory;
    s.after_frame_step = [this](WorldViewer& viewer, platform::ActiveEventLoop& l) {
      if (script) script(viewer, l);
    };
    return s;
  }

  ViewerOutcome run(std::unique_ptr<PreparedPlaySession> session, std::optional<AudioHandle> handle = std::nullopt) {
    ::testing::internal::CaptureStderr();
    ViewerOutcome outcome =
        start_world_from_menu(loop, std::move(session), std::move(handle), false, std::nullopt, services());
    // What a session held back goes out at its end, as the program does on its way back to the title.
    platform::flush_stderr_lines();
    err = ::testing::internal::GetCapturedStderr();
    return outcome;
  }
};

std::uint64_t ticks(const WorldViewer& viewer) { return viewer.loaded_game().driver.ticks_completed; }

std::string outcome_text(const ViewerOutcome& outcome) {
  return fmt::format("code {} {}", static_cast<int>(outcome.code), outcome.error ? outcome.error->to_string() : "");
}

// The window position of a point of the GUI's own pixel grid.
platform::PhysicalPosition gui_point(const GameGui& gui, std::int32_t x, std::int32_t y) {
  const auto [sw, sh] = gui.scaled_size();
  const double scale = static_cast<double>(gui.window_width) / sw;
  return {(x + 0.5) * scale, (y + 0.5) * scale};
}

// ---- the driver hands a saved world over, and the viewer plays it

struct ScriptedMenuLog {
  std::vector<std::uint8_t> screens;
  std::vector<std::optional<std::string>> status_lines;
  VideoSettings video;
  int runs = 0;
};

class LaunchingRun final : public MenuRun, platform::ApplicationHandler {
 public:
  explicit LaunchingRun(std::optional<LaunchSlot> launch) : launch_(std::move(launch)) {}
  platform::ApplicationHandler& handler() override { return *this; }
  std::optional<Error> take_fatal_error() override { return std::nullopt; }
  LaunchSlot take_launch_slot() override {
    LaunchSlot out = launch_ ? std::move(*launch_) : LaunchSlot{};
    launch_.reset();
    return out;
  }
  void close() override {}
  void resumed(platform::ActiveEventLoop& loop) override { loop.exit(); }
  void window_event(platform::ActiveEventLoop&, platform::WindowId, const platform::WindowEvent&) override {}

 private:
  std::optional<LaunchSlot> launch_;
};

// The first run launches the world; every later one quits.
class LaunchingMenu final : public MenuModelHandle {
 public:
  LaunchingMenu(ScriptedMenuLog& log, std::optional<LaunchSlot> launch) : log_(log), launch_(std::move(launch)) {}
  void start_asset_load(std::filesystem::path, std::vector<std::filesystem::path>) override {}
  std::unique_ptr<MenuRun> new_run(const MenuRunStart&) override {
    ++log_.runs;
    std::optional<LaunchSlot> launch = std::move(launch_);
    launch_.reset();
    return std::make_unique<LaunchingRun>(std::move(launch));
  }
  const VideoSettings& video() const override { return log_.video; }
  void set_video(const VideoSettings& video) override { log_.video = video; }
  bool hud_hidden() const override { return false; }
  void set_hud_hidden(bool) override {}
  void set_volumes(const std::array<double, kSoundCategoryCount>&) override {}
  void set_language(std::optional<std::string>) override {}
  void set_ui_sound_volume(float) override {}
  void set_screen(std::uint8_t screen) override { log_.screens.push_back(screen); }
  void set_status_line(std::optional<std::string> text) override { log_.status_lines.push_back(std::move(text)); }

 private:
  ScriptedMenuLog& log_;
  std::optional<LaunchSlot> launch_;
};

class WorldViewerBorrowedLoop final : public platform::EventLoop {
 public:
  explicit WorldViewerBorrowedLoop(testing::FakeEventLoop& loop) : loop_(loop) {}
  Result<void> run_app_on_demand(platform::ApplicationHandler& app) override { return loop_.run_app_on_demand(app); }
  platform::Waker waker() override { return loop_.waker(); }

 private:
  testing::FakeEventLoop& loop_;
};

// What the viewer looked like after each step of the end-to-end script.
struct PlayLog {
  std::size_t windows_at_first_step = 0;
  std::vector<std::uint64_t> stream_updates_per_idle_step;
  std::uint64_t ticks_after_ten = 0;
  double walked = 0;
  std::optional<ViewerOutcome> outcome;
};

Result<void> run_through_driver(ViewerRig& rig, ScriptedMenuLog& log, bool close_window, PlayLog& play) {
  std::unique_ptr<PreparedPlaySession> session = rig.prepare();
  if (!session) return fail("not prepared");
  LaunchSlot slot{LaunchSlot::kPresent, 7, LaunchKind::SavedWorld};
  slot.request =
      std::make_unique<LaunchRequest>(LaunchRequest{SavedWorldLaunch{world_tasks::box_session(std::move(session))}});

  std::array<double, 3> start{};
  std::uint64_t last_updates = 0;
  std::uint64_t ticks_at_press = 0;
  int last_idle = 0;
  int pressed_at = -1;
  int phase = 0;
  rig.script = [&](WorldViewer& viewer, platform::ActiveEventLoop& loop) {
    const LoadedGame& game = viewer.loaded_game();
    if (play.windows_at_first_step == 0) play.windows_at_first_step = rig.loop.windows().size();
    if (rig.idle_batches != last_idle && phase == 0) {
      play.stream_updates_per_idle_step.push_back(viewer.stream->updates - last_updates);
      last_idle = rig.idle_batches;
    }
    last_updates = viewer.stream->updates;
    if (pressed_at < 0) {
      if (!rig.ground_ready(viewer, loop)) return;
      pressed_at = rig.idle_batches;
      ticks_at_press = ticks(viewer);
      start = game.player.position;
      rig.loop.push(key(KeyCode::KeyW));
      rig.loop.push(key(KeyCode::F11));
    }
    if (phase == 0 && rig.idle_batches == pressed_at + 10) {
      phase = 1;
      play.ticks_after_ten = ticks(viewer) - ticks_at_press;
      play.walked = std::hypot(game.player.position[0] - start[0], game.player.position[2] - start[2]);
      if (close_window) {
        rig.loop.push(platform::event::CloseRequested{});
      } else {
        rig.loop.push(key(KeyCode::Escape));
      }
    } else if (phase == 1 && viewer.game_gui()->menu_open) {
      phase = 2;
      const GameGui& gui = *viewer.game_gui();
      const auto [sw, sh] = gui.scaled_size();
      rig.loop.push(platform::event::CursorMoved{
          gui_point(gui, static_cast<std::int32_t>(sw / 2), static_cast<std::int32_t>(sh / 4 + 120))});
      rig.loop.push(platform::event::MouseInput{platform::ElementState::Pressed, platform::MouseButton::Left});
    }
  };

  DriverParts parts;
  parts.create_event_loop = [&rig]() -> Result<std::unique_ptr<platform::EventLoop>> {
    return std::make_unique<WorldViewerBorrowedLoop>(rig.loop);
  };
  std::optional<LaunchSlot> launch(std::move(slot));
  parts.create_menu = [&log, &launch](MenuModelStart start) {
    log.video = start.video;
    return std::make_unique<LaunchingMenu>(log, std::move(launch));
  };
  parts.run_play = [&rig, &play](platform::EventLoop& loop, LaunchSlot& slot, MenuModelHandle& menu) {
    SavedWorldLaunch& saved = std::get<SavedWorldLaunch>(slot.request->kind);
    ::testing::internal::CaptureStderr();
    ViewerOutcome outcome =
        start_world_from_menu(loop, world_tasks::unbox_session(std::move(saved.session)), menu.audio_handle(),
                              menu.hud_hidden(), menu.screenshot_writer(), rig.services());
    rig.err = ::testing::internal::GetCapturedStderr();
    play.outcome =
        ViewerOutcome{outcome.code, outcome.hud_hidden, outcome.video,
                      outcome.error ? std::optional<Error>(*outcome.error) : std::nullopt, outcome.gui_assets};
    return outcome;
  };
  return run_application(LaunchOptions{rig.game, std::nullopt}, parts);
}

TEST(WorldViewer, TheMenusSavedWorldLaunchPlaysUntilTheTitleActionAndLeavesTheWorldAsItWas) {
  ViewerRig rig;
  rig.with_gui = true;
  const auto before = files_below(rig.world);
  ScriptedMenuLog log;
  PlayLog play;
  const Result<void> ran = run_through_driver(rig, log, false, play);
  ASSERT_TRUE(ran) << ran.error().to_string() << "\n" << rig.err;
  ASSERT_FALSE(rig.ground_never_came) << rig.err;
  ASSERT_TRUE(play.outcome);
  EXPECT_EQ(play.outcome->code, ViewerOutcome::Code::BackToMenu) << outcome_text(*play.outcome) << "\n" << rig.err;

  // The first resume opened the window; every step streamed before and after the ticks.
  EXPECT_EQ(play.windows_at_first_step, 1u);
  ASSERT_FALSE(play.stream_updates_per_idle_step.empty());
  for (std::uint64_t updates : play.stream_updates_per_idle_step) EXPECT_EQ(updates, 2u);
  // Ten 50 ms steps from the key press are ten ticks, and W walked the player.
  EXPECT_EQ(play.ticks_after_ten, 10u);
  EXPECT_GT(play.walked, 0.5);

  // The menu comes back on the title screen with the video settings of the play run (F11 went full
  // screen), and the interface's assets.
  EXPECT_TRUE(play.outcome->video.fullscreen);
  EXPECT_TRUE(play.outcome->gui_assets);
  EXPECT_EQ(log.runs, 2);
  EXPECT_EQ(log.screens, std::vector<std::uint8_t>{kMenuScreenTitle});
  EXPECT_TRUE(log.video.fullscreen);
  EXPECT_EQ(files_below(rig.world), before);
}

TEST(WorldViewer, ClosingTheWindowEndsTheProgramAfterTheSettingsWereSaved) {
  ViewerRig rig;
  rig.with_gui = true;
  const auto before = files_below(rig.world);
  ScriptedMenuLog log;
  PlayLog play;
  const Result<void> ran = run_through_driver(rig, log, true, play);
  ASSERT_TRUE(ran) << ran.error().to_string() << "\n" << rig.err;
  ASSERT_FALSE(rig.ground_never_came) << rig.err;
  ASSERT_TRUE(play.outcome);
  EXPECT_EQ(play.outcome->code, ViewerOutcome::Code::EndProgram) << outcome_text(*play.outcome);
  EXPECT_EQ(log.runs, 1);
  const std::vector<std::uint8_t> saved = testing::read_file(rig.appdata / "VoxelmoorLoam" / "options.json");
  EXPECT_THAT(std::string(saved.begin(), saved.end()), HasSubstr("\"fullscreen\": true"));
  EXPECT_EQ(files_below(rig.world), before);
}

// ---- the frame step

TEST(WorldViewer, ALongStepRunsFiveTicksAndKeepsTheRest) {
  ViewerRig rig;
  rig.advances = {400ms};
  std::optional<std::pair<std::uint64_t, FrameDuration>> after;
  rig.script = [&](WorldViewer& viewer, platform::ActiveEventLoop& loop) {
    if (rig.idle_batches < 1) return;
    after = std::pair{ticks(viewer), viewer.loaded_game().driver.accumulator};
    loop.exit();
  };
  const ViewerOutcome outcome = rig.run(rig.prepare());
  ASSERT_TRUE(after) << outcome_text(outcome) << rig.err;
  EXPECT_EQ(after->first, 5u);
  EXPECT_EQ(after->second, (FrameDuration{0, 150'000'000}));
}

// The frame reads the running game only through the values handed in beside the view: the partial
// tick and the world clocks as the game answered them just before the frame. A frame comes before each
// step, so each one sees the game as the step before it left it.
TEST(WorldViewer, TheFrameReadsThePartialTickAndClocksAsTheGameAnsweredBeforeIt) {
  ViewerRig rig;
  rig.advances = {70ms, 70ms, 70ms, 70ms, 70ms};
  std::vector<std::pair<float, ClockStates>> answered, handed;
  rig.script = [&](WorldViewer& viewer, platform::ActiveEventLoop& loop) {
    if (rig.idle_batches >= 2 && viewer.render.game)
      handed.emplace_back(viewer.render.game->partial, viewer.render.game->clocks);
    const LoadedGame& game = viewer.loaded_game();
    answered.emplace_back(game.partial_tick(), client_queries::world_clocks(game.restores));
    if (rig.idle_batches >= 5) loop.exit();
  };
  const ViewerOutcome outcome = rig.run(rig.prepare());
  ASSERT_FALSE(handed.empty()) << outcome_text(outcome) << rig.err;
  bool part_of_a_tick = false;
  for (const auto& values : handed) {
    EXPECT_THAT(answered, ::testing::Contains(values)) << values.first;
    part_of_a_tick = part_of_a_tick || (values.first > 0.0f && values.first < 1.0f);
  }
  // 70 ms steps leave 20, 40 or 10 ms of a tick waiting.
  EXPECT_TRUE(part_of_a_tick);
}

TEST(WorldViewer, TimeInTheGameMenuIsNotCaughtUp) {
  ViewerRig rig;
  rig.with_gui = true;
  std::vector<std::uint64_t> seen;
  int opened_at = -1;
  rig.script = [&](WorldViewer& viewer, platform::ActiveEventLoop& loop) {
    if (rig.idle_batches == 1 && opened_at < 0) {
      rig.loop.push(key(KeyCode::Escape));
      opened_at = rig.idle_batches;
      rig.advances = {1s, 1s};
    }
    if (viewer.game_gui()->menu_open) seen.push_back(ticks(viewer));
    if (rig.idle_batches == 3 && viewer.game_gui()->menu_open) rig.loop.push(key(KeyCode::Escape));
    if (rig.idle_batches == 4) {
      seen.push_back(ticks(viewer));
      loop.exit();
    }
  };
  const ViewerOutcome outcome = rig.run(rig.prepare());
  ASSERT_FALSE(seen.empty()) << outcome_text(outcome) << rig.err;
  // One tick before the menu, none during its two seconds, one for the step after it closed.
  for (std::size_t i = 0; i + 1 < seen.size(); ++i) EXPECT_EQ(seen[i], 1u);
  EXPECT_EQ(seen.back(), 2u);
}

TEST(WorldViewer, LosingFocusForMoreThanHalfASecondOpensTheGameMenu) {
  struct Case {
    std::chrono::nanoseconds away;
    bool dead;
    bool opens;
  };
  for (const Case c : {Case{500ms, false, false}, Case{501ms, false, true}, Case{501ms, true, false}}) {
    ViewerRig rig;
    rig.with_gui = true;
    std::optional<bool> opened;
    std::optional<bool> captured;
    int phase = 0;
    rig.script = [&](WorldViewer& viewer, platform::ActiveEventLoop& loop) {
      if (phase == 0) {
        phase = 1;
        rig.loop.push(platform::event::Focused{false});
        rig.advances = {c.away};
      } else if (phase == 1) {
        // The step after the focus loss; the next one, `away` later, looks at the frame this one left.
        phase = 2;
        if (c.dead) viewer.frame.death = DeathRecord{};
      } else if (phase == 2) {
        opened = viewer.game_gui()->menu_open;
        captured = viewer.input.cursor.captured;
        loop.exit();
      }
    };
    rig.advances = {50ms};
    const ViewerOutcome outcome = rig.run(rig.prepare());
    ASSERT_TRUE(opened) << outcome_text(outcome) << rig.err;
    EXPECT_EQ(*opened, c.opens) << c.away.count() << " dead " << c.dead;
    EXPECT_FALSE(*captured);
  }
}

TEST(WorldViewer, AStreamThatCannotRunEndsTheRunWithItsError) {
  ViewerRig rig;
  std::unique_ptr<PreparedPlaySession> session = rig.prepare();
  ASSERT_TRUE(session);
  session->chunk_reader.reset();
  const ViewerOutcome outcome = rig.run(std::move(session));
  EXPECT_EQ(outcome.code, ViewerOutcome::Code::MenuWithError);
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->to_string(), "chunk reader is closed");
}

// The viewer holds the game it plays beside the stream, the renderer's state with its mesh worker
// and the interface, and the game goes after them. A sky-light job still in flight when the run ends
// runs while the rest of the viewer is torn down, reads none of it, and ends before the game's
// world goes.
TEST(WorldViewer, ASkyLightJobInFlightWhenTheRunEndsRunsWhileTheViewerIsTornDownAndEndsFirst) {
  ViewerRig rig;
  std::atomic<int> finished{0};
  bool dug = false;
  bool running = false;
  int steps_after_dig = 0;
  rig.script = [&](WorldViewer& viewer, platform::ActiveEventLoop& loop) {
    if (!rig.ground_ready(viewer, loop)) return;
    LoadedGame& game = viewer.loaded_game();
    if (!dug) {
      game.changes.sky_light.starter = testing::hold_sky_light_jobs_until_stopped(finished);
      // The top stone under the saved player: its column's sky now reaches one block lower.
      const IVec3 origin = game.world.origin;
      dug = pipeline::set_with_updates(BlockChangeContext(game).writes(),
                                       {20 - origin.x, 9 - origin.y, -8 - origin.z}, game.blocks.air);
      if (!dug) loop.exit();
      return;
    }
    // The next tick's poll starts the job; the count only ends a run in which none ever starts.
    running = game.changes.sky_light.job_running();
    if (running || ++steps_after_dig == 50) loop.exit();
  };
  std::unique_ptr<PreparedPlaySession> session = rig.prepare();
  ASSERT_TRUE(session);
  const ViewerOutcome outcome = rig.run(std::move(session));
  ASSERT_FALSE(rig.ground_never_came);
  ASSERT_TRUE(dug);
  ASSERT_TRUE(running) << outcome_text(outcome);
  EXPECT_EQ(finished.load(), 1);
}

// Plays the rig's world until five frames after the opening summary was printed, showing each of
// those frames to `seen`; returns what went to standard output.
std::string play_past_the_summary(ViewerRig& rig, ViewerOutcome& outcome,
                                  const std::function<void(const WorldViewer&)>& seen) {
  int steps_after = 0;
  rig.script = [&](WorldViewer& viewer, platform::ActiveEventLoop& loop) {
    if (!viewer.summary_printed) return;
    seen(viewer);
    if (++steps_after == 5) loop.exit();
  };
  std::unique_ptr<PreparedPlaySession> session = rig.prepare();
  if (!session) return {};
  ::testing::internal::CaptureStdout();
  outcome = rig.run(std::move(session));
  return ::testing::internal::GetCapturedStdout();
}

TEST(WorldViewer, TheOpeningSummaryCountsTheChunksTheStreamBroughtInOnceItHasSettled) {
  ViewerRig rig;
  // The saved world holds chunks 0 to 2 by -2 to 0; the player's square round chunk (1, -1) holds
  // all nine and the rest are places the world has nothing for.
  const auto held = [](const WorldViewer& viewer) {
    const LoadedGame& game = viewer.loaded_game();
    int count = 0;
    for (std::int32_t z = -2; z <= 0; ++z)
      for (std::int32_t x = 0; x <= 2; ++x) count += residency::chunk_known(game.residency, *game.world.world, {x, z});
    return count;
  };
  std::optional<int> held_when_printed;
  std::uint32_t radius = 0;
  ViewerOutcome outcome;
  const std::string out = play_past_the_summary(rig, outcome, [&](const WorldViewer& viewer) {
    if (held_when_printed) return;
    held_when_printed = held(viewer);
    radius = viewer.stream->radius;
  });
  ASSERT_TRUE(held_when_printed) << outcome_text(outcome) << rig.err;
  EXPECT_EQ(*held_when_printed, 9);
  const std::uint32_t square = (2 * radius + 1) * (2 * radius + 1);
  std::string summaries;
  for (const std::string& line : testing::lines_of(out)) {
    if (line.starts_with("Experimental")) summaries += line + "\n";
  }
  EXPECT_GT(square, 9u) << "the square reaches past the world";
  EXPECT_EQ(summaries, "Experimental unsaved world play: 9 loaded chunks, 0 missing; changes are discarded on exit\n");
}

// A region file cut short fails every place of its region alike, those its chunks were at and the
// rest: they are the missing of the summary, and standard error tells them in one line that names
// the file.
TEST(WorldViewer, UnreadableChunksAreMissingInTheSummaryAndToldOnceForTheirRegionFile) {
  ViewerRig rig;
  fs::resize_file(rig.world / "dimensions" / "voxelmoor" / "overworld" / "region" / "r.0.-1.tda", 100);
  testing::StoppedStderrClock stopped;
  std::optional<std::int32_t> radius;
  ViewerOutcome outcome;
  const std::string out = play_past_the_summary(
      rig, outcome, [&](const WorldViewer& viewer) { radius = static_cast<std::int32_t>(viewer.stream->radius); });
  ASSERT_TRUE(radius) << outcome_text(outcome) << rig.err;
  // The square round chunk (1, -1) holds (radius + 2) by (radius + 1) places of region (0, -1); the
  // three chunks at z 0 are read from r.0.0.tda.
  const std::int32_t missing = (*radius + 2) * (*radius + 1);
  EXPECT_NE(
      out.find(fmt::format(
          "Experimental unsaved world play: 3 loaded chunks, {} missing; changes are discarded on exit\n", missing)),
      std::string::npos)
      << out;
  std::vector<std::string> told;
  for (const std::string& line : testing::lines_of(rig.err))
    if (line.starts_with("Could not load")) told.push_back(line);
  EXPECT_EQ(told, (std::vector<std::string>{fmt::format(
                      "Could not load {} chunks of region file r.0.-1.tda: region header is truncated", missing)}))
      << rig.err;
}

TEST(WorldViewer, AMeshWorkerThatCannotStartEndsTheRunBeforeTheWindow) {
  ViewerRig rig;
  rig.mesh_worker_failure = "cannot start the world mesh worker";
  const ViewerOutcome outcome = rig.run(rig.prepare());
  EXPECT_EQ(outcome.code, ViewerOutcome::Code::MenuWithError);
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->to_string(), "cannot start the world mesh worker");
  EXPECT_TRUE(rig.loop.windows().empty());
}

// The play window's graphics device cannot start: the driver shows the menu again on the screen the
// world was started from, the error in its status line and, whole, on standard error once.
TEST(WorldViewer, AGraphicsDeviceThatCannotStartBringsTheMenuBackWithTheError) {
  ViewerRig rig;
  gpu::RecordingBackend refusing(gpu::RecordingOptions{.device_failure = "no device on this machine"});
  rig.machine.factory.set(gpu::Backend::Vulkan, [&refusing](const gpu::InstanceDescriptor& descriptor) {
    return refusing.create_instance(descriptor);
  });
  std::unique_ptr<PreparedPlaySession> session = rig.prepare();
  ASSERT_TRUE(session);
  LaunchSlot slot{LaunchSlot::kPresent, 7, LaunchKind::SavedWorld};
  slot.request =
      std::make_unique<LaunchRequest>(LaunchRequest{SavedWorldLaunch{world_tasks::box_session(std::move(session))}});
  std::optional<LaunchSlot> launch(std::move(slot));
  ScriptedMenuLog log;
  DriverParts parts;
  parts.create_event_loop = [&rig]() -> Result<std::unique_ptr<platform::EventLoop>> {
    return std::make_unique<WorldViewerBorrowedLoop>(rig.loop);
  };
  parts.create_menu = [&log, &launch](MenuModelStart start) {
    log.video = start.video;
    return std::make_unique<LaunchingMenu>(log, std::move(launch));
  };
  parts.run_play = [&rig](platform::EventLoop& loop, LaunchSlot& played, MenuModelHandle& menu) {
    SavedWorldLaunch& saved = std::get<SavedWorldLaunch>(played.request->kind);
    return start_world_from_menu(loop, world_tasks::unbox_session(std::move(saved.session)), menu.audio_handle(),
                                 menu.hud_hidden(), menu.screenshot_writer(), rig.services());
  };
  ::testing::internal::CaptureStderr();
  const Result<void> ran = run_application(LaunchOptions{rig.game, std::nullopt}, parts);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ran) << ran.error().to_string();

  EXPECT_EQ(log.runs, 2);
  EXPECT_EQ(log.screens, std::vector<std::uint8_t>{7});
  ASSERT_EQ(log.status_lines.size(), 1u);
  ASSERT_TRUE(log.status_lines[0]);
  const std::string& status = *log.status_lines[0];
  EXPECT_TRUE(status.starts_with("could not initialize a graphics backend:")) << status;
  EXPECT_THAT(status, HasSubstr("no device on this machine"));
  std::size_t reports = 0;
  for (std::size_t at = errors.find(status); at != std::string::npos; at = errors.find(status, at + 1))
    reports += at == 0 || errors[at - 1] == '\n';
  EXPECT_EQ(reports, 1u) << errors;
}

// What the game's rules could not do reaches standard error once a frame takes it. A rule failing
// alike frame after frame is told once, and its count once the session is over; a changed line is
// told at once.
TEST(WorldViewer, TheGamesStatusLinesAndWarningsGoToStandardErrorOnceWithTheirCount) {
  ViewerRig rig;
  testing::StoppedStderrClock stopped;
  bool emptied = false;
  int pushed = 0;
  rig.script = [&](WorldViewer& viewer, platform::ActiveEventLoop& loop) {
    GameMessages& messages = viewer.loaded_game().messages;
    if (pushed < 31) {
      messages.status.push_back("player damage type: unknown damage type voxelmoor:drown");
      if (++pushed == 1) messages.warnings.push_back("block loot for voxelmoor:stone: block loot table unavailable");
      if (pushed == 31) messages.status.push_back("player damage type: unknown damage type voxelmoor:fall");
    } else {
      emptied = messages.status.empty() && messages.warnings.empty();
      loop.exit();
    }
  };
  const ViewerOutcome outcome = rig.run(rig.prepare());
  EXPECT_NE(outcome.code, ViewerOutcome::Code::MenuWithError) << outcome_text(outcome);
  EXPECT_TRUE(emptied);
  std::vector<std::string> told;
  for (const std::string& line : testing::lines_of(rig.err))
    if (line.starts_with("player damage") || line.starts_with("block loot")) told.push_back(line);
  EXPECT_EQ(told, (std::vector<std::string>{
                      "player damage type: unknown damage type voxelmoor:drown",
                      "block loot for voxelmoor:stone: block loot table unavailable",
                      "player damage type: unknown damage type voxelmoor:fall",
                      "player damage type: unknown damage type voxelmoor:drown (repeated 30 more times)",
                  }))
      << rig.err;
}

TEST(WorldViewer, AMinimisedWindowStillSimulatesButAsksNoRedraw) {
  ViewerRig rig;
  std::vector<std::uint64_t> tick_log;
  std::vector<int> redraws;
  std::optional<platform::ControlFlow> flow;
  platform::Instant now{};
  rig.script = [&](WorldViewer& viewer, platform::ActiveEventLoop& loop) {
    if (rig.idle_batches == 1 && tick_log.empty()) {
      rig.loop.push(platform::event::Resized{{0, 0}});
      tick_log.push_back(ticks(viewer));
      return;
    }
    if (rig.idle_batches >= 2) {
      tick_log.push_back(ticks(viewer));
      redraws.push_back(rig.loop.window().redraw_requests);
      flow = loop.control_flow();
      now = rig.clock.clock()();
    }
    if (rig.idle_batches == 4) loop.exit();
  };
  const ViewerOutcome outcome = rig.run(rig.prepare());
  ASSERT_GE(tick_log.size(), 3u) << outcome_text(outcome) << rig.err;
  EXPECT_EQ(tick_log.back(), 4u);
  EXPECT_EQ(redraws.front(), redraws.back());
  ASSERT_TRUE(flow);
  EXPECT_EQ(flow->kind, platform::ControlFlow::Kind::WaitUntil);
  EXPECT_EQ(flow->until, now + 50ms);
}

// ---- mouse look

platform::WindowEvent viewer_button(platform::MouseButton which, bool pressed) {
  return platform::event::MouseInput{pressed ? platform::ElementState::Pressed : platform::ElementState::Released,
                                     which};
}

TEST(WorldViewer, MouseLookTurnsTheCameraAndTheGameAndWWalksTheWayTheViewFaces) {
  ViewerRig rig;
  rig.with_gui = true;
  struct Look {
    float game_yaw, game_pitch, published_yaw, published_pitch, camera_yaw, camera_pitch;
  };
  const auto look_of = [](const WorldViewer& viewer) {
    const LoadedGame& game = viewer.loaded_game();
    const PlayerPlacement& copy = game.published_view()->placement;
    return Look{game.player.yaw, game.player.pitch, copy.yaw, copy.pitch, viewer.render.yaw, viewer.render.pitch};
  };
  std::optional<bool> captured;
  float start_yaw = 0, start_pitch = 0;
  std::optional<Look> at_once, after_tick, after_second_motion;
  std::array<double, 3> walk_start{}, walk_end{};
  std::uint64_t mark = 0;
  int phase = 0;
  rig.script = [&](WorldViewer& viewer, platform::ActiveEventLoop& loop) {
    const LoadedGame& game = viewer.loaded_game();
    switch (phase) {
      case 0:
        // A click in the window captures the cursor; the motion then comes as raw device motion.
        rig.loop.push(viewer_button(platform::MouseButton::Left, true));
        rig.loop.push(viewer_button(platform::MouseButton::Left, false));
        phase = 1;
        break;
      case 1:
        if (ticks(viewer) < 2) break;
        captured = viewer.input.cursor.captured;
        start_yaw = game.player.yaw;
        start_pitch = game.player.pitch;
        rig.loop.push_motion(600, -100);
        mark = ticks(viewer);
        phase = 2;
        break;
      case 2:
        // The motion came in this batch, before any tick: the camera already follows.
        at_once = look_of(viewer);
        phase = 3;
        break;
      case 3:
        if (ticks(viewer) < mark + 2) break;
        after_tick = look_of(viewer);
        rig.loop.push_motion(3000, 0);
        mark = ticks(viewer);
        phase = 4;
        break;
      case 4:
        if (ticks(viewer) < mark + 2 || !rig.ground_ready(viewer, loop)) break;
        after_second_motion = look_of(viewer);
        walk_start = game.player.position;
        rig.loop.push(key(KeyCode::KeyW));
        mark = ticks(viewer);
        phase = 5;
        break;
      case 5:
        if (ticks(viewer) < mark + 12) break;
        walk_end = game.player.position;
        loop.exit();
        break;
    }
  };
  const ViewerOutcome outcome = rig.run(rig.prepare());
  ASSERT_FALSE(rig.ground_never_came) << rig.err;
  ASSERT_TRUE(after_second_motion) << outcome_text(outcome) << rig.err;
  EXPECT_EQ(captured, true);

  // 600 px at the default sensitivity is a quarter turn, 100 px up 15 degrees up.
  const auto [yaw_change, pitch_change] = play_input::look_change(600, -100, VideoSettings{});
  EXPECT_NEAR(yaw_change, 1.5707964f, 1e-5f);
  EXPECT_NEAR(pitch_change, 0.2617994f, 1e-5f);
  EXPECT_FLOAT_EQ(at_once->camera_yaw, start_yaw + yaw_change);
  EXPECT_FLOAT_EQ(at_once->camera_pitch, start_pitch + pitch_change);
  for (const Look& look : {*after_tick}) {
    EXPECT_FLOAT_EQ(look.game_yaw, start_yaw + yaw_change);
    EXPECT_FLOAT_EQ(look.game_pitch, start_pitch + pitch_change);
    EXPECT_FLOAT_EQ(look.published_yaw, look.game_yaw);
    EXPECT_FLOAT_EQ(look.published_pitch, look.game_pitch);
    EXPECT_FLOAT_EQ(look.camera_yaw, look.game_yaw);
    EXPECT_FLOAT_EQ(look.camera_pitch, look.game_pitch);
  }
  // Five quarter turns more: the view faces a quarter turn on from where the first motion left it,
  // and stays there once the ticks have taken the motion.
  const float yaw = after_second_motion->game_yaw;
  EXPECT_NEAR(yaw, start_yaw + 6 * 1.5707964f, 1e-4f);
  EXPECT_FLOAT_EQ(after_second_motion->camera_yaw, yaw);
  EXPECT_FLOAT_EQ(after_second_motion->published_yaw, yaw);

  // W walks along the view's horizontal direction.
  const double dx = walk_end[0] - walk_start[0];
  const double dz = walk_end[2] - walk_start[2];
  const double walked = std::hypot(dx, dz);
  ASSERT_GT(walked, 0.5) << rig.err;
  EXPECT_NEAR(dx / walked, std::sin(yaw), 1e-3);
  EXPECT_NEAR(dz / walked, -std::cos(yaw), 1e-3);
}

// ---- the hand

TEST(WorldViewer, TheFirstPersonArmRisesIntoViewAndIsDrawn) {
  ViewerRig rig;
  rig.with_gui = true;
  std::optional<FirstPersonState> state;
  std::optional<Mat4> right;
  std::vector<std::string> passes;
  rig.script = [&](WorldViewer& viewer, platform::ActiveEventLoop& loop) {
    if (ticks(viewer) < 20 || !viewer.render.renderer) return;
    const FirstPersonPass& hands = viewer.render.renderer->first_person;
    state = hands.state;
    right = hands.written_transforms[0];
    passes = render_testing::lines_starting(rig.machine.backend.trace(), {"begin_render_pass \"first-person pass\""});
    loop.exit();
  };
  const ViewerOutcome outcome = rig.run(rig.prepare());
  ASSERT_TRUE(state) << outcome_text(outcome) << rig.err;
  // The empty main hand has settled: the bare arm stands where the first-person rules put it, not
  // lowered out of the picture.
  EXPECT_TRUE(state->visible);
  EXPECT_FALSE(state->main_hand_has_stack);
  EXPECT_FLOAT_EQ(state->main_equip, 0.0f);
  EXPECT_TRUE(right);
  EXPECT_FALSE(passes.empty());
}

// ---- the locked-chest notice

TEST(WorldViewer, AChestTheGameRefusedAsLockedIsNoticedInTheFrameTheInterfaceDraws) {
  ViewerRig rig;
  std::optional<Shared<LockNotice>> shown, kept;
  rig.script = [&](WorldViewer& viewer, platform::ActiveEventLoop& loop) {
    LoadedGame& game = viewer.loaded_game();
    if (rig.idle_batches == 1) {
      EXPECT_FALSE(viewer.frame.locked_notice);
      LockedChestNotice refused;
      refused.title = NbtTag(TarnString(u"Vault"));
      refused.tick = 12;
      refused.double_chest = 1;
      game.chests.locked_notice = Shared<LockedChestNotice>::make(refused);
    } else if (rig.idle_batches == 2) {
      shown = viewer.frame.locked_notice;
    } else if (rig.idle_batches == 3) {
      kept = viewer.frame.locked_notice;
      loop.exit();
    }
  };
  const ViewerOutcome outcome = rig.run(rig.prepare());
  ASSERT_TRUE(shown) << outcome_text(outcome) << rig.err;
  EXPECT_EQ((*shown)->start_tick, 12u);
  EXPECT_TRUE((*shown)->double_chest);
  EXPECT_EQ((*shown)->custom_name, NbtTag(TarnString(u"Vault")));
  // The same refusal keeps its record from frame to frame.
  ASSERT_TRUE(kept);
  EXPECT_EQ(&**kept, &**shown);
}

// ---- sounds and the listener

TEST(WorldViewer, TheFramesCuesGoOutInTheGamesOrderAndOnlyFiniteListenersArePublished) {
  ViewerRig rig;
  auto [requests, receiver] = unbounded_channel<AudioRequest>();
  AudioHandle handle;
  handle.requests = std::move(requests);
  std::size_t listeners_before = 0;
  std::size_t listeners_after_nan = 0;
  std::size_t listeners_after_move = 0;
  rig.script = [&](WorldViewer& viewer, platform::ActiveEventLoop& loop) {
    LoadedGame& game = viewer.loaded_game();
    if (rig.idle_batches == 1) {
      // A lever click stamped 5 follows a button stamped 7 in the game's queues.
      game.queues.button_sounds.push(ButtonSound{"voxelmoor:stone_button", 1, 7, {}, 1});
      game.queues.lever_sounds.push(LeverSound{1, 5, {}, 1});
      game.queues.button_sounds.push(ButtonSound{"voxelmoor:stone_button", 1, 8, {}, 0});
      rig.audio->sent.clear();
    } else if (rig.idle_batches == 2) {
      listeners_before = rig.audio->listeners.size();
      PlayerView& view = game.published_view_mut().player_view;
      view.current_position[0] = std::nan("");
      viewer.publish_listener();
      listeners_after_nan = rig.audio->listeners.size();
      view.current_position[0] = view.previous_position[0] = 3.0;
      viewer.publish_listener();
      listeners_after_move = rig.audio->listeners.size();
      loop.exit();
    }
  };
  const ViewerOutcome outcome = rig.run(rig.prepare(), std::move(handle));
  EXPECT_EQ(rig.audio->sent, (std::vector<std::string>{"3", "2", "2"})) << outcome_text(outcome) << rig.err;
  EXPECT_GT(listeners_before, 0u);
  EXPECT_EQ(listeners_after_nan, listeners_before);
  EXPECT_EQ(listeners_after_move, listeners_before + 1);
  EXPECT_TRUE(std::isfinite(rig.audio->listeners.back().x));
}

TEST(WorldViewer, TheSoundSlidersReachTheAudioThreadThroughTheHandlesCells) {
  ViewerRig rig;
  rig.with_gui = true;
  auto [requests, receiver] = unbounded_channel<AudioRequest>();
  AudioHandle handle;
  handle.requests = std::move(requests);
  const VolumeCells cells = handle.cells;
  std::optional<bool> same_cells;
  rig.script = [&](WorldViewer& viewer, platform::ActiveEventLoop& loop) {
    const GameGui& gui = *viewer.game_gui();
    same_cells = true;
    for (std::size_t i = 0; i < kVolumeCellCount; ++i) same_cells = *same_cells && &*gui.volume_cells[i] == &*cells[i];
    loop.exit();
  };
  const ViewerOutcome outcome = rig.run(rig.prepare(), std::move(handle));
  ASSERT_TRUE(same_cells) << outcome_text(outcome) << rig.err;
  EXPECT_TRUE(*same_cells);
  EXPECT_EQ(rig.audio->attached, 1u);
}

// ---- the underwater overlay

TEST(WorldViewer, TheUnderwaterOverlayNamesWhatIsWrongWithIt) {
  testing::TempDir dir;
  struct Case {
    std::optional<std::vector<std::uint8_t>> png;
    std::string error;
  };
  const std::string path = "assets/voxelmoor/textures/misc/underwater.png";
  const std::vector<std::uint8_t> broken{0x89, 'P', 'N', 'G', 0, 0};
  for (const Case& c : {Case{std::nullopt, "missing " + path}, Case{broken, path + ": "}}) {
    testing::GameFolderBuilder installation;
    if (c.png) installation.client_entry(path, std::span<const std::uint8_t>(*c.png));
    const fs::path root = installation.write(dir / (c.png ? "broken" : "missing"));
    Result<GameResources> resources = GameResources::open(GameFolder{root});
    ASSERT_TRUE(resources) << resources.error().to_string();
    const Result<RgbaImage> overlay = world_viewer::load_underwater_overlay(*resources);
    ASSERT_FALSE(overlay);
    EXPECT_TRUE(overlay.error().to_string().starts_with(c.error)) << overlay.error().to_string();
  }
  const fs::path good =
      testing::GameFolderBuilder().client_entry(path, testing::solid_png(4, 4, {0, 0, 255, 128})).write(dir / "good");
  Result<GameResources> resources = GameResources::open(GameFolder{good});
  ASSERT_TRUE(resources);
  const Result<RgbaImage> overlay = world_viewer::load_underwater_overlay(*resources);
  ASSERT_TRUE(overlay) << overlay.error().to_string();
  EXPECT_EQ(overlay->width, 4u);
}

}  // namespace
}  // namespace loam
