// The real program where no display can be reached: the X11 way of the window system, so POSIX only.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/testing/process.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

// With no display to reach, SDL would carry on with its off-screen video driver: a program nobody sees
// that never ends. It is the window's fatal error instead.
TEST(Program, WithoutADisplayTheWindowCannotBeCreatedAndTheProgramEnds) {
  testing::TempDir dir;
  testing::ProgramRun run;
  run.program = LOAM_PROGRAM_PATH;
  run.environment = {{"DISPLAY", std::nullopt},
                     {"WAYLAND_DISPLAY", std::nullopt},
                     {"SDL_VIDEODRIVER", std::nullopt},
                     {"XDG_RUNTIME_DIR", (dir / "runtime").string()},
                     {"APPDATA", (dir / "appdata").string()}};
  run.standard_output = dir / "stdout";
  run.standard_error = dir / "stderr";
  run.time_limit = std::chrono::seconds(60);
  const testing::ProgramExit exit = testing::run_program(run);
  const std::string err = testing::read_text(run.standard_error);
  ASSERT_FALSE(exit.timed_out) << err;
  EXPECT_EQ(exit.code, 1);
  EXPECT_NE(err.find("Voxelmoor Loam: Cannot create the Voxelmoor window: no display to show the window on"),
            std::string::npos)
      << err;
}

}  // namespace
}  // namespace loam
