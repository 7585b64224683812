#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"

namespace loam::platform {

// An error carrying the operating system's text and number. A missing entry gets the kind `NotFound`,
// an existing one `AlreadyExists`, and a lock held through another open file `FileLocked`, so callers
// can tell them apart.
Error os_error(int code);
Error os_error(int code, std::string_view what);

// The attributes of an entry itself, never of a link target.
struct EntryAttributes {
  bool is_directory = false;
  bool is_link = false;  // a symbolic link (what a name-surrogate reparse point is on Windows)
  bool is_regular = false;
  std::uint64_t size = 0;
};

// None when nothing is there; any other failure is an error.
Result<std::optional<EntryAttributes>> entry_attributes_no_follow(const std::filesystem::path& path);
// Follows links; false when the query fails.
bool is_directory_path(const std::filesystem::path& path);
// The absolute path of an existing entry with every link resolved.
Result<std::filesystem::path> canonical_path(const std::filesystem::path& path);

// An open file; closed on destruction.
class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  File& operator=(File&& other) noexcept;
  ~File();

  static Result<File> open_read(const std::filesystem::path& path);
  // Read and write, created when missing, never truncated.
  static Result<File> open_read_write_create(const std::filesystem::path& path);
  // Fails when the entry already exists.
  static Result<File> create_new(const std::filesystem::path& path);

  // Reads up to `buffer.size()` bytes; 0 at the end of the file.
  Result<std::size_t> read(std::span<std::uint8_t> buffer);
  // Reads the rest of the file, failing with `too_large` once more than `limit` bytes are there.
  Result<std::vector<std::uint8_t>> read_to_end(std::uint64_t limit, std::string_view too_large);
  Result<void> write_all(std::span<const std::uint8_t> bytes);
  // Puts the content on the disk before the caller renames or relies on it.
  Result<void> flush_to_disk();
  Result<std::uint64_t> size() const;
  Result<void> seek(std::uint64_t offset);

  // An exclusive lock over the whole file that belongs to this open file: a second open file of the
  // same path is refused, in this process as in any other. Fails at once with kind `FileLocked`.
  Result<void> try_lock_exclusive();
  Result<void> unlock();

  bool is_open() const { return fd_ >= 0; }
  void close();

 private:
  explicit File(int fd) : fd_(fd) {}
  static Result<File> open_with(const std::filesystem::path& path, int flags);
  int fd_ = -1;
};

// Puts the file's content on the disk and drops its pages from the system's file cache, so that the
// next read of it comes from the disk: what a cold start of the program would meet. The file is only
// read, never changed. Windows offers programs no documented call that drops one file's cached pages:
// there the file is flushed and opened once unbuffered, the nearest, which the system may or may not
// answer by purging them, so a figure taken there after it is not surely a cold one.
Result<void> evict_from_file_cache(const std::filesystem::path& path);

// `length` characters from [0-9a-z] drawn from the system random source.
std::string random_name_part(std::size_t length);
// Fills `out` from the system random source.
void random_bytes(std::span<std::uint8_t> out);

// Creates a new file named `prefix` plus `random_length` random characters in `folder`, choosing a
// new name when one is taken.
Result<std::pair<File, std::filesystem::path>> create_temp_file(const std::filesystem::path& folder,
                                                                std::string_view prefix, std::size_t random_length = 6);

// Renames over an existing target.
Result<void> rename_replace(const std::filesystem::path& from, const std::filesystem::path& to);
// Renames only when the target does not exist; fails with EEXIST otherwise.
Result<void> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);
Result<void> remove_file(const std::filesystem::path& path);

// Writes `bytes` to a temporary file beside `target`, flushes it to disk and renames it over the
// target, so that a crash leaves either the old or the new file. The temporary file is removed on failure.
Result<void> write_file_atomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

struct LocalTime {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};
LocalTime local_time_now();

// Writes a line to the process's standard error, whole.
void write_stderr_line(std::string_view text);
// Writes a line to the process's standard output, whole.
void write_stdout_line(std::string_view text);

// An environment variable; none when unset.
std::optional<std::string> env_var(const char* name);

}  // namespace loam::platform
