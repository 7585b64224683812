#pragma once

#include <optional>
#include <string>

namespace loam::testing {

// Why symbolic links cannot be made in a temporary folder here (Wine reports them made and makes none), or
// none when they can; a test of links skips with it.
std::optional<std::string> symlinks_unavailable();

}  // namespace loam::testing
