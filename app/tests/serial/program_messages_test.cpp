// The real program on a virtual X display with the software Vulkan driver, started on what a player
// may get wrong: a game folder that does not exist, a pack that is no pack. Each failure is told whole,
// on the menu's status band and on standard error alike.
#include "app/tests/program_messages.h"

#include <gtest/gtest.h>

#include "app/tests/program_lifetime.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

TEST(ProgramMessages, TheMissingFolderScreenNamesTheFolderAndTellsTheWholeReason) {
  LOAM_NEED_PROGRAM_TOOLS();
  testing::TempDir dir;
  const std::string folder = (dir / "no-game-here").string();
  const testing::ProgramRuns runs =
      testing::run_program_script(dir, testing::kMissingFolderScript, "MISSING='" + folder + "'", 240, false);
  ASSERT_EQ(runs.exit_code, 0) << runs.last_screen << "\n" << runs.log;
  testing::expect_the_missing_folder_told_whole(dir, folder);
}

TEST(ProgramMessages, ABadCommandLinePackTellsItsOwnReason) {
  LOAM_NEED_PROGRAM_TOOLS();
  testing::TempDir dir;
  const std::filesystem::path pack = testing::write_bad_pack(dir);
  const testing::ProgramRuns runs =
      testing::run_program_script(dir, testing::kCommandLinePackScript, "PACK='" + pack.string() + "'", 240, false);
  ASSERT_EQ(runs.exit_code, 0) << runs.last_screen << "\n" << runs.log;
  testing::expect_the_bad_pack_told_whole(dir, pack);
}

}  // namespace
}  // namespace loam
