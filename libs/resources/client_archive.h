#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "persistence/data_version.h"
#include "resources/zip_archive.h"

namespace loam {

inline constexpr std::string_view kGameVersion = "26.3";
// Every single read of game content stops here; a ZIP entry declaring more is refused unread.
inline constexpr std::uint64_t kMaxResourceBytes = 16 * 1024 * 1024;

// The refusal of a resource above `kMaxResourceBytes`, of its own kind so that a caller that can do
// without one oversized document skips it instead of failing as for a broken archive.
std::unexpected<Error> resource_too_large(std::string_view name);

// The root of the player's game installation.
struct GameFolder {
  std::filesystem::path path;

  // "%APPDATA%/.voxelmoor"; does not check that it exists.
  static Result<GameFolder> default_path();

  std::filesystem::path version_folder() const { return path / "versions" / kGameVersion; }
  std::filesystem::path version_document() const;
  std::filesystem::path client_jar() const;
};

// The opened client archive, verified against the version document before anything is read from it.
// Only `open` makes one; it owns the file and is moved into its single owner.
class ClientArchive {
 public:
  static Result<ClientArchive> open(const GameFolder& folder);

  // One entry by exact name: its bytes, absent, or an error; bounded by `kMaxResourceBytes`. The same
  // read serves ZIP packs.
  ReadResult read_entry(std::string_view name) const { return read_entry(zip_, name); }
  static ReadResult read_entry(const ZipArchive& zip, std::string_view name);

  const std::vector<std::string>& entry_names() const { return zip_.entry_names(); }
  const ZipArchive& zip() const { return zip_; }

  // "namespace:name" of every block with a blockstate file at the top of the archive's blockstate folder.
  Result<std::set<std::string>> blockstate_ids() const;

 private:
  explicit ClientArchive(ZipArchive zip) : zip_(std::move(zip)) {}

  ZipArchive zip_;
};

}  // namespace loam
