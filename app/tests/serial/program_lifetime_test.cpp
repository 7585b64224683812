// The real program on a virtual X display with the software Vulkan driver, started and ended over
// and over as a player does: every end by "Quit Game" must be a clean exit, with no sanitizer report,
// whether or not a world was played before.
#include "app/tests/program_lifetime.h"

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace loam {
namespace {

// scripts/test asks for these to fail rather than skip when a tool is missing, so CI never passes
// without them.
#define LOAM_NEED_PROGRAM_TOOLS()                              \
  if (const auto missing = testing::missing_program_tools()) { \
    if (testing::program_tests_required()) FAIL() << *missing; \
    GTEST_SKIP() << *missing;                                  \
  }

TEST(ProgramLifetime, ThirtyStartsEachEndCleanlyByQuitGame) {
  LOAM_NEED_PROGRAM_TOOLS();
  testing::TempDir dir;
  const testing::ProgramRuns runs = testing::run_program_script(dir, testing::kQuitLoopScript, "RUNS=30", 840, false);
  EXPECT_EQ(runs.exit_code, 0) << runs.last_screen << "\n" << runs.log << runs.times;
}

TEST(ProgramLifetime, QuitGameEndsCleanlyAfterPlayingASavedWorldAndTheDemoWorld) {
  LOAM_NEED_PROGRAM_TOOLS();
  testing::TempDir dir;
  const testing::ProgramRuns runs =
      testing::run_program_script(dir, testing::kPlayThenQuitScript, "PLAY_SECONDS=4", 240, true);
  EXPECT_EQ(runs.exit_code, 0) << runs.last_screen << "\n"
                               << runs.log << runs.times << testing::read_text(dir / "stdout");
}

}  // namespace
}  // namespace loam
