#pragma once

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/error.h"
#include "resources/resource_id.h"
#include "resources/zip_archive.h"

namespace loam {

// One resource or data pack: a folder (its canonical root) or an opened ZIP archive. Everything in it
// is untrusted: paths are checked before use, folder packs stay confined to their root through links,
// walks are bounded in depth, reads and listings in size.
class PackFileSystem {
 public:
  // Opens a folder (links followed) or a ZIP file and appends it to `packs`; later packs take priority.
  static Result<void> open(std::vector<PackFileSystem>& packs, const std::filesystem::path& path);
  static Result<PackFileSystem> open(const std::filesystem::path& path);

  static PackFileSystem folder(std::filesystem::path canonical_root) {
    return PackFileSystem(std::move(canonical_root));
  }
  static PackFileSystem zip(ZipArchive archive) { return PackFileSystem(std::move(archive)); }

  // One file by its archive-style path, which must already have passed `pack_fs::check_entry_path`.
  ReadResult read_asset(std::string_view entry_path) const;

  // The canonical root of a folder pack, null for a ZIP pack.
  const std::filesystem::path* root() const { return std::get_if<std::filesystem::path>(&source_); }
  // The archive of a ZIP pack, null for a folder pack.
  const ZipArchive* archive() const { return std::get_if<ZipArchive>(&source_); }

 private:
  explicit PackFileSystem(std::filesystem::path root) : source_(std::move(root)) {}
  explicit PackFileSystem(ZipArchive archive) : source_(std::move(archive)) {}

  std::variant<std::filesystem::path, ZipArchive> source_;
};

namespace pack_fs {

inline constexpr std::size_t kMaxListedIds = 100000;
inline constexpr int kMaxWalkDepth = 64;

using IdSet = std::set<ResourceId>;

// The state of one folder walk: the folders on the way down (a folder met again among them is a cycle)
// and every folder walked so far in this listing, so that folders reached through several links are
// walked once and a tree of doubled links cannot make a listing exponential.
struct WalkState {
  std::set<std::filesystem::path> ancestors;
  std::set<std::filesystem::path> visited;
};

// Archive-style path below `prefix` ("assets/", "data/"): lower-case letters, digits, "_-./", no empty,
// "." or ".." segment. Fails with "invalid resource path".
Result<void> check_entry_path(std::string_view path, std::string_view prefix);

// True for a name that may stand as a namespace folder in a listing: it parses as a namespace and is not
// "." or "..", which no read would accept.
bool is_listable_namespace(std::string_view name);

// Adds a valid namespace name; other names are skipped. Fails beyond `kMaxNamespaces` names.
Result<void> register_namespace(NamespaceSet& set, std::string_view name);

// The listing filters: turn one entry name into an id and add it, or skip the name.
Result<void> add_texture_entry(std::string_view name, std::string_view directory, IdSet& set);
Result<void> data_entry_to_id(std::string_view name, std::string_view directory, IdSet& set);

Result<void> list_data_in_archive(const ZipArchive& archive, std::string_view base, std::string_view directory,
                                  IdSet& set);
Result<void> walk_data_pack_dir(const PackFileSystem& pack, std::string_view base, std::string_view directory,
                                IdSet& set);

Result<void> walk_texture_dir(const std::filesystem::path& root, const std::filesystem::path& folder,
                              const std::string& prefix, std::string_view directory, int depth, WalkState& state,
                              IdSet& set);
Result<void> walk_data_dir(const std::filesystem::path& root, const std::filesystem::path& folder,
                           const std::string& prefix, std::string_view directory, int depth, WalkState& state,
                           IdSet& set);

// Segment by segment: "/a/bc" does not lie under "/a/b".
bool lies_under(const std::filesystem::path& path, const std::filesystem::path& root);

// Outcome of resolving a path: its canonical form, absent when nothing is there, or the system error.
Result<std::optional<std::filesystem::path>> resolve(const std::filesystem::path& path);

}  // namespace pack_fs

}  // namespace loam
