#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/file_chooser.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"
#include "testing/wait.h"

namespace loam {
namespace {

// A chooser program of the test's own in place of the desktop's, first on the search path: it writes
// its arguments and process id beside itself, then does what `body` says. (The answers of a chooser
// that ends by itself are the menu's file choosers' tests.)
class FakeChooser {
 public:
  explicit FakeChooser(const std::string& body) : path_("PATH", (dir_ / "bin").string() + ":" + std::getenv("PATH")) {
    const std::filesystem::path program =
        dir_.write("bin/zenity", "#!/bin/sh\necho \"$@\" >'" + (dir_ / "arguments").string() + "'\necho $$ >'" +
                                     (dir_ / "pid.tmp").string() + "'\nmv '" + (dir_ / "pid.tmp").string() + "' '" +
                                     (dir_ / "pid").string() + "'\n" + body + "\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  }
  std::string arguments() const { return testing::read_text(dir_ / "arguments"); }
  // The process id it wrote, once it is running.
  std::optional<pid_t> pid() const {
    if (!std::filesystem::exists(dir_ / "pid")) return std::nullopt;
    return static_cast<pid_t>(std::stol(testing::read_text(dir_ / "pid")));
  }

 private:
  testing::TempDir dir_;
  testing::ScopedEnv path_;
};

struct ChooserStopAtEnd {
  std::stop_source& source;
  ~ChooserStopAtEnd() { source.request_stop(); }
};

// The program's end closes a chooser the player has left open: the chooser is ended and reaped, and
// the answer is the cancel's.
TEST(FileChooserPosix, AStopRequestEndsAChooserStillOpenAsACancel) {
  const FakeChooser chooser("exec sleep 1000");
  std::stop_source stop;
  Result<std::optional<std::filesystem::path>> answer = std::nullopt;
  std::jthread waiting([&] { answer = platform::choose_file("Pick a pack", {"Pack", "zip"}, stop.get_token()); });
  // A failed check below still closes the chooser before its thread is joined.
  const ChooserStopAtEnd stop_at_end{stop};
  ASSERT_TRUE(testing::wait_until([&] { return chooser.pid().has_value(); }));
  const pid_t child = *chooser.pid();
  stop.request_stop();
  waiting.join();
  ASSERT_TRUE(answer) << answer.error().to_string();
  EXPECT_EQ(*answer, std::nullopt);
  EXPECT_EQ(chooser.arguments(), "--file-selection --title=Pick a pack --file-filter=Pack | *.zip\n");
  // Reaped by the chooser's wait: no child of that number is left to this process.
  EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), -1);
}

// A stop asked for before the chooser has even started closes it as soon as it has.
TEST(FileChooserPosix, AStopAskedBeforeTheChooserStartsClosesItAtOnce) {
  const FakeChooser chooser("exec sleep 1000");
  std::stop_source stop;
  stop.request_stop();
  const Result<std::optional<std::filesystem::path>> answer = platform::choose_folder("Pick", stop.get_token());
  ASSERT_TRUE(answer) << answer.error().to_string();
  EXPECT_EQ(*answer, std::nullopt);
}

}  // namespace
}  // namespace loam
