// The menu's file choosers on POSIX, where the desktop's chooser program (zenity) answers them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "menu/menu_app.h"
#include "testing/result_text.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

namespace fs = std::filesystem;

// A stand-in for the desktop's chooser program: it records its arguments and answers with the path in
// "answer", or cancels when there is none.
struct FakeChooserProgram {
  // dir has to come before path, which is built from it. The fake's folder stands first in PATH so
  // that its zenity is found before a real one, and the old PATH stays behind it because the
  // script needs cat.
  testing::TempDir dir;
  testing::ScopedEnv path{"PATH", (dir / "bin").string() + ":" + std::string(std::getenv("PATH"))};

  FakeChooserProgram() {
    fs::create_directories(dir / "bin");
    const fs::path program = dir / "bin" / "zenity";
    // The quoted "$@" keeps an argument with spaces on one line. The stream is a temporary that
    // closes at the end of the statement, so the script is complete before anything runs it.
    std::ofstream(program) << "#!/bin/sh\n"
                           << "for a in \"$@\"; do echo \"$a\"; done > '" << (dir / "arguments").string() << "'\n"
                           << "[ -f '" << (dir / "answer").string() << "' ] || exit 1\n"
                           << "cat '" << (dir / "answer").string() << "'\n";
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
  }
  void answer_with(const fs::path& chosen) { std::ofstream(dir / "answer") << chosen.string() << "\n"; }
  std::vector<std::string> arguments() const {
    // No file means that the program never ran, which is told apart from a wrong call by the empty
    // list.
    if (!fs::exists(dir / "arguments")) return {};
    return testing::lines_of(testing::read_text(dir / "arguments"));
  }
};

TEST(LoaderTasks, TheFileChooserOfEachCodeWithItsTitleAndFilter) {
  // The chooser is made before any fake exists, so the program has to be looked up in PATH at each
  // call.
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
    // A new fake for each code keeps the arguments of an earlier run from passing for those of
    // this one.
    FakeChooserProgram program;
    program.answer_with("/chosen/place");
    const Result<std::optional<fs::path>> chosen = chooser(c.code, {});
    ASSERT_TRUE(chosen) << c.code << ": " << chosen.error().to_string();
    EXPECT_EQ(*chosen, fs::path("/chosen/place")) << c.code;
    EXPECT_EQ(program.arguments(), c.arguments) << c.code;
  }

  // Cancelling answers with no path; any other code opens no dialog at all.
  FakeChooserProgram program;
  const Result<std::optional<fs::path>> cancelled = chooser(73, {});
  // The script exits with 1 here, and that must come back as a success without a path, not as an
  // error. The three arguments show that the dialog was really started.
  ASSERT_TRUE(cancelled) << cancelled.error().to_string();
  EXPECT_EQ(*cancelled, std::nullopt);
  EXPECT_EQ(program.arguments().size(), 3u);
  FakeChooserProgram untouched;
  // The answer is laid out on purpose: had code 72 started the program, a path would have come
  // back.
  untouched.answer_with("/chosen/place");
  const Result<std::optional<fs::path>> other = chooser(72, {});
  ASSERT_TRUE(other);
  EXPECT_EQ(*other, std::nullopt);
  EXPECT_TRUE(untouched.arguments().empty());
}

}  // namespace
}  // namespace loam
