#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "platform/testing/process.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

struct Finished {
  testing::ProgramExit exit;
  std::string out;
  std::string err;
};

// Starts the real program headless: SDL's dummy video driver and no display to show a message box on.
Finished program_run_program(const testing::TempDir& dir, std::vector<std::string> arguments,
                             std::chrono::milliseconds time_limit = {}) {
  testing::ProgramRun run;
  run.program = LOAM_PROGRAM_PATH;
  run.arguments = std::move(arguments);
  run.environment = {{"DISPLAY", std::nullopt},
                     {"WAYLAND_DISPLAY", std::nullopt},
                     {"SDL_VIDEODRIVER", "dummy"},
                     {"APPDATA", (dir / "appdata").string()}};
  run.standard_output = dir / "stdout";
  run.standard_error = dir / "stderr";
  run.time_limit = time_limit;
  Finished finished;
  finished.exit = testing::run_program(run);
  finished.out = testing::read_text(run.standard_output);
  finished.err = testing::read_text(run.standard_error);
  return finished;
}

TEST(Program, AnUnknownLaunchOptionIsFatalBeforeAnythingElse) {
  testing::TempDir dir;
  const Finished finished = program_run_program(dir, {"--bogus"});
  EXPECT_EQ(finished.exit.code, 1);
  EXPECT_EQ(finished.err, "Voxelmoor Loam: Unknown launch option: --bogus\n");
  EXPECT_EQ(finished.out, "");
}

TEST(Program, WithoutAnInstallationTheMenuWindowStaysOpenOnTheSoftwarePath) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir / "appdata");
  // The menu waits for the player; the time limit ends it after it has had time to draw.
  const Finished finished = program_run_program(dir, {}, std::chrono::seconds(3));
  EXPECT_TRUE(finished.exit.timed_out) << "the program ended by itself: " << finished.err;
  // The GPU renderer starts; its surface on the dummy driver fails, and the menu draws in software.
  // It says so on the status line (where the failed load of the missing installation may follow it),
  // or on standard error when that failure holds the line already.
  const std::string notice = "Graphics device unavailable; using software rendering: cannot initialize the menu GPU:\n";
  if (const std::size_t at = finished.err.find("Graphics device unavailable"); at != std::string::npos) {
    EXPECT_EQ(finished.err.compare(at, notice.size(), notice), 0) << finished.err;
    EXPECT_EQ(finished.err.find("Graphics device unavailable", at + 1), std::string::npos) << finished.err;
  }
  // The player has no menu to go on from: the load's whole reason is on standard error, once.
  const std::string reason =
      fmt::format("cannot read {}; install Tarn Edition 26.3 or choose its game folder: No such file or directory\n",
                  (dir / "appdata" / ".voxelmoor" / "versions" / "26.3" / "26.3.json").string());
  const std::size_t reported = finished.err.find(reason);
  EXPECT_NE(reported, std::string::npos) << finished.err;
  if (reported != std::string::npos) {
    EXPECT_EQ(finished.err.find(reason, reported + 1), std::string::npos) << finished.err;
  }
}

TEST(Program, AMissingOptionValueIsFatal) {
  testing::TempDir dir;
  const Finished finished = program_run_program(dir, {"--resource-pack", "a.zip", "--voxelmoor-dir"});
  EXPECT_EQ(finished.exit.code, 1);
  EXPECT_EQ(finished.err, "Voxelmoor Loam: --voxelmoor-dir requires a path\n");
}

}  // namespace
}  // namespace loam
