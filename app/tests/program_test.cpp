#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "testing/temp_dir.h"

namespace loam {
namespace {

struct Finished {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Starts the real program headless: SDL's dummy video driver and no display to show a message box on.
Finished program_run_program(const testing::TempDir& dir, std::string_view arguments, std::string_view launcher = "") {
  const auto out = dir / "stdout";
  const auto err = dir / "stderr";
  const std::string command =
      fmt::format("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy APPDATA='{}' {} '{}' {} >'{}' 2>'{}'",
                  (dir / "appdata").string(), launcher, LOAM_PROGRAM_PATH, arguments, out.string(), err.string());
  const int status = std::system(command.c_str());
  Finished finished;
  if (status != -1 && WIFEXITED(status)) finished.exit_code = WEXITSTATUS(status);
  finished.out = testing::read_text(out);
  finished.err = testing::read_text(err);
  return finished;
}

TEST(Program, AnUnknownLaunchOptionIsFatalBeforeAnythingElse) {
  testing::TempDir dir;
  const Finished finished = program_run_program(dir, "--bogus");
  EXPECT_EQ(finished.exit_code, 1);
  EXPECT_EQ(finished.err, "Voxelmoor Loam: Unknown launch option: --bogus\n");
  EXPECT_EQ(finished.out, "");
}

TEST(Program, WithoutAnInstallationTheMenuWindowStaysOpenOnTheSoftwarePath) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir / "appdata");
  // The menu waits for the player; the timeout ends it after it has had time to draw.
  const Finished finished = program_run_program(dir, "", "timeout -s TERM 3");
  EXPECT_EQ(finished.exit_code, 124) << "the program ended by itself: " << finished.err;
  // The GPU renderer starts; its surface on the dummy driver fails, and the menu says so on screen
  // and draws in software, with nothing on standard error.
  EXPECT_EQ(finished.err, "");
}

TEST(Program, AMissingOptionValueIsFatal) {
  testing::TempDir dir;
  const Finished finished = program_run_program(dir, "--resource-pack a.zip --voxelmoor-dir");
  EXPECT_EQ(finished.exit_code, 1);
  EXPECT_EQ(finished.err, "Voxelmoor Loam: --voxelmoor-dir requires a path\n");
}

}  // namespace
}  // namespace loam
