#pragma once

// Opens a screenshot in the system's viewer on a short-lived thread of its own, so that a slow
// viewer start never holds up a frame.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "core/error.h"

namespace loam::screenshot_viewer {

inline constexpr std::string_view kThreadName = "open-screenshot";

// Starts the viewer task for `path` and returns once its thread exists; only the program's end waits
// for it, and stops it waiting for the viewer.
Result<void> open(const std::filesystem::path& path);

// Opens a file and answers 0 or the failure's code (the platform's opener in `open`).
using Opener = std::function<std::int32_t(const std::filesystem::path&)>;
// The task's body: a failure is written to standard error, since nobody waits for the task.
void run(const std::filesystem::path& path, const Opener& opener);

}  // namespace loam::screenshot_viewer
