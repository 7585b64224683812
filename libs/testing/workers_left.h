#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace loam::testing {

// The end of a test binary: asks the workers the process holds to stop and joins them, waiting at most
// `limit`. None when every worker has ended; otherwise the line that names those still running, none
// joined.
std::optional<std::string> join_workers_or_name_them(std::chrono::milliseconds limit);

}  // namespace loam::testing
