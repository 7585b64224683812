/*
 * Undoes a save that stopped halfway, using the backups and hashes listed in its manifest.
 * recover_interrupted_save follows the marker to the transaction folder, reads the manifest,
 * checks the files without changing the disk, rolls back, proves the result, writes the completion
 * record and removes the marker, in that order. A run that was cut off can be repeated, because
 * the check accepts files in their old or new state and the rollback skips what is already
 * restored. Disk changes go through FileOperations; reads, hashes and path checks do not.
 */
#include "persistence/recovery.h"

#include <fmt/format.h>

#include <string>

#include "core/utf8.h"
#include "persistence/manifest_validation.h"
#include "persistence/pending_marker.h"
#include "persistence/transaction_manifest.h"
#include "persistence/transaction_paths.h"
#include "persistence/world.h"
#include "platform/os_text.h"

namespace loam {
namespace recovery {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kCopyBlockSize = 65536;

// Forwards each step to the platform layer and keeps no state, so one shared instance is enough.
class SystemFileOperations final : public FileOperations {
 public:
  Result<std::pair<platform::File, fs::path>> create_temp_file(const fs::path& folder,
                                                               std::string_view prefix) override {
    return platform::create_temp_file(folder, prefix, kTempNameRandomLength);
  }
  Result<void> write_all(platform::File& file, std::span<const std::uint8_t> bytes) override {
    return file.write_all(bytes);
  }
  Result<void> flush_to_disk(platform::File& file) override { return file.flush_to_disk(); }
  Result<void> rename_replace(const fs::path& from, const fs::path& to) override {
    return platform::rename_replace(from, to);
  }
  Result<void> rename_no_replace(const fs::path& from, const fs::path& to) override {
    return platform::rename_no_replace(from, to);
  }
  Result<void> remove_file(const fs::path& path) override { return platform::remove_file(path); }
};

// The view borrows from bytes, so the vector has to outlive it; recover_interrupted_save keeps
// name_bytes in a variable for this.
std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Result<std::string> hash_of(const fs::path& path) { return file_sha256_hex(path); }

// Where a transaction's files live: the canonical world folder and the canonical transaction folder.
struct Transaction {
  fs::path world;
  fs::path folder;
  Manifest manifest;
};

// Expects world in canonical form, because the parent of the canonical backups folder is compared
// with it. name must have passed is_transaction_folder_name before it is joined to a path.
Result<fs::path> locate_transaction_folder(const fs::path& world, std::string_view name) {
  const fs::path backups = world / kBackupsFolderName;
  auto backups_attributes = platform::entry_attributes_no_follow(backups);
  if (!backups_attributes) {
    return std::unexpected(std::move(backups_attributes).error().context("recovery backup directory is unavailable"));
  }
  if (!*backups_attributes) {
    return std::unexpected(Error::of_kind(ErrorKind::NotFound, "no such file or directory")
                               .context("recovery backup directory is unavailable"));
  }
  // The attributes describe the entry itself, so a link is refused here, before canonical_path
  // would replace it with its target.
  if ((*backups_attributes)->is_link || !(*backups_attributes)->is_directory) {
    return fail("backup directory is not ordinary");
  }
  const fs::path canonical_backups = LOAM_TRY(platform::canonical_path(backups));
  // For the world /w the canonical backups folder must have /w as its direct parent. The
  // transaction folder is held to the same rule one level down.
  if (canonical_backups.parent_path() != world) return fail("backup directory is outside the world");

  const fs::path folder = canonical_backups / os_text::path_from_utf8(name);
  auto attributes = platform::entry_attributes_no_follow(folder);
  if (!attributes) return std::unexpected(std::move(attributes).error().context("recovery backup is unavailable"));
  if (!*attributes) {
    return std::unexpected(
        Error::of_kind(ErrorKind::NotFound, "no such file or directory").context("recovery backup is unavailable"));
  }
  if ((*attributes)->is_link || !(*attributes)->is_directory) {
    return fail("transaction backup is not an ordinary directory");
  }
  const fs::path canonical = LOAM_TRY(platform::canonical_path(folder));
  if (canonical.parent_path() != canonical_backups) return fail("transaction backup is outside the backup directory");
  return canonical;
}

Result<Manifest> read_manifest(const fs::path& folder) {
  const ResolvedPath file = LOAM_TRY(resolve_transaction_path(folder, kManifestName, false, false));
  const std::vector<std::uint8_t> bytes = LOAM_TRY(read_record(file.path, kMaxManifestBytes));
  Manifest manifest = LOAM_TRY(with_context(parse_manifest(as_text(bytes)), "invalid transaction manifest"));
  // Parsing covers the text and this call the parsed content; the later steps rely on both having
  // passed.
  LOAM_TRY(validate_manifest(manifest));
  return manifest;
}

// Whether the transaction was finished (rolled back or committed) before; a damaged record fails.
Result<bool> read_completion(const fs::path& folder) {
  const fs::path record = folder / kCompletionRecordName;
  const auto attributes = LOAM_TRY(platform::entry_attributes_no_follow(record));
  // No record means that the transaction is still open, which is the normal case after an
  // interrupted save.
  if (!attributes) return false;
  if (!attributes->is_regular) return fail("invalid completed transaction record");
  const std::vector<std::uint8_t> bytes = LOAM_TRY(read_record(record, kMaxCompletionRecordBytes));
  // The whole content has to match, final newline included, so a truncated record is an error and
  // does not count as finished or as open.
  if (as_text(bytes) != kRolledBack && as_text(bytes) != kCommitted)
    return fail("invalid completed transaction record");
  return true;
}

Error changed_outside(const fs::path& path) {
  return Error::msg(fmt::format("world file was changed outside the transaction: {}", path.string()));
}

// Reads everything the rollback depends on, so that a foreign edit or a damaged backup is found
// before the first change to the disk. Each target must be in a state that the save or an earlier,
// interrupted recovery can have left.
Result<void> check_before_changing(const Transaction& t) {
  LOAM_TRY(verify_dependencies(t.world, t.manifest));
  for (const DependencyRecord& dependency : t.manifest.dependencies) {
    const ResolvedPath backup = LOAM_TRY(resolve_transaction_path(t.folder, dependency.backup, false, false));
    if (LOAM_TRY(hash_of(backup.path)) != dependency.original) return fail("dependency backup changed");
  }
  for (const DependencyRecord& deletion : t.manifest.deletions) {
    const ResolvedPath target = LOAM_TRY(resolve_transaction_path(t.world, deletion.target, true, true));
    // A missing target was deleted by the save. One with the original hash was not deleted yet or
    // has been restored already.
    if (target.exists && LOAM_TRY(hash_of(target.path)) != deletion.original) {
      return fail(fmt::format("deleted world file was changed outside the transaction: {}", target.path.string()));
    }
    const ResolvedPath backup = LOAM_TRY(resolve_transaction_path(t.folder, deletion.backup, false, false));
    if (LOAM_TRY(hash_of(backup.path)) != deletion.original) return fail("deleted world file backup changed");
  }
  for (const FileRecord& file : t.manifest.files) {
    const ResolvedPath target = LOAM_TRY(resolve_transaction_path(t.world, file.target, true, true));
    // With an original hash the save replaces an existing file and a backup is required. Without
    // one the save creates the file, so there must be no backup.
    if (file.original) {
      if (!file.backup) return fail("invalid transaction original");
      if (!target.exists) return std::unexpected(changed_outside(target.path));
      const std::string hash = LOAM_TRY(hash_of(target.path));
      // With original A and replacement B, a target of A is untouched or already restored and one
      // of B was replaced by the save. A third hash C is a change from elsewhere, which a rollback
      // would destroy.
      if (hash != *file.original && hash != file.replacement) return std::unexpected(changed_outside(target.path));
      const ResolvedPath backup = LOAM_TRY(resolve_transaction_path(t.folder, *file.backup, false, false));
      if (LOAM_TRY(hash_of(backup.path)) != *file.original) return fail("world backup changed");
    } else {
      if (file.backup) return fail("invalid transaction original");
      // A missing target is fine here: the save had not created it yet, or an earlier recovery has
      // removed it.
      if (target.exists && LOAM_TRY(hash_of(target.path)) != file.replacement) {
        return std::unexpected(changed_outside(target.path));
      }
    }
  }
  return {};
}

// A read of zero bytes ends the copy, so an empty backup gives an empty file. The caller flushes
// and closes out.
Result<void> copy_file_into(FileOperations& operations, const fs::path& source, platform::File& out) {
  platform::File in = LOAM_TRY(platform::File::open_read(source));
  std::vector<std::uint8_t> buffer(kCopyBlockSize);
  for (;;) {
    const std::size_t count = LOAM_TRY(in.read(buffer));
    if (count == 0) return {};
    LOAM_TRY(operations.write_all(out, std::span<const std::uint8_t>(buffer.data(), count)));
  }
}

// CreateMissing fails when a file has appeared at the target in the meantime; ReplaceExisting
// overwrites the replacement that the save put there.
enum class RestoreMode : std::uint8_t { CreateMissing, ReplaceExisting };

// Copies the backup into a flushed and verified temporary file beside the target and renames it
// into place, so that the target holds either its old content or the whole backup at every moment.
Result<void> restore_from_backup(FileOperations& operations, const Transaction& t, std::string_view backup_text,
                                 const fs::path& target, std::string_view original, RestoreMode mode) {
  const ResolvedPath backup = LOAM_TRY(resolve_transaction_path(t.folder, backup_text, false, false));
  if (!target.has_parent_path()) return fail("target has no parent");
  // Source and destination of the rename share a folder, so it stays within one file system and
  // moves no data.
  auto [temp_file, temp_path] = LOAM_TRY(operations.create_temp_file(target.parent_path(), kRestorePrefix));
  // From here on errors are gathered in done instead of being returned, so that each failing step
  // still reaches the close and the removal of the temporary file.
  Result<void> done = copy_file_into(operations, backup.path, temp_file);
  // The flush comes before the rename; otherwise a power loss could leave the target's name on
  // content that was not yet written.
  if (done) done = operations.flush_to_disk(temp_file);
  // Closed before the file is hashed by path and renamed, as an open handle can block a rename on
  // Windows.
  temp_file.close();
  if (done) {
    auto hash = hash_of(temp_path);
    if (!hash) {
      done = std::unexpected(std::move(hash).error());
    } else if (*hash != original) {
      done = fail("restored backup failed verification");
    }
  }
  if (done) {
    if (mode == RestoreMode::CreateMissing) {
      done = with_context(operations.rename_no_replace(temp_path, target), "cannot restore deleted external chunk");
    } else {
      done = with_context(operations.rename_replace(temp_path, target), "cannot restore transaction backup");
    }
  }
  // The result of the removal is dropped so that the caller sees the error that stopped the
  // restore.
  if (!done) (void)operations.remove_file(temp_path);
  return done;
}

Error changed_during() { return Error::msg("world file changed during recovery"); }

// Hashes each target again just before changing it, since time has passed since
// check_before_changing. Targets already in their old state are left alone, which lets a second
// run continue where the first one stopped.
Result<void> roll_back(FileOperations& operations, const Transaction& t) {
  for (const DependencyRecord& deletion : t.manifest.deletions) {
    const ResolvedPath target = LOAM_TRY(resolve_transaction_path(t.world, deletion.target, true, true));
    if (!target.exists) {
      LOAM_TRY(restore_from_backup(operations, t, deletion.backup, target.path, deletion.original,
                                   RestoreMode::CreateMissing));
    } else if (LOAM_TRY(hash_of(target.path)) != deletion.original) {
      return std::unexpected(changed_during());
    }
  }
  for (const FileRecord& file : t.manifest.files) {
    const ResolvedPath target = LOAM_TRY(resolve_transaction_path(t.world, file.target, true, true));
    // The save created this file, so undoing it means removing it, and only while it still holds
    // the replacement.
    if (!file.original) {
      if (!target.exists) continue;
      if (LOAM_TRY(hash_of(target.path)) != file.replacement) return std::unexpected(changed_during());
      LOAM_TRY(with_context(operations.remove_file(target.path), "cannot remove created transaction file"));
      continue;
    }
    if (!target.exists) return std::unexpected(changed_during());
    const std::string hash = LOAM_TRY(hash_of(target.path));
    // The save had not reached this file, or an earlier recovery has restored it.
    if (hash == *file.original) continue;
    if (hash != file.replacement) return std::unexpected(changed_during());
    if (!file.backup) return fail("missing transaction backup");
    LOAM_TRY(
        restore_from_backup(operations, t, *file.backup, target.path, *file.original, RestoreMode::ReplaceExisting));
  }
  // Staging files are handled after all targets are back, so a failure here leaves no target
  // unrestored.
  for (const FileRecord& file : t.manifest.files) {
    if (!file.stage) continue;
    const auto attributes = LOAM_TRY(platform::entry_attributes_no_follow(join_transaction_path(t.world, *file.stage)));
    // Only a plain file can be the saver's staging copy; anything else is not ours to remove.
    if (!attributes || !attributes->is_regular) continue;
    const ResolvedPath stage = LOAM_TRY(resolve_transaction_path(t.world, *file.stage, true, false));
    // A staging file with any other content, such as one written only in part, stays where it is.
    if (LOAM_TRY(hash_of(stage.path)) == file.replacement) {
      LOAM_TRY(with_context(operations.remove_file(stage.path), "cannot remove a recovered staging file"));
    }
  }
  return {};
}

// Reads the result afresh from the disk and is stricter than check_before_changing: the
// replacement hash no longer passes, and files the save deleted must exist again.
Result<void> prove_rolled_back(const Transaction& t) {
  LOAM_TRY(verify_dependencies(t.world, t.manifest));
  const auto changed = [](const fs::path& path) {
    return fail(fmt::format("world file changed during recovery: {}", path.string()));
  };
  for (const FileRecord& file : t.manifest.files) {
    const ResolvedPath target = LOAM_TRY(resolve_transaction_path(t.world, file.target, true, true));
    // With an original, a missing target or a different hash is a failure; without one, a target
    // that still exists is.
    if (file.original ? !target.exists || LOAM_TRY(hash_of(target.path)) != *file.original : target.exists) {
      return changed(target.path);
    }
  }
  for (const DependencyRecord& deletion : t.manifest.deletions) {
    const ResolvedPath target = LOAM_TRY(resolve_transaction_path(t.world, deletion.target, true, false));
    if (LOAM_TRY(hash_of(target.path)) != deletion.original) return changed(target.path);
  }
  return {};
}

}  // namespace

FileOperations& system_file_operations() {
  // The static is built on the first call, so callers do not depend on the initialisation order of
  // other files.
  static SystemFileOperations operations;
  return operations;
}

Result<std::vector<std::uint8_t>> read_record(const fs::path& path, std::size_t limit) {
  platform::File file = LOAM_TRY(platform::File::open_read(path));
  return file.read_to_end(limit, "transaction record is too large");
}

// Writes, flushes and closes before the rename, as restore_from_backup does, so the final name
// appears with the whole content or not at all. On failure the temporary file is removed and the
// first error returned.
Result<void> write_record(const fs::path& path, std::span<const std::uint8_t> bytes, FileOperations& operations) {
  if (!path.has_parent_path()) return fail("transaction file has no parent");
  auto [file, temp] = LOAM_TRY(operations.create_temp_file(path.parent_path(), kRecordPrefix));
  Result<void> done = operations.write_all(file, bytes);
  if (done) done = operations.flush_to_disk(file);
  file.close();
  if (done) done = operations.rename_no_replace(temp, path);
  if (!done) (void)operations.remove_file(temp);
  return done;
}

bool is_transaction_folder_name(std::string_view name) {
  const bool region = name.starts_with("region-") && name.size() >= 7;
  const bool transaction = name.starts_with("transaction-") && name.size() >= 12;
  if ((!region && !transaction) || name.size() > kMaxMarkerBytes) return false;
  // The name becomes part of a path. Without dots, slashes, backslashes and colons it cannot be
  // ".." or lead to another folder: "region-a_1" passes, "region-a/b" and a name with a trailing
  // newline do not.
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) {
      return false;
    }
  }
  return true;
}

}  // namespace recovery

Result<RecoveryOutcome> recover_interrupted_save(const std::filesystem::path& world,
                                                 recovery::FileOperations& operations) {
  using namespace recovery;
  const std::filesystem::path marker = world / kPendingMarkerName;
  const auto marker_attributes = LOAM_TRY(platform::entry_attributes_no_follow(marker));
  if (!marker_attributes) return RecoveryOutcome::NothingPending;
  // Anything but a plain file is refused: opening a pipe or a device to read it would block.
  if (!marker_attributes->is_regular) return fail("invalid pending transaction record");
  const std::vector<std::uint8_t> name_bytes = LOAM_TRY(read_record(marker, kMaxMarkerBytes));
  const std::string_view name = as_text(name_bytes);
  if (!is_valid_utf8(name) || !is_transaction_folder_name(name)) return fail("invalid pending backup directory name");

  // Built step by step: returning from inside an aggregate initializer would leak its finished members.
  Transaction t;
  t.world = world;
  t.folder = LOAM_TRY(locate_transaction_folder(world, name));
  t.manifest = LOAM_TRY(read_manifest(t.folder));
  // A run that stopped between writing the record and removing the marker ends up here, with just
  // the marker left to remove. Rolling back regardless would undo a finished save when the record
  // says committed.
  if (LOAM_TRY(read_completion(t.folder))) {
    LOAM_TRY(operations.remove_file(marker));
    return RecoveryOutcome::Recovered;
  }

  // The order of these three calls matters: nothing is changed before the check passes, and the
  // record below is not written before the proof.
  LOAM_TRY(check_before_changing(t));
  LOAM_TRY(roll_back(operations, t));
  LOAM_TRY(prove_rolled_back(t));

  // The record goes before the marker's removal. A crash between the two leaves both, and the next
  // run takes the short way above; a crash before the record leaves the marker, and the rollback
  // is run again.
  LOAM_TRY(write_record(t.folder / kCompletionRecordName, as_bytes(kRolledBack), operations));
  LOAM_TRY(operations.remove_file(marker));
  return RecoveryOutcome::Recovered;
}

Result<RecoveryOutcome> open_world_with_recovery(const std::filesystem::path& folder) {
  // recover_interrupted_save needs the canonical path, since it compares the parents of canonical
  // folders with it.
  const std::filesystem::path world = LOAM_TRY(with_context(
      platform::canonical_path(folder), [&] { return fmt::format("cannot open world {}", folder.string()); }));
  if (!platform::is_directory_path(world)) return fail("world path is not a directory");
  // The lock is taken before the marker is read and held until the recovery has ended, as
  // recover_interrupted_save requires of its caller.
  platform::File lock = LOAM_TRY(lock_session_file(world));
  // The result is kept as it is rather than unwrapped with LOAM_TRY, which would return on an
  // error before the unlock below.
  Result<RecoveryOutcome> outcome = recover_interrupted_save(world);
  SessionLock::unlock_and_close(lock);
  return outcome;
}

}  // namespace loam
