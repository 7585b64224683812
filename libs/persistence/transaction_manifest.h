#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace loam::recovery {

// One world file the transaction wrote. `backup` and `original` are both present for a replaced
// file and both absent for a created one.
struct FileRecord {
  std::string target;
  std::optional<std::string> backup;
  std::optional<std::string> original;
  std::string replacement;
  std::optional<std::string> stage;
};

// One world file relied on unchanged, or deleted, with the copy kept of it.
struct DependencyRecord {
  std::string target;
  std::string backup;
  std::string original;
};

// The manifest "transaction.json" of a save transaction, written by an outside saver.
struct Manifest {
  std::uint32_t version = 0;
  std::vector<FileRecord> files;
  std::vector<DependencyRecord> dependencies;
  std::vector<std::string> absent_dependencies;
  std::vector<std::string> absent_directories;
  std::vector<DependencyRecord> deletions;
  std::optional<std::string> pack_tree;
  std::optional<DependencyRecord> pack_level;
};

inline constexpr std::size_t kMaxManifestNesting = 128;

// Reads the whole text as one manifest. Unknown keys, keys given twice, missing required keys,
// wrong types and nesting deeper than `kMaxManifestNesting` are refused. Each record may also be
// written as an array of its values in field order.
Result<Manifest> parse_manifest(std::string_view text);

// One component of a relative transaction path as the walks see it. Only an ordinary component
// names an entry; the others (a root, a leading ".", "..", a drive, a name Windows would alter or
// refuses) make the path invalid.
struct PathComponent {
  std::string_view text;
  bool ordinary = false;
};
// Splits at forward slashes and backslashes. Doubled and trailing separators and a "." after the
// first component yield nothing, so a caller that needs the exact spelling compares the join.
std::vector<PathComponent> split_transaction_path(std::string_view text);

// The one spelling of a relative path: ordinary components joined by backslashes.
Result<std::string> normalize_transaction_path(std::string_view text);

// The form in which two normalized paths are compared to find one entry named twice: on Windows,
// whose file names ignore case, ASCII letters are folded; elsewhere the text stays byte for byte.
std::string path_identity(std::string_view normalized);

bool is_dimension_region_path(std::string_view path, std::string_view folder);
// The normalized path of the region file that holds an external chunk file, or none when `path`
// is not one.
std::optional<std::string> external_chunk_region(std::string_view path);
bool is_player_data_path(std::string_view path);
bool is_weather_path(std::string_view path);
bool is_world_clocks_path(std::string_view path);
bool is_random_sequences_path(std::string_view path);

// Whether a transaction of `version` may create the file, or rely on its absence.
bool created_file_allowed(std::string_view path, std::uint32_t version);
// Whether a transaction of `version` may rely on the absence of the folder.
bool absent_directory_allowed(std::string_view path, std::uint32_t version);

}  // namespace loam::recovery
