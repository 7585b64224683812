#pragma once

namespace loam::platform {

// Whether the system's file names match regardless of ASCII letter case (Windows), so two names that
// differ only in case are one file.
bool file_names_ignore_case();

}  // namespace loam::platform
