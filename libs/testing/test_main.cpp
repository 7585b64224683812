// The main of every test binary. After the tests it joins the workers the process holds, as the program
// does before it returns: a worker left to the process's end would run on while the static objects it
// reads are destroyed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/fs.h"
#include "platform/repeated_lines.h"
#include "testing/wait.h"
#include "testing/workers_left.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  const std::optional<std::string> left = loam::testing::join_workers_or_name_them(loam::testing::kWaitBound);
  if (!left) return result;
  // A worker that never ends is a fault of its owner; returning would destroy what it still uses.
  loam::platform::flush_stderr_lines();
  loam::platform::write_stderr_line(*left);
  std::fflush(nullptr);
  std::_Exit(EXIT_FAILURE);
}
