/*
 * Lists one folder and keeps the paths that a caller-supplied filter accepts, with filters for
 * world folders and for resource packs. A filter answers with no path for an entry it rejects or
 * cannot examine, and the scan goes on.
 */
#include "gui/scan_filter.h"

#include <fmt/format.h>

#include "gui/resource_pack.h"

namespace loam::scan_filter {

std::optional<std::filesystem::path> world_entry(const ListingEntry& entry) {
  if (!entry) return std::nullopt;
  std::error_code ec;
  const std::filesystem::path& path = entry->path();
  if (!std::filesystem::is_directory(path, ec) || ec) return std::nullopt;
  if (!std::filesystem::is_regular_file(path / "level.dat", ec) || ec) return std::nullopt;
  return path;
}

std::optional<std::filesystem::path> pack_entry(const ListingEntry& entry) {
  if (!entry) return std::nullopt;
  if (!resource_pack::is_candidate(entry->path())) return std::nullopt;
  return entry->path();
}

Listing list(const std::filesystem::path& folder, std::optional<std::filesystem::path> (*filter)(const ListingEntry&)) {
  Listing listing;
  const auto failed = [&](const std::error_code& ec) {
    listing.error = Error::msg(ec.message()).context(fmt::format("cannot list {}", folder.string()));
  };
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) {
    if (ec != std::errc::no_such_file_or_directory) failed(ec);
    return listing;
  }
  // On an error, increment turns the iterator into the end iterator, so the loop stops with ec
  // still set for the check below.
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (std::optional<std::filesystem::path> path = filter(ListingEntry(*it)))
      listing.paths.push_back(std::move(*path));
  }
  // A listing that broke off keeps what it read so far.
  if (ec) failed(ec);
  return listing;
}

}  // namespace loam::scan_filter
