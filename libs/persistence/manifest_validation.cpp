/*
 * Checks a transaction manifest in memory, category by category, and stops at the first failure.
 * validate_manifest first tests version and size, then gathers the targets of all file records,
 * then passes two shared sets, targets and backups, through the check functions. Each category
 * adds its own paths, so a path claimed twice fails as a duplicate at the later claim. The order
 * of calls matters: absent directories and staged files are compared with the targets collected
 * before them.
 */
#include "persistence/manifest_validation.h"

#include <algorithm>
#include <set>
#include <string>

#include "core/utf8.h"

namespace loam::recovery {
namespace {

// A set of normalized paths in which one entry spelled twice counts once (see `path_identity`).
class PathSet {
 public:
  // False when the path was already there.
  bool insert(std::string_view normalized) { return paths_.insert(path_identity(normalized)).second; }
  bool contains(std::string_view normalized) const { return paths_.contains(path_identity(normalized)); }
  // Asks for the first entry not below the prefix in sorted order. Entries sharing a prefix stand
  // together there, so if that one does not match, none does. The added separator keeps neighbours
  // apart: for the folder region, region\a matches but region2\a and region itself do not.
  bool any_below(std::string_view folder) const {
    const std::string prefix = path_identity(folder) + '\\';
    auto it = paths_.lower_bound(prefix);
    return it != paths_.end() && it->starts_with(prefix);
  }

 private:
  std::set<std::string> paths_;
};

// Covers the folder itself and everything below it; a sibling such as datapacks2 is outside.
bool inside_pack_tree(std::string_view normalized) {
  const std::string path = path_identity(normalized);
  return path == "datapacks" || path.starts_with("datapacks\\");
}

// Normalizes before inserting, so two spellings that normalize alike collide.
Result<void> add_target(PathSet& targets, std::string_view text) {
  const std::string path = LOAM_TRY(normalize_transaction_path(text));
  if (!targets.insert(path)) return fail("duplicate transaction target");
  return {};
}

Result<void> add_backup(PathSet& backups, std::string_view text) {
  const std::string path = LOAM_TRY(normalize_transaction_path(text));
  if (!backups.insert(path)) return fail("duplicate transaction backup");
  return {};
}

Result<void> check_hash(std::string_view text) {
  if (!is_well_formed_hash(text)) return fail("invalid transaction hash");
  return {};
}

// The folder part of a path as the file-name splitter sees it, and its last component.
struct SplitName {
  std::vector<std::string_view> parent;
  std::optional<std::string_view> name;
};

// Components a, b, c give the parent a, b and the name c. A last component that is "..", "." or a
// lone separator is also taken off the parent but leaves the name empty, which check_stages
// refuses.
SplitName split_name(std::string_view text) {
  SplitName out;
  const std::vector<PathComponent> parts = split_transaction_path(text);
  for (const PathComponent& part : parts) out.parent.push_back(part.text);
  if (!out.parent.empty()) {
    const std::string_view last = out.parent.back();
    out.parent.pop_back();
    if (last != ".." && last != "." && !(last.size() == 1 && (last[0] == '/' || last[0] == '\\'))) out.name = last;
  }
  return out;
}

// A record has one of two forms. With a backup it must carry an original hash; without one it must
// have no original, needs version 2 or later and creates a file at a path allowed for that
// version.
Result<void> check_files(const Manifest& manifest, const PathSet& file_targets, PathSet& targets, PathSet& backups) {
  const std::uint32_t version = manifest.version;
  // Looked up once: every created player file asks the same question of the whole list.
  const bool level_rewritten = std::ranges::any_of(
      manifest.files, [](const FileRecord& other) { return other.target == "level.dat" && other.original; });
  for (const FileRecord& file : manifest.files) {
    const std::string target = LOAM_TRY(normalize_transaction_path(file.target));
    if (!targets.insert(target)) return fail("duplicate transaction target");
    LOAM_TRY(check_hash(file.replacement));
    if (!file.backup) {
      if (version < 2 || file.original) return fail("invalid transaction original");
      if (!created_file_allowed(target, version)) return fail("invalid created file path");
    } else {
      if (!file.original) return fail("invalid transaction original");
      LOAM_TRY(add_backup(backups, *file.backup));
      LOAM_TRY(check_hash(*file.original));
    }
    if (file.original) continue;
    if (const auto region = external_chunk_region(target)) {
      const std::string normalized = LOAM_TRY(normalize_transaction_path(*region));
      // file_targets holds the targets of the whole list, while targets holds only those seen so
      // far, so a chunk may be listed before its region.
      if (!file_targets.contains(normalized)) {
        return fail("created external chunk requires its region in the same transaction");
      }
    }
    // Only a level.dat record with an original counts here; one without does not satisfy the rule.
    if (is_player_data_path(target) && !level_rewritten) {
      return fail("created player requires level.dat in the same transaction");
    }
  }
  return {};
}

Result<void> check_dependency(const DependencyRecord& record, PathSet& targets, PathSet& backups) {
  LOAM_TRY(add_target(targets, record.target));
  LOAM_TRY(add_backup(backups, record.backup));
  return check_hash(record.original);
}

// Optional; when present it needs the pack tree hash as well and must name level.dat exactly. It
// claims level.dat as a target, so a file or dependency record that already claimed it makes this
// step fail.
Result<void> check_pack_level(const Manifest& manifest, PathSet& targets, PathSet& backups) {
  if (!manifest.pack_level) return {};
  const DependencyRecord& level = *manifest.pack_level;
  if (manifest.version < 14 || !manifest.pack_tree || level.target != "level.dat") {
    return fail("invalid pack selection dependency");
  }
  const std::string backup = LOAM_TRY(normalize_transaction_path(level.backup));
  const bool target_new = targets.insert("level.dat");
  const bool backup_new = backups.insert(backup);
  if (!target_new || !backup_new || !is_well_formed_hash(level.original)) {
    return fail("duplicate or invalid pack selection dependency");
  }
  return {};
}

Result<void> check_deletions(const Manifest& manifest, const PathSet& file_targets, PathSet& targets,
                             PathSet& backups) {
  if (!manifest.deletions.empty() && manifest.version < 9) return fail("invalid transaction version for deletions");
  for (const DependencyRecord& deletion : manifest.deletions) {
    // Only external chunk files may be deleted, and only along with a file record for the region
    // they belong to.
    const auto region = external_chunk_region(deletion.target);
    if (!region) return fail("invalid deleted external chunk path");
    const std::string normalized = LOAM_TRY(normalize_transaction_path(*region));
    if (!file_targets.contains(normalized)) {
      return fail("deleted external chunk requires its region in the same transaction");
    }
    LOAM_TRY(check_dependency(deletion, targets, backups));
  }
  return {};
}

Result<void> check_absent_entries(const Manifest& manifest, PathSet& targets) {
  const std::uint32_t version = manifest.version;
  if (!manifest.absent_dependencies.empty() && version < 2) {
    return fail("invalid transaction version for absent dependencies");
  }
  for (const std::string& entry : manifest.absent_dependencies) {
    if (!created_file_allowed(entry, version)) return fail("invalid absent region path");
    LOAM_TRY(add_target(targets, entry));
  }
  if (!manifest.absent_directories.empty() && version < 3) {
    return fail("invalid transaction version for absent directories");
  }
  for (const std::string& entry : manifest.absent_directories) {
    if (!absent_directory_allowed(entry, version)) return fail("invalid absent region directory path");
    const std::string folder = LOAM_TRY(normalize_transaction_path(entry));
    if (!targets.insert(folder)) return fail("duplicate transaction target");
    // Sees the targets of files, dependencies, deletions and absent files because those were added
    // earlier; a directory stated to be absent cannot contain one of them.
    if (targets.any_below(folder)) return fail("absent directory overlaps a transaction target");
  }
  return {};
}

// Must come after the other checks, since a stage may not equal any target and the set has to be
// complete by then.
Result<void> check_stages(const Manifest& manifest, const PathSet& targets) {
  PathSet stages;
  for (const FileRecord& file : manifest.files) {
    if (!file.stage) continue;
    const SplitName stage = split_name(*file.stage);
    // Compares the components before normalization, so stage and target must spell their folder
    // alike.
    if (stage.parent != split_name(file.target).parent) return fail("staged file is outside the target directory");
    if (!stage.name || !is_valid_utf8(*stage.name)) return fail("invalid staged filename");
    if (!stage.name->starts_with(".loam-region-") && !stage.name->starts_with(".loam-stage-")) {
      return fail("invalid staged filename");
    }
    const std::string normalized = LOAM_TRY(normalize_transaction_path(*file.stage));
    if (!stages.insert(normalized) || targets.contains(normalized)) return fail("duplicate staged file");
  }
  return {};
}

}  // namespace

bool is_well_formed_hash(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

Result<void> validate_manifest(const Manifest& manifest) {
  if (manifest.version < 1 || manifest.version > kMaxTransactionVersion) return fail("unsupported transaction version");

  // Dependencies or deletions alone do not make a transaction: at least one file record or absent
  // entry is needed.
  if (manifest.files.empty() && manifest.absent_dependencies.empty() && manifest.absent_directories.empty()) {
    return fail("invalid transaction file count");
  }
  const std::size_t entries = manifest.dependencies.size() + manifest.absent_directories.size() +
                              manifest.absent_dependencies.size() + manifest.files.size() + manifest.deletions.size();
  if (entries > kMaxTransactionEntries) return fail("invalid transaction file count");

  // Built ahead of the checks so that they can look up any file record whatever the order.
  // Duplicates are ignored here and reported by check_files.
  PathSet file_targets;
  for (const FileRecord& file : manifest.files) file_targets.insert(LOAM_TRY(normalize_transaction_path(file.target)));

  if (manifest.pack_tree) {
    if (manifest.version < 14 || !is_well_formed_hash(*manifest.pack_tree)) {
      return fail("invalid pack tree dependency");
    }
    // The pack tree is covered by one hash, so the records gathered here may not name a path in
    // it.
    std::vector<std::string_view> paths;
    for (const FileRecord& file : manifest.files) paths.push_back(file.target);
    for (const DependencyRecord& record : manifest.dependencies) paths.push_back(record.target);
    for (const DependencyRecord& record : manifest.deletions) paths.push_back(record.target);
    for (const std::string& entry : manifest.absent_dependencies) paths.push_back(entry);
    for (const std::string& entry : manifest.absent_directories) paths.push_back(entry);
    for (std::string_view path : paths) {
      if (inside_pack_tree(LOAM_TRY(normalize_transaction_path(path)))) {
        return fail("pack tree overlaps a transaction target");
      }
    }
  }

  PathSet targets;
  PathSet backups;
  LOAM_TRY(check_files(manifest, file_targets, targets, backups));
  for (const DependencyRecord& dependency : manifest.dependencies)
    LOAM_TRY(check_dependency(dependency, targets, backups));
  LOAM_TRY(check_pack_level(manifest, targets, backups));
  LOAM_TRY(check_deletions(manifest, file_targets, targets, backups));
  LOAM_TRY(check_absent_entries(manifest, targets));
  LOAM_TRY(check_stages(manifest, targets));
  return {};
}

}  // namespace loam::recovery
