/*
 * Joins the process's workers within a limit, or builds the one line that names those still
 * running.
 */
#include "testing/workers_left.h"

#include <vector>

#include "platform/thread.h"

namespace loam::testing {

std::optional<std::string> join_workers_or_name_them(std::chrono::milliseconds limit) {
  if (platform::join_program_workers(limit)) return std::nullopt;
  // The count below comes from this same list, so number and names agree.
  const std::vector<std::string> names = platform::running_worker_names();
  std::string line = std::to_string(names.size()) + " worker threads still running at the end of the tests:";
  for (const std::string& name : names) line += " " + name;
  return line;
}

}  // namespace loam::testing
