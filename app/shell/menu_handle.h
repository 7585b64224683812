#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/launch_options.h"
#include "audio/audio_thread.h"
#include "core/error.h"
#include "core/shared.h"
#include "gui/menu_assets.h"
#include "gui/settings.h"
#include "menu/menu_screenshots.h"
#include "menu/menu_workers.h"
#include "platform/window.h"

// The records the driver, the menu and the play windows hand each other: the menu's start, its run
// and lasting model as the driver sees them, the launch slot and the outcome of a play run.
namespace loam {

// The game folder and resource-pack list that the menu starts with. The folder may be empty: no
// folder could be chosen, and the menu asks for one.
struct GameFolderChoice {
  std::filesystem::path game_folder;
  std::vector<std::filesystem::path> resource_packs;
  // The packs were named with "--resource-pack", not taken from the settings.
  bool packs_from_command_line = false;
};

// The positions (0 to 1) of the options screens' sliders, each end value exactly 0 or 1 and every
// value between at the middle of its step.
struct SliderPositions {
  double max_fps = 0;
  double menu_blur = 0;
  double render_distance = 0;
  double biome_blend = 0;
  double weather_radius = 0;
  double fov = 0;
  friend bool operator==(const SliderPositions&, const SliderPositions&) = default;
};

// The `MenuScreen` numbers the driver sets.
inline constexpr std::uint8_t kMenuScreenLoading = 0;
inline constexpr std::uint8_t kMenuScreenTitle = 5;

// The result of a play application.
struct ViewerOutcome {
  enum class Code : std::uint8_t { BackToMenu = 0, EndProgram = 1, MenuWithError = 2 };
  Code code = Code::EndProgram;
  // Code 0: what the play run leaves the menu.
  bool hud_hidden = false;
  VideoSettings video;
  // Code 2.
  std::optional<Error> error;
  // Play windows: code 0's asset set of the in-game interface, which replaces the menu's.
  std::optional<Shared<GuiAssets>> gui_assets;
};

// ---------------------------------------------------------------------------------------------------
// What the driver needs of the menu application. The menu module implements these over its
// `MenuModel` and `MenuApp`; tests implement them with a scripted menu.

// What the lasting model is created with.
struct MenuModelStart {
  GameFolderChoice folder;
  std::optional<std::string> language;
  VideoSettings video;
  std::array<double, kSoundCategoryCount> volumes{};
  std::string world_name;  // for `WorldCreation::new`: "New World"
  // program tests
  // Runs on the preparation worker before each world preparation, so a test can hold one in progress.
  std::function<void()> before_world_preparation;
};

// What a fresh `MenuApp` is built with besides the model. Its panorama position and speed come from
// the model; it starts with no window, renderer or pending work.
struct MenuRunStart {
  SliderPositions sliders;
  // The menu replaces it with its monitor's refresh interval once its window exists.
  std::chrono::nanoseconds frame_interval{16'666'666};
  // The frame deadline, the last input and the last panorama step.
  platform::Instant now{};
  // Where the menu's time windows read the time (the driver's clock).
  std::function<platform::Instant()> clock;
  // Wakes the loop from the menu's worker threads (a finished software frame, a worker result).
  platform::Waker waker;
};

enum class LaunchKind : std::uint8_t { SavedWorld, Demo };

// The launch slot of a finished menu run.
struct LaunchSlot {
  static constexpr std::uint8_t kPresent = 1;
  static constexpr std::uint8_t kEmpty = 2;
  std::uint8_t presence = kEmpty;
  std::uint8_t return_screen = 0;  // the `MenuScreen` to come back to after an error in play
  // Which play application the boxed `LaunchRequest` asks for.
  LaunchKind kind = LaunchKind::SavedWorld;
  // Play windows: the request itself, handed over to the play application, which consumes it.
  std::unique_ptr<LaunchRequest> request;
};

// One `MenuApp`, for one run of the event loop.
class MenuRun {
 public:
  virtual ~MenuRun() = default;
  // The menu's window handler; it asks the loop to exit after recording a launch or a fatal error,
  // or when the player quits.
  virtual platform::ApplicationHandler& handler() = 0;
  virtual std::optional<Error> take_fatal_error() = 0;
  // Leaves the slot empty.
  virtual LaunchSlot take_launch_slot() = 0;
  // Ends the window and renderers, writes the panorama position back into the model and answers
  // waiting screenshot requests with "menu closed before taking screenshot".
  virtual void close() = 0;
};

// The `MenuModel` as the driver sees it: made once, kept across every menu and play run. Dropping it
// stops the workers it still owns.
class MenuModelHandle {
 public:
  virtual ~MenuModelHandle() = default;
  // `menu::start_asset_load` with the reason 0 (initial load).
  virtual void start_asset_load(std::filesystem::path game_folder, std::vector<std::filesystem::path> packs) = 0;
  virtual std::unique_ptr<MenuRun> new_run(const MenuRunStart& start) = 0;

  virtual const VideoSettings& video() const = 0;
  virtual void set_video(const VideoSettings& video) = 0;
  virtual bool hud_hidden() const = 0;
  virtual void set_hud_hidden(bool hidden) = 0;
  virtual void set_volumes(const std::array<double, kSoundCategoryCount>& volumes) = 0;
  virtual void set_language(std::optional<std::string> code) = 0;
  // Sets the sound connection's UI volume cell; nothing without a sound connection.
  virtual void set_ui_sound_volume(float volume) = 0;
  virtual void set_screen(std::uint8_t screen) = 0;
  virtual void set_status_line(std::optional<std::string> text) = 0;
  // Ends the menu's audio thread and waits for it; called before the event loop goes.
  virtual void stop_audio() {}
  // Play windows.
  // The `AudioHandle` of a play run: new references to the sound connection with the model's game
  // folder and packs; none without a sound connection.
  virtual std::optional<AudioHandle> audio_handle() const { return std::nullopt; }
  virtual std::optional<Shared<MenuScreenshotWriter>> screenshot_writer() const { return std::nullopt; }
  virtual void set_gui_assets(Shared<GuiAssets>) {}
};

using MenuFactory = std::function<std::unique_ptr<MenuModelHandle>(MenuModelStart start)>;

using EventLoopFactory = std::function<Result<std::unique_ptr<platform::EventLoop>>()>;

// The play applications, given the launch, whose request they may take.
using PlayRunner = std::function<ViewerOutcome(platform::EventLoop& loop, LaunchSlot& launch, MenuModelHandle& menu)>;
}  // namespace loam
