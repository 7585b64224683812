#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "platform/process.h"
#include "testing/temp_dir.h"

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

}  // namespace
}  // namespace loam
