#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "core/error.h"

namespace loam::save {

using FileHash = std::array<std::uint8_t, 32>;

// Files are streamed through one buffer of this size, so a file of any size is hashed in bounded memory.
inline constexpr std::size_t kHashBlockSize = 65536;

// The SHA-256 digest of a file's whole content. Open and read failures are returned as they are.
Result<FileHash> file_sha256(const std::filesystem::path& path);

}  // namespace loam::save
