// The Windows build's program under Wine, on a virtual X display of its own with the software Vulkan
// driver, driven from outside Wine as the Linux program's whole-program tests drive it. Built with the
// Linux tests, run by the Windows build's tests (which name the program, Wine and the test prefix).
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/tests/program_lifetime.h"
#include "app/tests/program_messages.h"
#include "app/tests/program_no_gpu.h"
#include "app/tests/program_title.h"
#include "platform/testing/process.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

// The tools of the Linux tests and the Windows program: missing, the test fails where the
// whole-program tests are required and is skipped elsewhere.
#define LOAM_NEED_WINE_PROGRAM(launcher)                                           \
  LOAM_NEED_PROGRAM_TOOLS();                                                       \
  const Result<std::filesystem::path> launcher = write_launcher(dir);              \
  if (!launcher) {                                                                 \
    if (testing::program_tests_required()) FAIL() << launcher.error().to_string(); \
    GTEST_SKIP() << launcher.error().to_string();                                  \
  }

// Drive Z: of the Wine prefix shows the Linux file system.
std::string windows_path(const std::filesystem::path& path) {
  std::string out = "Z:" + path.lexically_normal().string();
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

// The launcher, once the prefix is ready: made on its first use.
Result<std::filesystem::path> write_launcher(const testing::TempDir& dir) {
  std::filesystem::path launcher = LOAM_TRY(testing::write_wine_launcher(dir));
  const char* prefix = std::getenv("WINEPREFIX");
  if (prefix == nullptr) return fail("WINEPREFIX names no Wine prefix for the program tests");
  if (!std::filesystem::exists(std::filesystem::path(prefix) / "system.reg")) {
    const int made = testing::run_shell(fmt::format("env -u DISPLAY timeout 600 setarch -R '{}' wineboot -i >'{}' 2>&1",
                                                    std::getenv("LOAM_WINE"), (dir / "wineboot.log").string()));
    if (made != 0) return fail(fmt::format("wineboot -i failed: {}", testing::read_text(dir / "wineboot.log")));
  }
  return launcher;
}

// Ends the prefix's Wine server and whatever it still runs (a handler left open), for the next test.
struct WineServerEnd {
  ~WineServerEnd() {
    const char* wine = std::getenv("LOAM_WINE");
    if (wine == nullptr) return;
    const std::filesystem::path server = std::filesystem::path(wine).parent_path() / "wineserver";
    (void)testing::run_shell(fmt::format("'{}' -k >/dev/null 2>&1", server.string()));
  }
};

// The lavapipe that Wine's Direct3D 12 draws on (Debian 12's backports, which the Windows build's tests
// name), for the program's environment.
std::string direct3d12_driver() {
  const char* lavapipe = std::getenv("LOAM_WINE_LAVAPIPE");
  if (lavapipe == nullptr) return "LOAM_WINE_LAVAPIPE=unset";
  return fmt::format("VK_ICD_FILENAMES='{0}/lvp_icd.json' LD_LIBRARY_PATH='{0}/lib'", lavapipe);
}

// The menu's notice when neither back end gives it a device (on standard error when its status line
// already holds a message).
constexpr std::string_view kSoftwareMenu = "Graphics device unavailable; using software rendering";

// The title screen drawn by the Windows program over the lavapipe of Debian 12's backports, where its
// first back end, Direct3D 12, takes the menu, and over Debian 12's own lavapipe, where the Direct3D 12
// device draws nothing through its descriptor tables and is refused, so that Vulkan takes it: each the
// same as the Linux program's.
TEST(ProgramWine, TheWindowsProgramDrawsTheSameTitleScreenAsTheLinuxOne) {
  testing::TempDir dir;
  LOAM_NEED_WINE_PROGRAM(launcher);
  ASSERT_NE(std::getenv("LOAM_WINE_LAVAPIPE"), nullptr) << "the Windows build's tests name the lavapipe";
  const WineServerEnd end;
  const std::string icd = fmt::format("VK_ICD_FILENAMES='{}'", testing::kLavapipe);
  const testing::TitleRun linux_run = testing::run_title_program(dir, "linux", icd);
  ASSERT_EQ(linux_run.exit_code, 0) << linux_run.log << linux_run.err;
  ASSERT_TRUE(linux_run.screenshot);
  const struct {
    std::string_view name;
    std::string env;
  } runs[] = {
      {"direct3d12", direct3d12_driver()},
      {"vulkan", icd},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.name);
    const testing::TitleRun windows_run = testing::run_title_program(dir, run.name, run.env, *launcher);
    ASSERT_EQ(windows_run.exit_code, 0) << windows_run.log << windows_run.err;
    EXPECT_EQ(testing::exit_fault(windows_run.err), std::nullopt);
    EXPECT_EQ(windows_run.err.find(kSoftwareMenu), std::string::npos) << windows_run.err;
    ASSERT_TRUE(windows_run.screenshot);
    ASSERT_EQ(windows_run.screenshot->width, 1280u);
    ASSERT_EQ(windows_run.screenshot->height, 720u);
    testing::expect_same_title(*linux_run.screenshot, *windows_run.screenshot);
  }
}

TEST(ProgramWine, EachStartEndsCleanlyByQuitGame) {
  testing::TempDir dir;
  LOAM_NEED_WINE_PROGRAM(launcher);
  const WineServerEnd end;
  const testing::ProgramRuns runs =
      testing::run_program_script(dir, testing::kQuitLoopScript, "RUNS=5", 600, false, *launcher);
  EXPECT_EQ(runs.exit_code, 0) << runs.last_screen << "\n" << runs.log << runs.times;
}

// The system's folder chooser (IFileOpenDialog) opened from the game-folder screen: a folder chosen
// there is loaded and saved in the settings, a cancel changes nothing, and Quit Game with the chooser
// still open closes it and ends the program with its chooser thread joined.
TEST(ProgramWine, TheFolderChooserChoosesCancelsAndClosesAtQuitGame) {
  for (const char* way : {"quit", "cancel", "choose"}) {
    SCOPED_TRACE(way);
    testing::TempDir dir;
    LOAM_NEED_WINE_PROGRAM(launcher);
    const WineServerEnd end;
    const std::string env = fmt::format("CHOOSER_TITLE='Select the Voxelmoor game folder' CHOOSE={} CHOSEN='{}'", way,
                                        windows_path(dir / "game"));
    const testing::ProgramRuns runs =
        testing::run_program_script(dir, testing::kChooserScript, env, 300, false, *launcher);
    ASSERT_EQ(runs.exit_code, 0) << runs.last_screen << "\n" << runs.log;
    const std::string settings = testing::read_text(dir / "appdata" / "VoxelmoorLoam" / "options.json");
    const auto saved = nlohmann::json::parse(settings, nullptr, false);
    ASSERT_TRUE(saved.is_object()) << settings;
    const nlohmann::json folder = saved.value("voxelmoor_dir", nlohmann::json());
    if (std::string_view(way) == "choose") {
      ASSERT_TRUE(folder.is_string()) << settings;
      EXPECT_EQ(folder.get<std::string>(), windows_path(dir / "game")) << settings;
    } else {
      EXPECT_TRUE(folder.is_null()) << settings;
    }
  }
}

// A click on the chat's link to a screenshot opens it through the system's shell (ShellExecuteExW),
// which runs the viewer the test prefix registers for PNG files; Quit Game then does not wait for it.
TEST(ProgramWine, AScreenshotLinkOpensThroughTheRegisteredViewer) {
  testing::TempDir dir;
  LOAM_NEED_WINE_PROGRAM(launcher);
  const WineServerEnd end;
  const char* viewer = std::getenv("LOAM_OPEN_MARKER");
  ASSERT_NE(viewer, nullptr) << "LOAM_OPEN_MARKER names no viewer (the Windows build's tests set it)";
  // Registered without its program, the viewer fails every open with "file not found" and the link
  // is clicked until the test's time is up: a build of the program alone leaves it out.
  ASSERT_TRUE(std::filesystem::exists(viewer)) << "no viewer at " << viewer << " (the Windows build's open_marker)";
  // The association, as an installer writes it: PNG files open with the viewer, which writes the
  // marker.
  const std::string quoted_viewer = windows_path(viewer);
  const std::string marker = windows_path(dir / "opened");
  const auto escaped = [](std::string text) {
    std::string out;
    for (const char c : text) {
      if (c == '\\' || c == '"') out.push_back('\\');
      out.push_back(c);
    }
    return out;
  };
  {
    std::ofstream reg(dir / "viewer.reg", std::ios::binary);
    reg << "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\.png]\r\n@=\"LoamTestScreenshot\"\r\n\r\n"
        << "[HKEY_CLASSES_ROOT\\LoamTestScreenshot\\shell\\open\\command]\r\n@=\""
        << escaped(fmt::format("\"{}\" \"%1\" \"{}\"", quoted_viewer, marker)) << "\"\r\n";
  }
  ASSERT_EQ(testing::run_shell(fmt::format("env -u DISPLAY timeout 120 setarch -R '{}' regedit /S '{}' >'{}' 2>&1",
                                           std::getenv("LOAM_WINE"), windows_path(dir / "viewer.reg"),
                                           (dir / "regedit.log").string())),
            0)
      << testing::read_text(dir / "regedit.log");
  const std::string env = fmt::format("PLAY_SECONDS=8 MARKER='{}'", (dir / "opened").string());
  const testing::ProgramRuns runs =
      testing::run_program_script(dir, testing::kScreenshotLinkScript, env, 600, true, *launcher);
  ASSERT_EQ(runs.exit_code, 0) << runs.last_screen << "\n" << runs.log << testing::read_text(dir / "stderr");
  const std::string opened = testing::read_text(dir / "opened");
  EXPECT_TRUE(opened.starts_with(windows_path(dir / "game" / "screenshots") + "\\")) << opened;
  EXPECT_NE(opened.find(".png"), std::string::npos) << opened;
}

// Without a Vulkan driver the Windows program's menu draws in software, and a play window that cannot
// start its graphics device brings the world list back with its reason, as the Linux program does:
// Wine's Direct3D 12 draws through Vulkan, so no adapter takes a Direct3D 12 device either.
TEST(ProgramWine, APlayWindowWithoutAVulkanDriverBringsTheListBackWithItsReason) {
  testing::TempDir dir;
  LOAM_NEED_WINE_PROGRAM(launcher);
  const WineServerEnd end;
  const testing::NoDriverRun run = testing::run_without_a_vulkan_driver(dir, *launcher, 400);
  ASSERT_EQ(run.status, 0) << run.describe();
  EXPECT_EQ(run.exit_code, 0) << run.describe();
  testing::expect_the_list_shows_why_play_could_not_start(run, "NO COMPATIBLE GPU ADAPTER");
}

// A game folder that does not exist: the game-folder screen names it whole, with the reason the
// Windows program found, and standard error tells the same.
TEST(ProgramWine, TheMissingFolderScreenNamesTheFolderAndTellsTheWholeReason) {
  testing::TempDir dir;
  LOAM_NEED_WINE_PROGRAM(launcher);
  const WineServerEnd end;
  const std::string folder = (dir / "no-game-here").string();
  const testing::ProgramRuns runs = testing::run_program_script(dir, testing::kMissingFolderScript,
                                                                "MISSING='" + folder + "'", 300, false, *launcher);
  ASSERT_EQ(runs.exit_code, 0) << runs.last_screen << "\n" << runs.log;
  testing::expect_the_missing_folder_told_whole(dir, folder);
}

TEST(ProgramWine, ABadCommandLinePackTellsItsOwnReason) {
  testing::TempDir dir;
  LOAM_NEED_WINE_PROGRAM(launcher);
  const WineServerEnd end;
  const std::filesystem::path pack = testing::write_bad_pack(dir);
  const testing::ProgramRuns runs = testing::run_program_script(dir, testing::kCommandLinePackScript,
                                                                "PACK='" + pack.string() + "'", 300, false, *launcher);
  ASSERT_EQ(runs.exit_code, 0) << runs.last_screen << "\n" << runs.log;
  testing::expect_the_bad_pack_told_whole(dir, pack);
}

}  // namespace
}  // namespace loam
