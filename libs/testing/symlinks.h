#pragma once

#include <filesystem>

namespace loam::testing {

// A symbolic link at `link` to the absolute path `target`, which may be a file, a folder, nothing or a
// link: a real one where the system makes one its calls report, otherwise an entry the platform layer
// reports as one (see `make_link` in platform/testing/system.h). A link that cannot be made fails the test.
void symlink(const std::filesystem::path& target, const std::filesystem::path& link);

}  // namespace loam::testing
