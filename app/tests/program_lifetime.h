#pragma once

// Starting the real program over and over on a virtual X display with the software Vulkan driver,
// through a shell script that watches its window and drives it with synthetic input, as a player
// would: the whole-program lifetime tests and the quit benchmark share it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "testing/temp_dir.h"

// Fails the test, rather than skipping it, where scripts/test or CI asks for the whole-program tests
// and a tool they need is missing: a run without them must never pass.
#define LOAM_NEED_PROGRAM_TOOLS()                                           \
  if (const auto missing_tool = ::loam::testing::missing_program_tools()) { \
    if (::loam::testing::program_tests_required()) FAIL() << *missing_tool; \
    GTEST_SKIP() << *missing_tool;                                          \
  }

namespace loam::testing {

// Starts the program $RUNS times and quits each by "Quit Game" on the title screen.
extern const std::string_view kQuitLoopScript;
// The measuring floor of the quit times: a sleeping child ended by a signal, timed the same way.
extern const std::string_view kQuitBaselineScript;
// Plays the saved world and then the demo world for $PLAY_SECONDS each, back to the title through the
// game menu, then quits by "Quit Game".
extern const std::string_view kPlayThenQuitScript;
// Plays the demo world for $PLAY_SECONDS, saves a screenshot with F2 and clicks the link the chat shows
// for it until the opener writes $MARKER; then quits by "Quit Game" with the opener still open.
extern const std::string_view kScreenshotLinkScript;
// Starts the program without a game folder and opens the folder chooser (its window titled
// $CHOOSER_TITLE) from the game-folder screen; $CHOOSE ("quit", "cancel" or "choose", then $CHOSEN
// typed after the keys $CHOOSER_KEYS) says how it ends. Every way ends by "Quit Game".
extern const std::string_view kChooserScript;

struct ProgramRuns {
  int exit_code = -1;
  std::string log;
  // One line a run: "run N: exit C after M ms", M from the click on "Quit Game" to the process's end.
  std::string times;
  // After a failure: the texts of the last screenshot the script took.
  std::string last_screen;
};

// The milliseconds of every line of `times`.
std::vector<std::int64_t> quit_milliseconds(std::string_view times);

// What keeps the scripts from running here, if anything.
std::optional<std::string> missing_program_tools();
// Set by scripts/test and CI: a missing tool fails the tests there instead of skipping them.
bool program_tests_required();

// The fault of a program's end that its exit code does not show: the report of a program that gave
// up on its workers, found in its standard error.
std::optional<std::string> exit_fault(std::string_view standard_error);

// The Windows build's program under Wine (LOAM_WINDOWS_PROGRAM and LOAM_WINE, set by the Windows
// build's tests): a launcher in `dir` that starts it with the caller's arguments and the APPDATA of the
// environment, or why there is none.
Result<std::filesystem::path> write_wine_launcher(const TempDir& dir);

// Writes a game folder (`playable`: with the play installation and a saved world) and the settings
// below `dir`, then runs `script` on a display server of its own with `env` (shell assignments) in front, at most
// `limit_seconds`. `program` starts the program; empty, the Linux build's.
ProgramRuns run_program_script(const TempDir& dir, std::string_view script, std::string_view env, int limit_seconds,
                               bool playable, const std::filesystem::path& program = {});

}  // namespace loam::testing
