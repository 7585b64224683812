#pragma once

// Waiting for a child process of the POSIX branch, shared by the files that start one.

#include <sys/types.h>

#include <optional>
#include <stop_token>

namespace loam::platform::native {

// Waits until `child` ends and reaps it: its wait status, or the system's error number as a negative
// value. A stop request on `stop` ends the wait early with none, the child left running and unreaped.
std::optional<int> wait_child(pid_t child, std::stop_token stop);

}  // namespace loam::platform::native
