#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "core/error.h"
#include "resources/zip_archive.h"

namespace loam::bounded_file {

// Reads from the current position until the end or until `limit` bytes have arrived, whichever is first:
// a caller that allows N bytes passes N + 1 to tell "exactly N" from "longer".
Result<Bytes> read_at_most(std::FILE* file, std::uint64_t limit);
Result<Bytes> read_at_most(const std::filesystem::path& path, std::uint64_t limit);

// The text of the current `errno`.
std::string system_error_text();

}  // namespace loam::bounded_file
