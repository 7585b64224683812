#pragma once

// The entries that the world-list and resource-pack scans keep from a folder listing. An entry that
// cannot be read is skipped without a word: one broken entry must not hide the rest.

#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/error.h"

namespace loam {

// One step of a folder listing: the entry, or the error reading it.
using ListingEntry = std::expected<std::filesystem::directory_entry, std::error_code>;

namespace scan_filter {

// The folder's path when it holds a regular "level.dat" (links followed).
std::optional<std::filesystem::path> world_entry(const ListingEntry& entry);
// The path when it may be a resource pack.
std::optional<std::filesystem::path> pack_entry(const ListingEntry& entry);

// The accepted paths of a listing, and why the listing failed or broke off, if it did. A missing
// folder is no failure: it simply lists nothing.
struct Listing {
  std::vector<std::filesystem::path> paths;
  std::optional<Error> error;
};

// The paths of `folder` that `filter` accepts, in listing order.
Listing list(const std::filesystem::path& folder, std::optional<std::filesystem::path> (*filter)(const ListingEntry&));

}  // namespace scan_filter
}  // namespace loam
