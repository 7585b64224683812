// The main of every test binary. After the tests it joins the workers the process holds, as the program
// does before it returns: a worker left to the process's end would run on while the static objects it
// reads are destroyed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/repeated_lines.h"
#include "platform/thread.h"
#include "testing/wait.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  if (loam::platform::join_program_workers(loam::testing::kWaitBound)) return result;
  // A worker that never ends is a fault of its owner; returning would destroy what it still uses.
  const std::vector<std::string> names = loam::platform::running_worker_names();
  std::string line = std::to_string(names.size()) + " worker threads still running at the end of the tests:";
  for (const std::string& name : names) line += " " + name;
  loam::platform::flush_stderr_lines();
  loam::platform::write_stderr_line(line);
  std::fflush(nullptr);
  std::_Exit(EXIT_FAILURE);
}
