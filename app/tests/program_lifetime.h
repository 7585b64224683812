#pragma once

// Starting the real program over and over on a virtual X display with the software Vulkan driver,
// through a shell script that watches its window and drives it with synthetic input, as a player
// would: the whole-program lifetime tests and the quit benchmark share it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/temp_dir.h"

namespace loam::testing {

// Starts the program $RUNS times and quits each by "Quit Game" on the title screen.
extern const std::string_view kQuitLoopScript;
// The measuring floor of the quit times: a sleeping child ended by a signal, timed the same way.
extern const std::string_view kQuitBaselineScript;
// Plays the saved world and then the demo world for $PLAY_SECONDS each, back to the title through the
// game menu, then quits by "Quit Game".
extern const std::string_view kPlayThenQuitScript;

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
// Set by scripts/test: a missing tool fails the tests there instead of skipping them.
bool program_tests_required();

// Writes a game folder (`playable`: with the play installation and a saved world) and the settings
// below `dir`, then runs `script` under xvfb-run with `env` (shell assignments) in front, at most
// `limit_seconds`.
ProgramRuns run_program_script(const TempDir& dir, std::string_view script, std::string_view env, int limit_seconds,
                               bool playable);

}  // namespace loam::testing
