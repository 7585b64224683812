#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"
#include "platform/fs.h"

namespace loam {

namespace recovery {

inline constexpr std::size_t kMaxMarkerBytes = 128;
inline constexpr std::size_t kMaxManifestBytes = 4194304;
inline constexpr std::size_t kMaxCompletionRecordBytes = 32;
inline constexpr std::string_view kManifestName = "transaction.json";
inline constexpr std::string_view kCompletionRecordName = "transaction-complete";
inline constexpr std::string_view kRolledBack = "rolled_back\n";
inline constexpr std::string_view kCommitted = "committed\n";
inline constexpr std::string_view kRestorePrefix = ".loam-restore-";
inline constexpr std::string_view kRecordPrefix = ".loam-record-";
inline constexpr std::size_t kTempNameRandomLength = 6;

// Every change the recovery makes to the disk goes through this interface, so that a test can stop
// it after any one step and prove that a second run still ends in the same world.
class FileOperations {
 public:
  virtual ~FileOperations() = default;
  virtual Result<std::pair<platform::File, std::filesystem::path>> create_temp_file(const std::filesystem::path& folder,
                                                                                    std::string_view prefix) = 0;
  virtual Result<void> write_all(platform::File& file, std::span<const std::uint8_t> bytes) = 0;
  virtual Result<void> flush_to_disk(platform::File& file) = 0;
  virtual Result<void> rename_replace(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  virtual Result<void> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  virtual Result<void> remove_file(const std::filesystem::path& path) = 0;
};

// The operations of the platform layer.
FileOperations& system_file_operations();

// The whole content of a small file; more than `limit` bytes fail with "transaction record is too large".
Result<std::vector<std::uint8_t>> read_record(const std::filesystem::path& path, std::size_t limit);

// Writes a new small file through a flushed temporary file renamed into place; an existing file is
// never replaced.
Result<void> write_record(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                          FileOperations& operations = system_file_operations());

// True when `name` may be the name of a transaction folder.
bool is_transaction_folder_name(std::string_view name);

}  // namespace recovery

enum class RecoveryOutcome : std::uint8_t {
  // There was no pending marker; nothing was touched.
  NothingPending,
  // The interrupted transaction was rolled back now, or had been finished before; the marker is gone.
  Recovered,
};

// Rolls the world back to the state before its interrupted save transaction, proving every file
// before and after. `world` is the canonical world folder, whose `session.lock` the caller holds.
// A failure leaves the marker, so the world still opens only through recovery.
Result<RecoveryOutcome> recover_interrupted_save(
    const std::filesystem::path& world, recovery::FileOperations& operations = recovery::system_file_operations());

// Canonicalises and locks the world folder, runs the recovery and releases the lock again.
Result<RecoveryOutcome> open_world_with_recovery(const std::filesystem::path& folder);

}  // namespace loam
