// The whole program in process on the fake window layer, over a synthetic game folder with a saved
// world and a resource pack: driven only by window events, watched only through the texts of the
// frames it presents and the settings file it writes.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <optional>
#include <thread>

#include "app/driver/app_driver.h"
#include "app/driver/menu_model.h"
#include "app/tests/program_frames.h"
#include "gui/settings.h"
#include "testing/fake_window.h"
#include "testing/png.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"
#include "testing/world_builder.h"

namespace loam {
namespace {

using namespace std::chrono_literals;
using platform::KeyCode;
using testing::FakeEventLoop;
using testing::FrameText;
using testing::PresentedFrame;
namespace ev = platform::event;

constexpr std::int32_t kProgramScenariosScale = static_cast<std::int32_t>(testing::kProgramGuiScale);

// The menu's time: the steady clock, until a test holds it at one instant and moves it by hand.
// Released, it runs on from where it was held, never back.
struct HeldClock {
  std::optional<platform::Instant> held;
  std::chrono::nanoseconds ahead{0};
  platform::Instant now() const { return held ? *held : std::chrono::steady_clock::now() + ahead; }
  void hold() { held = now(); }
  void advance(std::chrono::nanoseconds by) { *held += by; }
  void release() {
    const platform::Instant running = std::chrono::steady_clock::now() + ahead;
    if (*held > running) ahead += *held - running;
    held.reset();
  }
};

// One step of a scenario: it looks at the newest frame and, once that shows what it waits for,
// queues its events and answers true.
struct Step {
  std::string what;
  std::function<bool(FakeEventLoop&, const PresentedFrame&)> act;
};

class ProgramScenario : public ::testing::Test {
 protected:
  ProgramScenario() : env_("APPDATA", (dir_ / "appdata").string()) {
    game_ = testing::program_fixture().write(dir_ / "game");
    testing::WorldBuilder(game_ / "saves" / "World").level(testing::WorldBuilder::level_data());
    const std::vector<std::uint8_t> icon = testing::solid_png(64, 64, {0, 255, 0, 255});
    std::ofstream(game_ / "saves" / "World" / "icon.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(icon.data()), std::ssize(icon));
    std::filesystem::create_directories(game_ / "resourcepacks" / "mine");
    std::ofstream(game_ / "resourcepacks" / "mine" / "pack.tdmeta") << R"({"pack": {"description": "Mine"}})";
  }

  // Runs the program through `steps`, then closes its window; the program must end by itself.
  void run(std::vector<Step> steps) {
    std::size_t next = 0;
    std::string last_texts;
    // Only a hang runs into this, which then names its step: a loaded machine (the stress runs) stretches
    // a scenario of the debug build to minutes, and ctest ends the test at 300 s without a word.
    const auto deadline = std::chrono::steady_clock::now() + 240s;
    DriverParts parts;
    parts.clock = [this] { return clock.now(); };
    parts.create_menu = [this](MenuModelStart start) {
      start.before_world_preparation = before_world_preparation;
      return create_menu_model(std::move(start));
    };
    parts.create_event_loop = [&]() -> Result<std::unique_ptr<platform::EventLoop>> {
      auto loop = std::make_unique<FakeEventLoop>();
      loop->max_batches = 1'000'000;
      loop->on_idle = [&, closed = false](FakeEventLoop& l) mutable {
        // A step that never sees its frame fails the test instead of holding up the suite.
        if (std::chrono::steady_clock::now() > deadline) {
          l.exit();
          return;
        }
        if (!closed && !l.windows().empty() && !l.window().frames.empty()) {
          // Every frame presented since the last look is looked at in turn, so that a text shown
          // for a frame or two only (a status line that a later notice replaces) is seen. One step
          // at most is taken per look, so that what it did is handled before the next.
          std::vector<PresentedFrame>& frames = l.window().frames;
          auto looked = frames.begin();
          if (next == steps.size()) {
            l.push(ev::CloseRequested{});
            closed = true;
          } else {
            for (; looked != frames.end(); ++looked) {
              if (steps[next].act(l, *looked)) {
                ++next;
                break;
              }
              last_texts = testing::describe_texts(*looked);
            }
          }
          // The frames looked at go, the newest stays for the next look; they would fill the memory.
          frames.erase(frames.begin(), std::min(looked, frames.end() - 1));
        }
        std::this_thread::sleep_for(1ms);
        l.push_wake();
      };
      return loop;
    };
    LaunchOptions options;
    options.game_folder = game_;
    options.resource_packs = command_line_packs;
    const Result<void> ran = run_application(std::move(options), parts);
    ASSERT_TRUE(ran) << ran.error().to_string() << "\nwaiting for: " << (next < steps.size() ? steps[next].what : "")
                     << "\nlast frame: " << last_texts;
    EXPECT_EQ(next, steps.size()) << "waiting for: " << steps[next].what << "\nlast frame: " << last_texts;
  }

  Settings saved_settings() {
    const std::string saved = testing::read_text(dir_ / "appdata" / "VoxelmoorLoam" / "options.json");
    Result<Settings> settings =
        Settings::from_json(std::span(reinterpret_cast<const std::uint8_t*>(saved.data()), saved.size()));
    EXPECT_TRUE(settings) << saved;
    return settings ? *settings : Settings{};
  }

  static void move(FakeEventLoop& loop, std::int32_t gx, std::int32_t gy) {
    loop.push(ev::CursorMoved{{gx * kProgramScenariosScale + 1.0, gy * kProgramScenariosScale + 1.0}});
  }
  static void button(FakeEventLoop& loop, platform::ElementState state) {
    loop.push(ev::MouseInput{state, platform::MouseButton::Left});
  }
  static void click(FakeEventLoop& loop, std::int32_t gx, std::int32_t gy) {
    move(loop, gx, gy);
    button(loop, platform::ElementState::Pressed);
    button(loop, platform::ElementState::Released);
  }
  static void key(FakeEventLoop& loop, KeyCode code) {
    ev::KeyboardInput input;
    input.key = code;
    loop.push(input);
    input.state = platform::ElementState::Released;
    loop.push(input);
  }
  // Each character as the text of a key press.
  static void type(FakeEventLoop& loop, std::string_view text) {
    for (char c : text) {
      ev::KeyboardInput input;
      input.text = std::string(1, c);
      loop.push(std::move(input));
    }
  }

  // Waits for `shown` and clicks its middle.
  static Step press(std::string label) {
    return {"a text " + label, [label](FakeEventLoop& loop, const PresentedFrame& frame) {
              const std::optional<FrameText> found = testing::find_text(frame, label);
              if (!found) return false;
              click(loop, found->centre_x(), found->centre_y());
              return true;
            }};
  }
  // Waits until the frame shows `text` (or a text starting with it), then runs `then`.
  static Step when_shown(std::string text, std::function<void(FakeEventLoop&, const FrameText&)> then = {},
                         bool prefix = false) {
    return {"a text " + text, [text, then = std::move(then), prefix](FakeEventLoop& loop, const PresentedFrame& frame) {
              const std::optional<FrameText> found = testing::find_text(frame, text, prefix);
              if (!found) return false;
              if (then) then(loop, *found);
              return true;
            }};
  }
  // Drags the slider under `label` from its middle to the window's edge.
  static Step drag(std::string label, bool to_right) {
    return when_shown(
        label,
        [to_right](FakeEventLoop& loop, const FrameText& found) {
          move(loop, found.centre_x(), found.centre_y());
          button(loop, platform::ElementState::Pressed);
          move(loop, to_right ? 1280 / kProgramScenariosScale - 2 : 1, found.centre_y());
          button(loop, platform::ElementState::Released);
        },
        true);
  }

  static Step key_step(KeyCode code) {
    return {"key", [code](FakeEventLoop& loop, const PresentedFrame&) {
              key(loop, code);
              return true;
            }};
  }

  testing::TempDir dir_;
  testing::ScopedEnv env_;
  std::filesystem::path game_;
  std::function<void()> before_world_preparation;
  std::optional<std::vector<std::filesystem::path>> command_line_packs;
  // Read and moved only on the event loop's thread.
  HeldClock clock;
};

// Holds each world preparation until the test lets it go (at most a while, so a failed test ends).
struct PreparationGate {
  std::promise<void> open;
  std::shared_future<void> opened = open.get_future().share();
  std::atomic<int> started{0};
  std::function<void()> hook() {
    return [this] {
      ++started;
      opened.wait_for(30s);
    };
  }
};

// A step that acts at once, whatever the frame shows.
Step now(std::string what, std::function<void(FakeEventLoop&)> act) {
  return {std::move(what), [act = std::move(act)](FakeEventLoop& loop, const PresentedFrame&) {
            act(loop);
            return true;
          }};
}

TEST_F(ProgramScenario, ASecondClickOnAWorldRowShowsTheJoiningScreen) {
  PreparationGate gate;
  before_world_preparation = gate.hook();
  std::int32_t row_x = 0, row_y = 0;
  run({press("Singleplayer"),
       when_shown("Synthetic",
                  [&](FakeEventLoop& loop, const FrameText& row) {
                    row_x = row.centre_x();
                    row_y = row.centre_y();
                    clock.hold();
                    click(loop, row_x, row_y);
                  }),
       // Well inside the double-click window, however slowly the machine runs.
       now("the second click",
           [&](FakeEventLoop& loop) {
             clock.advance(100ms);
             click(loop, row_x, row_y);
           }),
       now("time running again", [&](FakeEventLoop&) { clock.release(); }),
       when_shown("Joining world...", [&](FakeEventLoop&, const FrameText&) { gate.open.set_value(); }),
       // The preparation's answer brings the list back.
       when_shown("Play Selected World")});
  EXPECT_EQ(gate.started, 1);
}

TEST_F(ProgramScenario, CreateNewWorldTakesANameAndASeedAcrossItsTabsAndCancels) {
  int tabs = 0;
  run({press("Singleplayer"),
       press("Create New World"),
       when_shown("New World",
                  [](FakeEventLoop& loop, const FrameText& name) {
                    click(loop, name.centre_x(), name.centre_y());
                    loop.push(ev::ModifiersChanged{platform::kModControl});
                    key(loop, KeyCode::KeyA);
                    loop.push(ev::ModifiersChanged{0});
                    type(loop, "My World");
                  }),
       // The save folder below the field follows the name.
       when_shown("Save folder: My World"),
       press("World"),
       when_shown("Seed for the world generator"),
       // Tab moves the focus on until the seed field takes the typed digits.
       {"the seed field",
        [&, idle = 0](FakeEventLoop& loop, const PresentedFrame& frame) mutable {
          if (testing::find_text(frame, "42")) return true;
          // One attempt per few frames, so that each shows before the next.
          if (idle++ % 200 != 0) return false;
          if (++tabs > 20) return true;
          key(loop, KeyCode::Tab);
          type(loop, "42");
          return false;
        }},
       press("More"),
       when_shown("Game Rules"),
       press("Game"),
       when_shown("My World"),
       press("Cancel"),
       when_shown("Select World")});
  EXPECT_LE(tabs, 20) << "Tab never reached the seed field";
}

TEST_F(ProgramScenario, OptionSlidersDraggedToTheirEndsAreShownAndWrittenToTheSettingsFile) {
  run({press("Options..."), press("Video Settings..."), drag("Max Framerate: ", true),
       when_shown("Max Framerate: Unlimited"), press("Done"), when_shown("Music & Sounds..."),
       press("Music & Sounds..."), drag("master: ", false), when_shown("master: OFF"), press("Done"),
       when_shown("Music & Sounds...")});
  const Settings settings = saved_settings();
  EXPECT_EQ(settings.video.max_fps, 260);
  EXPECT_EQ(settings.sound.volumes[0], 0.0);
  EXPECT_EQ(settings.sound.volumes[1], 1.0);
}

TEST_F(ProgramScenario, AClickOnAnAvailablePackSelectsItAfterTheReload) {
  std::int32_t selected_column = 0;
  run({press("Options..."),
       press("Resource Packs..."),
       when_shown("Selected", [&](FakeEventLoop&, const FrameText& heading) { selected_column = heading.centre_x(); }),
       press("mine"),
       {"the pack under Selected", [&](FakeEventLoop&, const PresentedFrame& frame) {
          const std::optional<FrameText> pack = testing::find_text(frame, "mine");
          return pack && std::abs(pack->left - selected_column) < 80;
        }}});
  const Settings settings = saved_settings();
  ASSERT_EQ(settings.resource_packs.size(), 1u);
  EXPECT_EQ(settings.resource_packs.front().filename(), "mine");
}

TEST_F(ProgramScenario, APackNamedOnTheCommandLineThatFailsIsNamedInTheStatusLineAndTheTitleShows) {
  // The fake window offers the GPU renderer no surface: it fails, before the load or after it as the
  // machine goes, and the pack failure holds the status line either way.
  std::ofstream(dir_ / "broken.zip") << "not a zip";
  command_line_packs = std::vector<std::filesystem::path>{dir_ / "broken.zip"};
  std::string status;
  run({when_shown(
           "Could not load the resource packs given with --resource-pack: ",
           [&](FakeEventLoop&, const FrameText& line) { status = line.text; }, true),
       when_shown("Singleplayer")});
  EXPECT_EQ(status,
            "Could not load the resource packs given with --resource-pack: broken.zip: Resource pack is not a valid "
            "ZIP: Not a zip archive");
}

TEST_F(ProgramScenario, ASearchedLanguageIsChosenWithTheArrowAndEnter) {
  run({press("Options..."),
       press("Language..."),
       when_shown("English (United States)"),
       now("the search", [](FakeEventLoop& loop) { type(loop, "deu"); }),
       {"only the second language",
        [](FakeEventLoop& loop, const PresentedFrame& frame) {
          if (!testing::find_text(frame, "Deutsch (Deutschland)") ||
              testing::find_text(frame, "English (United States)"))
            return false;
          key(loop, KeyCode::ArrowDown);
          key(loop, KeyCode::Enter);
          return true;
        }},
       // Back on the options, and the German quit button once the language has loaded.
       when_shown("Music & Sounds..."),
       key_step(KeyCode::Escape),
       when_shown("Spiel beenden")});
  EXPECT_EQ(saved_settings().language, "de_de");
}

TEST_F(ProgramScenario, TheKeyboardAloneStartsTheFirstWorldLeavesOptionsAndSavesFullscreen) {
  PreparationGate gate;
  before_world_preparation = gate.hook();
  const auto highlighted = [](const PresentedFrame& frame, const FrameText& label) {
    return testing::gui_pixel(frame, label.left - 4, label.centre_y()) == 0x0000FFu;
  };
  bool fullscreen = false;
  run({when_shown("Singleplayer", [](FakeEventLoop& loop, const FrameText&) { key(loop, KeyCode::Tab); }),
       {"Singleplayer focused",
        [&](FakeEventLoop& loop, const PresentedFrame& frame) {
          const std::optional<FrameText> label = testing::find_text(frame, "Singleplayer");
          if (!label || !highlighted(frame, *label)) return false;
          key(loop, KeyCode::Enter);
          return true;
        }},
       when_shown("Select World", [](FakeEventLoop& loop, const FrameText&) { key(loop, KeyCode::ArrowDown); }),
       // The selection enables Play Selected World.
       {"the first world selected",
        [&](FakeEventLoop& loop, const PresentedFrame& frame) {
          const std::optional<FrameText> play = testing::find_text(frame, "Play Selected World");
          if (!play || testing::gui_pixel(frame, play->left - 4, play->centre_y()) != 0xFF0000u) return false;
          key(loop, KeyCode::Enter);
          return true;
        }},
       when_shown("Joining world...", [&](FakeEventLoop&, const FrameText&) { gate.open.set_value(); }),
       when_shown("Play Selected World", [](FakeEventLoop& loop, const FrameText&) { key(loop, KeyCode::Escape); }),
       press("Options..."),
       when_shown("Music & Sounds...", [](FakeEventLoop& loop, const FrameText&) { key(loop, KeyCode::Escape); }),
       when_shown("Quit Game", [](FakeEventLoop& loop, const FrameText&) { key(loop, KeyCode::F11); }),
       {"full screen", [&](FakeEventLoop& loop, const PresentedFrame&) {
          fullscreen = loop.window().fullscreen == platform::FullscreenMode::Borderless;
          return fullscreen;
        }}});
  EXPECT_EQ(gate.started, 1);
  EXPECT_TRUE(fullscreen);
  EXPECT_TRUE(saved_settings().video.fullscreen);
}

}  // namespace
}  // namespace loam
