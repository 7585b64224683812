// The loader bodies the play applications hand to the session loaders, and the menu's file choosers.

#include "app/loader_tasks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/tests/scoped_env.h"
#include "menu/menu_app.h"
#include "testing/game_folder.h"
#include "testing/png.h"
#include "testing/result_text.h"
#include "testing/temp_dir.h"
#include "testing/test_resources.h"

namespace loam {
namespace {

namespace fs = std::filesystem;

EquipmentRequest request_for(std::string asset) {
  EquipmentRequest request;
  request.asset = std::move(asset);
  return request;
}

TEST(LoaderTasks, TheEquipmentLoaderAnswersNoneForFailuresAndForABrokenLockAndKeepsServing) {
  testing::TempDir dir;
  testing::GameFolderBuilder game;
  game.client_entry("assets/voxelmoor/equipment/plain.json",
                    R"({"layers":{"humanoid":[{"texture":"voxelmoor:plain"}]}})");
  game.client_entry("assets/voxelmoor/textures/entity/equipment/humanoid/plain.png",
                    testing::solid_png(4, 2, {255, 255, 255, 255}));
  // Shared between the loader and the test, so the test can break the lock while the loader is
  // still serving.
  auto state = std::make_shared<BreakableLock<ItemModelLoader>>(
      ItemModelLoader::create(test_support::open_resources(dir, game)));
  EquipmentCache cache =
      spawn_equipment_loader(Shared<TrimRegistry>::make(), loader_tasks::equipment_model_loader(state));

  // Sends one request and waits for its result, so answers cannot be mixed up between calls. It
  // returns the number of layers, or none.
  const auto answer = [&](std::string asset) {
    EXPECT_TRUE(cache.requests.send(request_for(asset)));
    std::optional<EquipmentResult> result = cache.results.recv();
    // An ended loader and a failed request both give no value to the caller; this check tells them
    // apart.
    EXPECT_TRUE(result) << "the loader ended";
    if (!result) return std::optional<std::size_t>();
    EXPECT_EQ(result->request.asset, asset);
    return result->layers ? std::optional<std::size_t>((*result->layers)->size()) : std::nullopt;
  };
  EXPECT_EQ(answer("voxelmoor:plain"), 1u);
  EXPECT_EQ(answer("voxelmoor:missing"), std::nullopt);
  // The same asset gave one layer before, so the missing answer comes from the broken lock. The
  // second request shows that the loader outlived the first failure.
  state->mark_broken_for_testing();
  EXPECT_EQ(answer("voxelmoor:plain"), std::nullopt);
  EXPECT_EQ(answer("voxelmoor:plain"), std::nullopt);
}

// A stand-in for the desktop's chooser program: it records its arguments and answers with the path in
// "answer", or cancels when there is none.
struct FakeChooserProgram {
  testing::TempDir dir;
  // The fake's folder comes first, so its `zenity` is found before an installed one. The old PATH
  // is kept behind it because the script needs `cat`.
  testing::ScopedEnv path{"PATH", (dir / "bin").string() + ":" + std::string(std::getenv("PATH"))};

  FakeChooserProgram() {
    fs::create_directories(dir / "bin");
    const fs::path program = dir / "bin" / "zenity";
    // The stream is a temporary and closes at the end of this statement, before the mode is set
    // and the script can be run. The script writes one argument per line, and exits with 1 when
    // there is no answer file.
    std::ofstream(program) << "#!/bin/sh\n"
                           << "for a in \"$@\"; do echo \"$a\"; done > '" << (dir / "arguments").string() << "'\n"
                           << "[ -f '" << (dir / "answer").string() << "' ] || exit 1\n"
                           << "cat '" << (dir / "answer").string() << "'\n";
    ::chmod(program.c_str(), 0755);
  }
  void answer_with(const fs::path& chosen) { std::ofstream(dir / "answer") << chosen.string() << "\n"; }
  std::vector<std::string> arguments() const {
    // No file means that the program was not run.
    if (!fs::exists(dir / "arguments")) return {};
    return testing::lines_of(testing::read_text(dir / "arguments"));
  }
};

TEST(LoaderTasks, TheFileChooserOfEachCodeWithItsTitleAndFilter) {
  // Made before any fake is on the PATH, so the program has to be looked up at the call, not here.
  const FileChooser chooser = default_file_chooser();
  struct Case {
    std::uint64_t code;
    std::vector<std::string> arguments;
  };
  const std::vector<Case> cases = {
      {11, {"--file-selection", "--directory", "--title=Select the Voxelmoor game folder"}},
      {71, {"--file-selection", "--directory", "--title=Select a copied Voxelmoor world folder"}},
      {73, {"--file-selection", "--title=Select a resource pack", "--file-filter=Resource pack | *.zip"}},
      {74, {"--file-selection", "--directory", "--title=Select a resource pack folder"}},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so arguments recorded for one code cannot pass for those of the next.
    FakeChooserProgram program;
    program.answer_with("/chosen/place");
    const Result<std::optional<fs::path>> chosen = chooser(c.code);
    ASSERT_TRUE(chosen) << c.code << ": " << chosen.error().to_string();
    EXPECT_EQ(*chosen, fs::path("/chosen/place")) << c.code;
    EXPECT_EQ(program.arguments(), c.arguments) << c.code;
  }

  // Cancelling answers with no path; any other code opens no dialog at all.
  FakeChooserProgram program;
  const Result<std::optional<fs::path>> cancelled = chooser(73);
  ASSERT_TRUE(cancelled) << cancelled.error().to_string();
  EXPECT_EQ(*cancelled, std::nullopt);
  // The three arguments prove that the dialog was opened, and that the empty answer came from
  // cancelling it.
  EXPECT_EQ(program.arguments().size(), 3u);
  FakeChooserProgram untouched;
  // With an answer ready, a dialog opened by mistake would return a path and leave its arguments
  // behind, so both checks below would catch it.
  untouched.answer_with("/chosen/place");
  const Result<std::optional<fs::path>> other = chooser(72);
  ASSERT_TRUE(other);
  EXPECT_EQ(*other, std::nullopt);
  EXPECT_TRUE(untouched.arguments().empty());
}

}  // namespace
}  // namespace loam
