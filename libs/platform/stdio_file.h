#pragma once

#include <cstdio>
#include <filesystem>

namespace loam::platform {

// `std::fopen` of a path, whatever the system's path encoding; null with errno set on failure.
std::FILE* open_stdio(const std::filesystem::path& path, const char* mode);

}  // namespace loam::platform
