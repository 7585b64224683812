#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/shell/launch_options.h"
#include "app/shell/menu_handle.h"
#include "core/error.h"
#include "gui/settings.h"
#include "platform/window.h"

namespace loam {

namespace menu {

// The "--voxelmoor-dir" folder with only the command line's packs; else the settings' folder or the
// default under APPDATA, with the command line's packs or else the settings' packs. Cannot fail.
GameFolderChoice resolve_game_folder(LaunchOptions options, const Settings& settings);

}  // namespace menu

// The options screens' slider positions of the video settings.
SliderPositions slider_positions(const VideoSettings& video);

// Master volume times ui volume, as 32-bit floats, held within 0 to 1: the UI sound volume cell's value.
float ui_sound_volume(const SoundSettings& sound);

// A demo launch runs the game window, a saved world the world viewer.
ViewerOutcome run_play(platform::EventLoop& loop, LaunchSlot& launch, MenuModelHandle& menu);

struct DriverParts {
  EventLoopFactory create_event_loop;
  MenuFactory create_menu;
  PlayRunner run_play = loam::run_play;
  // Runs once the menu model is gone and before the event loop goes.
  std::function<void()> before_loop_ends;
  // The time every menu run starts from and reads its time windows from; a test sets its own.
  std::function<platform::Instant()> clock = [] { return std::chrono::steady_clock::now(); };
};

// How long the program waits at its end for its worker threads before it ends without them.
inline constexpr std::chrono::milliseconds kWorkerJoinLimit{10'000};
// The end of the fault report of a program that gave up on its workers; whole-program tests fail on it.
inline constexpr std::string_view kWorkersStillRunning = "worker threads still running at exit";
// The exit code of a program that gave up on its workers.
inline constexpr int kWorkersStillRunningExitCode = 1;

// Asks every worker the program holds to stop and joins them all (`platform::join_program_workers`);
// past `limit`, a fault, it reports the workers still running and ends the process at once with
// `kWorkersStillRunningExitCode`, so that nothing is dropped under a thread still running.
void join_worker_threads(std::chrono::milliseconds limit);

// Set-up, then menu runs and play runs in turn until the menu is left or a play window closed.
Result<void> run_application(LaunchOptions options, const DriverParts& parts);

// `run_application` with the SDL event loop and the real menu.
Result<void> menu_app_main(LaunchOptions options);

}  // namespace loam
