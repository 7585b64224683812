// The real program on a virtual X display with the software Vulkan driver, started and ended over
// and over as a player does: every end by "Quit Game" must be a clean exit, with no sanitizer report,
// whether or not a world was played before.
#include "app/tests/program_lifetime.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/testing/process.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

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

// The desktop's folder chooser (zenity) opened from the game-folder screen: a cancel changes nothing,
// and Quit Game with the chooser still open closes it and ends the program with its chooser thread
// joined.
TEST(ProgramLifetime, TheFolderChooserCancelsAndClosesAtQuitGame) {
  LOAM_NEED_PROGRAM_TOOLS();
  if (testing::run_shell("command -v zenity >/dev/null 2>&1") != 0) {
    if (testing::program_tests_required()) FAIL() << "zenity is not installed";
    GTEST_SKIP() << "zenity is not installed";
  }
  const std::string title = "CHOOSER_TITLE='Select the Voxelmoor game folder'";
  for (const char* way : {"quit", "cancel"}) {
    SCOPED_TRACE(way);
    testing::TempDir dir;
    // GTK's chooser takes a typed path after Ctrl+L.
    const std::string env =
        fmt::format("{} CHOOSE={} CHOOSER_KEYS=ctrl+l CHOSEN='{}/'", title, way, (dir / "game").string());
    const testing::ProgramRuns runs = testing::run_program_script(dir, testing::kChooserScript, env, 240, false);
    ASSERT_EQ(runs.exit_code, 0) << runs.last_screen << "\n" << runs.log;
    const std::string settings = testing::read_text(dir / "appdata" / "VoxelmoorLoam" / "options.json");
    const auto saved = nlohmann::json::parse(settings, nullptr, false);
    ASSERT_TRUE(saved.is_object()) << settings;
    EXPECT_TRUE(saved.value("voxelmoor_dir", nlohmann::json()).is_null()) << settings;
  }
}

// A click on the chat's link to a screenshot just taken opens it with the desktop's opener (a stand-in
// for xdg-open here, which stays open as a viewer does); Quit Game then does not wait for it.
TEST(ProgramLifetime, AScreenshotLinkOpensWithTheDesktopsOpenerAndQuitGameDoesNotWaitForIt) {
  LOAM_NEED_PROGRAM_TOOLS();
  testing::TempDir dir;
  const std::filesystem::path opener =
      dir.write("bin/xdg-open", fmt::format("#!/bin/sh\necho \"$1\" >'{}'\nwhile [ -d '{}' ]; do sleep 1; done\n",
                                            (dir / "opened").string(), dir.path().string()));
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  const std::string env = fmt::format("PATH='{}:{}' PLAY_SECONDS=6 MARKER='{}'", (dir / "bin").string(),
                                      std::getenv("PATH"), (dir / "opened").string());
  const testing::ProgramRuns runs = testing::run_program_script(dir, testing::kScreenshotLinkScript, env, 300, true);
  ASSERT_EQ(runs.exit_code, 0) << runs.last_screen << "\n" << runs.log << testing::read_text(dir / "stderr");
  const std::string marker = testing::read_text(dir / "opened");
  const std::filesystem::path opened(marker.substr(0, marker.find('\n')));
  EXPECT_EQ(opened.parent_path(), dir / "game" / "screenshots");
  EXPECT_EQ(opened.extension(), ".png");
}

}  // namespace
}  // namespace loam
