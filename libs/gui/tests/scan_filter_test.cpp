/*
 * Runs the world and pack entry filters on real folders in a temporary directory and on a made-up
 * I/O error. The list call feeds a folder's entries to one filter and returns the accepted paths
 * next to an optional error.
 */
#include "gui/scan_filter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "testing/temp_dir.h"

namespace loam {
namespace {

TEST(ScanFilter, ListingErrorsAreSkippedAndUnlistableFoldersReported) {
  EXPECT_EQ(scan_filter::world_entry(std::unexpected(std::make_error_code(std::errc::io_error))), std::nullopt);
  EXPECT_EQ(scan_filter::pack_entry(std::unexpected(std::make_error_code(std::errc::io_error))), std::nullopt);
  testing::TempDir dir;
  const auto file = dir.write("file", "x");
  const scan_filter::Listing listing = scan_filter::list(file, scan_filter::world_entry);
  EXPECT_TRUE(listing.paths.empty());
  EXPECT_TRUE(listing.error.has_value());
  // A missing folder counts as empty, while a path that exists but is a regular file is an error.
  EXPECT_FALSE(scan_filter::list(dir / "missing", scan_filter::world_entry).error.has_value());
}

TEST(ScanFilter, PackEntriesAreCandidates) {
  testing::TempDir dir;
  dir.write("rp/Pack.ZIP", "x");
  dir.write("rp/pack.zip.txt", "x");
  dir.write("rp/folder/pack.tdmeta", "{}");
  std::filesystem::create_directories(dir / "rp/old.zip");
  std::filesystem::create_directories(dir / "rp/plain");
  std::vector<std::string> names;
  for (const auto& p : scan_filter::list(dir / "rp", scan_filter::pack_entry).paths)
    names.push_back(p.filename().string());
  // Directory iteration has no fixed order; sorting by byte puts 'P' before 'f'.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Pack.ZIP", "folder", "old.zip"}));
}

}  // namespace
}  // namespace loam
