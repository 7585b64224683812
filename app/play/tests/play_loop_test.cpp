#include "app/play/play_loop.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/play/tests/play_fakes.h"
#include "hud/game_gui.h"
#include "testing/fake_window.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

using Log = std::vector<std::string>;

// A game whose stages only write their names, with one sound event in every drain.
class LoggingGame final : public PlayGame {
 public:
  explicit LoggingGame(std::shared_ptr<Log> log) : log_(std::move(log)) {}

  void push_input(PlayerInput) override { log_->push_back("input"); }
  void set_fov_effect_scale(float) override {}
  void set_sprint_window(std::uint8_t) override {}
  const Shared<PublishedView>& published() const override { return published_; }
  float partial_tick() const override { return 0.0f; }
  FrameView take_snapshot() override { return FrameView{}; }
  Result<void> advance(FrameDuration elapsed) override {
    log_->push_back(fmt::format("advance {}", elapsed.nanos / 1'000'000));
    // Every tick publishes a new snapshot, as the games do.
    published_ = Shared<PublishedView>::make();
    return {};
  }
  GameSounds drain_events(PlayGui* gui, const FrameView&) override {
    log_->push_back(gui != nullptr ? "drain with interface" : "drain");
    GameSounds sounds;
    sounds.sound_events = {SoundRecord{.sound = SoundText::fixed("ambient.cave")}};
    return sounds;
  }

 private:
  std::shared_ptr<Log> log_;
  Shared<PublishedView> published_ = Shared<PublishedView>::make();
};

// The audio side, writing into the same log so that the order across the seams shows.
class LoggingAudio final : public PlayAudio {
 public:
  explicit LoggingAudio(std::shared_ptr<Log> log) : log_(std::move(log)) {}

  void attach_output(std::optional<AudioHandle>& slot, AudioHandle handle,
                     std::span<const double, audio::kSoundSettingCount>) override {
    slot = std::move(handle);
  }
  void write_listener(const ListenerState&, const ListenerPosition&) override { log_->push_back("listener"); }
  void send_game_sounds(AudioHandle&, const GameSounds& sounds) override {
    log_->push_back(fmt::format("sounds {}", sounds.sound_events.size()));
  }

 private:
  std::shared_ptr<Log> log_;
};

// The loop with a plain window of its own and nothing to draw. With `frames`, its frames, the GPU's
// answer and what the loop does between frames go there: `gpu_busy` answers whether a frame now
// would wait for the GPU.
class TestLoop final : public PlayLoop {
 public:
  using PlayLoop::PlayLoop;

  std::shared_ptr<Log> frames;
  std::function<bool()> gpu_busy;

 protected:
  void open_window(platform::ActiveEventLoop& loop) override {
    if (input.cursor.window) return;
    Result<platform::WindowHandle> window = loop.create_window(platform::WindowAttributes{});
    if (!window) return fail(std::move(window).error());
    window_opened(std::move(*window));
  }
  void redraw(platform::ActiveEventLoop&) override {
    if (frames) frames->push_back("frame");
  }
  Result<void> render_frame() override { return {}; }
  bool frame_would_wait() override { return gpu_busy && gpu_busy(); }
  void between_frames(platform::ActiveEventLoop&) override {
    if (frames) frames->push_back("between frames");
  }
  void after_frame_step(platform::ActiveEventLoop& event_loop) override {
    if (!frames) return;
    const platform::ControlFlow flow = event_loop.control_flow();
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(flow.until - services.clock());
    frames->push_back(fmt::format("wake in {} ms", wait.count()));
  }
};

struct Rig {
  testing::TempDir dir;
  testing::SteppedClock clock;
  testing::FakeEventLoop events;
  std::shared_ptr<Log> log = std::make_shared<Log>();
  std::function<void(TestLoop&, int)> each_step;
  std::shared_ptr<Log> frames;
  std::function<bool(int)> gpu_busy;  // by step

  ViewerOutcome run(PlayLoopOptions options, bool with_interface, bool menu_open = false) {
    PlayServices services;
    services.audio = std::make_shared<LoggingAudio>(log);
    services.clock = clock.clock();
    TestLoop loop(options, std::make_unique<LoggingGame>(log), services, VideoSettings{});
    auto [requests, receiver] = unbounded_channel<AudioRequest>();
    std::unique_ptr<PlayGui> interface;
    if (with_interface) {
      auto gui_log = std::make_shared<testing::GuiLog>();
      interface = std::make_unique<testing::ScriptedPlayGui>(
          testing::fixture_game_gui(testing::fixture_gui_assets(dir)), gui_log);
      interface->gui().menu_open = menu_open;
    }
    loop.attach_interface(std::move(interface), AudioHandle{.requests = std::move(requests)}, false);
    int steps = 0;
    loop.frames = frames;
    if (gpu_busy) loop.gpu_busy = [&] { return gpu_busy(steps); };
    events.on_idle = [&](testing::FakeEventLoop& idle) {
      clock.advance(50ms);
      if (each_step) each_step(loop, ++steps);
      idle.push_wake();
    };
    return loop.run(events, "test loop failed");
  }
};

TEST(PlayLoop, EachStepTicksThenDrainsThenPublishesTheListenerThenSendsTheSounds) {
  Rig rig;
  rig.each_step = [&](TestLoop& loop, int step) {
    if (step == 3) loop.loop->exit();
  };
  const ViewerOutcome outcome = rig.run(PlayLoopOptions::world_viewer(), false);
  EXPECT_EQ(outcome.code, ViewerOutcome::Code::BackToMenu);
  // Two steps 50 ms apart; the listener is published once, as it never moves.
  EXPECT_THAT(*rig.log, ElementsAre("advance 50", "drain", "listener", "sounds 1", "advance 50", "drain", "sounds 1"));
}

TEST(PlayLoop, WhilePausedOnlyTheDemoDrainsAndOnlyTheSavedWorldStepsBeforeItsWindow) {
  struct Case {
    PlayLoopOptions options;
    std::vector<std::string> paused_log;
  };
  for (const Case& c : {Case{PlayLoopOptions::world_viewer(), {}},
                        Case{PlayLoopOptions::game_window(),
                             {"drain with interface", "listener", "sounds 1", "drain with interface", "sounds 1"}}}) {
    Rig rig;
    rig.each_step = [&](TestLoop& loop, int step) {
      if (step == 3) loop.loop->exit();
    };
    rig.run(c.options, true, true);
    EXPECT_EQ(*rig.log, c.paused_log) << c.options.drain_while_paused;
  }

  // Before the first resume there is no window: only the saved world ticks.
  for (const bool saved_world : {true, false}) {
    const auto log = std::make_shared<Log>();
    testing::SteppedClock clock;
    PlayServices services;
    services.audio = std::make_shared<LoggingAudio>(log);
    services.clock = clock.clock();
    TestLoop loop(saved_world ? PlayLoopOptions::world_viewer() : PlayLoopOptions::game_window(),
                  std::make_unique<LoggingGame>(log), services, VideoSettings{});
    testing::FakeEventLoop events;
    loop.about_to_wait(events);
    EXPECT_EQ(log->empty(), !saved_world);
  }
}

TEST(PlayLoop, AFrameDueWhileTheGpuIsBusyWaitsForItAndTheGameGoesOnMeanwhile) {
  Rig rig;
  rig.frames = rig.log;
  // Each step is 50 ms on, so a frame is due at every one; the GPU is busy through steps 2 and 3.
  rig.gpu_busy = [](int step) { return step == 2 || step == 3; };
  rig.each_step = [&](TestLoop& loop, int step) {
    if (step == 6) loop.loop->exit();
  };
  rig.run(PlayLoopOptions::world_viewer(), false);
  std::vector<std::string> seen;
  for (const std::string& line : *rig.log)
    if (!line.starts_with("drain") && !line.starts_with("sounds") && line != "listener") seen.push_back(line);
  // The window's first frame, then the one of step 1; the frames due at steps 2 and 3 are held, the
  // loop asking again within 2 ms while the game goes on ticking, and step 4 asks for the frame again.
  EXPECT_THAT(seen, ElementsAre("frame", "advance 50", "wake in 8 ms", "frame", "advance 50", "between frames",
                                "wake in 2 ms", "advance 50", "between frames", "wake in 2 ms", "advance 50",
                                "wake in 8 ms", "frame", "advance 50", "wake in 8 ms"));
}

}  // namespace
}  // namespace loam
