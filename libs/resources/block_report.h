#pragma once

// Default block states from a block report folder ("metadata.json" and "blocks.json"), checked against
// the very client archive and game version it claims to describe.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "core/error.h"
#include "resources/zip_archive.h"

namespace loam::block_report {

inline constexpr std::uint64_t kMaxMetadataBytes = 16384;
inline constexpr std::uint64_t kMaxBlocksBytes = 32 * 1024 * 1024;
inline constexpr std::uint32_t kReportFormat = 1;

// Block name ("voxelmoor:stone") to its default state's properties.
using DefaultStates = std::map<std::string, std::map<std::string, std::string>>;

Result<DefaultStates> load(const std::filesystem::path& game_folder, const std::filesystem::path& report_folder);

// `load` as play start uses it: the error gets the shell's context, success is announced on standard output.
Result<DefaultStates> load_and_announce(const std::filesystem::path& game_folder,
                                        const std::filesystem::path& report_folder);

// The whole file, refused unread beyond `limit` bytes.
Result<Bytes> read_limited(const std::filesystem::path& path, std::uint64_t limit);

}  // namespace loam::block_report
