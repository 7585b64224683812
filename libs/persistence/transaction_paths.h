#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/error.h"
#include "persistence/save.h"
#include "persistence/transaction_manifest.h"

namespace loam::recovery {

inline constexpr std::size_t kMaxTransactionPathBytes = 4096;

// A transaction path found on disk below its root.
struct ResolvedPath {
  std::filesystem::path path;
  bool exists = false;
};

// Walks `relative` down from `root` (an absolute, canonical folder) without following links: every
// step but the last must be an ordinary folder, the last an ordinary file, and the canonical result
// must still lie below the root. With `protect`, the lock file and the recovery's own entries at
// the top of the world are refused; with `allow_missing`, a missing last entry in an existing folder
// is answered with exists = false.
Result<ResolvedPath> resolve_transaction_path(const std::filesystem::path& root, std::string_view relative,
                                              bool protect, bool allow_missing);

// Walks a folder that the transaction relied on being absent; every existing step, the last
// included, must be an ordinary folder.
Result<ResolvedPath> resolve_absent_directory(const std::filesystem::path& world, const std::filesystem::path& joined);

// The part of `joined` below `world`, compared component by component.
Result<std::string> relative_transaction_text(const std::filesystem::path& world, const std::filesystem::path& joined);

// True when `path` is `root` or lies below it, component by component (so "/saves/World2" does not
// lie inside "/saves/World").
bool path_starts_with(const std::filesystem::path& path, const std::filesystem::path& root);

// `root` joined with the components of a relative transaction text.
std::filesystem::path join_transaction_path(const std::filesystem::path& root, std::string_view relative);

// 64 lower-case hexadecimal digits of `save::file_sha256`.
Result<std::string> file_sha256_hex(const std::filesystem::path& path);

// Checks that the world files and folders the transaction relied on are still as it found them.
Result<void> verify_dependencies(const std::filesystem::path& world, const Manifest& manifest);

}  // namespace loam::recovery
