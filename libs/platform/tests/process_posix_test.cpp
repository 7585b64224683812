#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <stop_token>
#include <thread>

#include "platform/process.h"
#include "testing/temp_dir.h"
#include "testing/wait.h"

namespace loam {
namespace {

TEST(Process, ExitStatusAndStartFailure) {
  EXPECT_EQ(platform::run_with_one_argument("true", "x"), 0);
  EXPECT_EQ(platform::run_with_one_argument("false", "x"), 1);
  EXPECT_EQ(platform::run_with_one_argument("no-such-program-of-this-test", "x"), ENOENT);
}

TEST(Process, TheFileIsOneArgumentAndNoShellReadsIt) {
  testing::TempDir dir;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const std::filesystem::path name = dir.path() / "a b;touch marker $(touch marker) `touch marker`";
  std::ofstream(name).put('x');
  // ls fails unless the whole name reached it as one path; a shell would have made the marker.
  EXPECT_EQ(platform::run_with_one_argument("ls", name), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "marker"));
  std::filesystem::current_path(previous);
}

TEST(Process, ANameStartingWithADashIsNoOption) {
  testing::TempDir dir;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  std::ofstream("-l").put('x');
  EXPECT_EQ(platform::run_with_one_argument("ls", "-l"), 0);
  EXPECT_NE(platform::run_with_one_argument("ls", "-no-such-file"), 0);
  std::filesystem::current_path(previous);
}

struct OpenerStopAtEnd {
  std::stop_source& source;
  ~OpenerStopAtEnd() { source.request_stop(); }
};

// The program's end stops waiting for a viewer the player still has open, and leaves it open.
TEST(Process, AStopRequestEndsTheWaitForAnOpenerStillRunning) {
  testing::TempDir dir;
  const std::filesystem::path opener =
      dir.write("opener", "echo $$ >\"$0.tmp\"\nmv \"$0.tmp\" \"$0.pid\"\nexec sleep 1000\n");
  std::stop_source stop;
  std::int32_t code = -1;
  std::jthread waiting([&] { code = platform::run_with_one_argument("sh", opener, stop.get_token()); });
  // A failed check below still lets the waiting thread go before it is joined.
  const OpenerStopAtEnd stop_at_end{stop};
  ASSERT_TRUE(testing::wait_until([&] { return std::filesystem::exists(dir / "opener.pid"); }));
  stop.request_stop();
  waiting.join();
  EXPECT_EQ(code, 0);
  // Still running: ended here, by the test.
  const auto child = static_cast<pid_t>(std::stol(testing::read_text(dir / "opener.pid")));
  EXPECT_EQ(::kill(child, 0), 0);
  ::kill(child, SIGKILL);
  EXPECT_EQ(::waitpid(child, nullptr, 0), child);
}

TEST(Process, AStopTokenNeverStoppedWaitsForTheExitStatus) {
  testing::TempDir dir;
  std::stop_source stop;
  EXPECT_EQ(platform::run_with_one_argument("sh", dir.write("three", "exit 3\n"), stop.get_token()), 3);
  EXPECT_EQ(platform::run_with_one_argument("sh", dir.write("killed", "kill -9 $$\n"), stop.get_token()), 128 + 9);
}

}  // namespace
}  // namespace loam
