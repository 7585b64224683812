// The real program on a virtual X display of its own without any Vulkan driver: the menu draws in
// software, and a saved world and the demo world, whose play windows cannot start their graphics
// device, bring the world list back with the reason on its status line and on standard error.
#include "app/tests/program_no_gpu.h"

#include <gtest/gtest.h>

#include "platform/testing/process.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

TEST(ProgramWithoutAGpu, APlayWindowThatCannotStartBringsTheListBackWithItsReason) {
  ASSERT_EQ(testing::run_shell("command -v xdotool >/dev/null 2>&1 && command -v import >/dev/null 2>&1 && "
                               "command -v convert >/dev/null 2>&1 && command -v Xvfb >/dev/null 2>&1"),
            0)
      << "the program test needs xdotool, ImageMagick and Xvfb";
  testing::TempDir dir;
  const testing::NoDriverRun run = testing::run_without_a_vulkan_driver(dir, LOAM_PROGRAM_PATH, 200);
  ASSERT_EQ(run.status, 0) << run.describe();
  EXPECT_EQ(run.exit_code, 0) << run.describe();
  testing::expect_the_list_shows_why_play_could_not_start(run, "DIRECT3D 12 IS NOT AVAILABLE IN THIS BUILD");
}

}  // namespace
}  // namespace loam
