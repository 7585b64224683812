// The POSIX branch of the file system calls.
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include "platform/env.h"
#include "platform/file_names.h"
#include "platform/fs.h"
#include "platform/repeated_lines.h"
#include "platform/std_error.h"
#include "platform/stdio_file.h"

namespace loam::platform {
namespace {

// Repeats a system call that a signal interrupted.
template <typename Call>
auto retry_eintr(Call call) {
  // The call must return a signed value that is negative on failure. Any other failure comes back
  // with errno untouched, so callers read errno straight afterwards.
  for (;;) {
    auto r = call();
    if (r >= 0 || errno != EINTR) return r;
  }
}

}  // namespace

Error os_error(int code) {
  char buffer[256];
  // This form of strerror_r returns the text, which may be a static string rather than `buffer`,
  // so only the returned pointer is used.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  ErrorKind kind = ErrorKind::None;
  // Every other code keeps the kind None; lock conflicts get their kind later, in lock_refusal.
  if (code == ENOENT) kind = ErrorKind::NotFound;
  if (code == EEXIST) kind = ErrorKind::AlreadyExists;
  return Error::of_kind(kind, fmt::format("{} (os error {})", text, code));
}

Error os_error(const std::error_code& error, std::string_view what) { return os_error(error.value(), what); }

Result<std::optional<EntryAttributes>> entry_attributes_no_follow(const std::filesystem::path& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) {
    // Only ENOENT counts as absence. A path that runs through a regular file, such as
    // "notes.txt/x", gives ENOTDIR and is reported as an error.
    if (errno == ENOENT) return std::nullopt;
    return std::unexpected(os_error(errno));
  }
  EntryAttributes a;
  a.is_directory = S_ISDIR(st.st_mode);
  a.is_link = S_ISLNK(st.st_mode);
  a.is_regular = S_ISREG(st.st_mode);
  a.size = static_cast<std::uint64_t>(st.st_size);
  return a;
}

bool is_directory_path(const std::filesystem::path& path) {
  struct stat st {};
  // stat looks through links, so a link to a folder counts as one and a dangling link gives false.
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Result<std::filesystem::path> canonical_path(const std::filesystem::path& path) {
  // With a null second argument realpath allocates the result itself, which is why it is freed
  // once copied into `out`.
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::unexpected(os_error(errno));
  std::filesystem::path out(resolved);
  std::free(resolved);
  return out;
}

bool file_names_ignore_case() { return false; }

void File::close() {
  if (fd_ >= 0) ::close(fd_);
  // The reset makes a second close harmless, which matters because the destructor closes again
  // after an explicit close.
  fd_ = -1;
}

Result<File> File::open_with(const std::filesystem::path& path, int flags) {
  // O_CLOEXEC keeps the descriptor out of programs this process starts. The mode 0666 counts only
  // when O_CREAT makes the file, and the process's umask narrows it.
  const int fd = retry_eintr([&] { return ::open(path.c_str(), flags | O_CLOEXEC, 0666); });
  if (fd < 0) return std::unexpected(os_error(errno));
  return File(fd);
}

Result<std::size_t> File::read(std::span<std::uint8_t> buffer) {
  const ssize_t n = retry_eintr([&] { return ::read(fd_, buffer.data(), buffer.size()); });
  if (n < 0) return std::unexpected(os_error(errno));
  return static_cast<std::size_t>(n);
}

Result<void> File::write_all(std::span<const std::uint8_t> bytes) {
  // One write may take only part of the data: if 4 of 10 bytes go out, the next round offers the
  // remaining 6. A failure midway leaves the earlier bytes in the file, and an empty span makes no
  // system call.
  while (!bytes.empty()) {
    const ssize_t n = retry_eintr([&] { return ::write(fd_, bytes.data(), bytes.size()); });
    if (n < 0) return std::unexpected(os_error(errno));
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

Result<void> File::flush_to_disk() {
  if (retry_eintr([&] { return ::fsync(fd_); }) != 0) return std::unexpected(os_error(errno));
  return {};
}

Result<void> evict_from_file_cache(const std::filesystem::path& path) {
  const auto failed = [&path](int code) {
    return std::unexpected(os_error(code).context(fmt::format("cannot evict {} from the file cache", path.string())));
  };
  const int fd = retry_eintr([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
  if (fd < 0) return failed(errno);
  // Dirty pages are not dropped: they go to the disk first.
  int code = retry_eintr([&] { return ::fdatasync(fd); }) == 0 ? 0 : errno;
  // posix_fadvise returns its error number instead of setting errno, so `code` takes the result
  // directly. Offset 0 with length 0 covers the whole file.
  if (code == 0) code = ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
  // The error was saved in `code` before the close, which could have changed errno.
  if (code != 0) return failed(code);
  return {};
}

Result<std::uint64_t> File::size() const {
  struct stat st {};
  if (fstat(fd_, &st) != 0) return std::unexpected(os_error(errno));
  return static_cast<std::uint64_t>(st.st_size);
}

Result<void> File::seek(std::uint64_t offset) {
  if (lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return std::unexpected(os_error(errno));
  return {};
}

namespace {

// The errno of a refused request, or 0.
int set_description_lock(int fd, short type) {
  // The zero initialisation matters: F_OFD_SETLK requires l_pid to be 0.
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // the whole file, however long it grows
  return retry_eintr([&] { return fcntl(fd, F_OFD_SETLK, &lock); }) != 0 ? errno : 0;
}

Error lock_refusal(int code) {
  Error e = os_error(code);
  // A conflicting lock shows up as EAGAIN or EACCES from fcntl and as EWOULDBLOCK from flock.
  // Other codes keep the kind os_error gave them.
  if (code == EAGAIN || code == EACCES || code == EWOULDBLOCK)
    return std::move(e).context("file is locked", ErrorKind::FileLocked);
  return e;
}

}  // namespace

Result<void> File::try_lock_exclusive() {
  // Open file description locks belong to this open file, not to the process, so a second open of
  // the same file in this process is refused as well. Linux keeps BSD locks apart from them: a holder
  // of either kind is only seen by asking for both. Both requests fail at once rather than wait, so
  // two takers can never hold one each while waiting for the other.
  if (const int code = set_description_lock(fd_, F_WRLCK); code != 0) return std::unexpected(lock_refusal(code));
  // When this second lock is refused the first is given back, so a failed attempt leaves neither
  // held.
  if (retry_eintr([&] { return flock(fd_, LOCK_EX | LOCK_NB); }) != 0) {
    // Saved first, because the unlocking call below may overwrite errno.
    const int code = errno;
    (void)set_description_lock(fd_, F_UNLCK);
    return std::unexpected(lock_refusal(code));
  }
  return {};
}

Result<void> File::unlock() {
  // In the reverse order of taking.
  if (retry_eintr([&] { return flock(fd_, LOCK_UN); }) != 0) return std::unexpected(os_error(errno));
  if (const int code = set_description_lock(fd_, F_UNLCK); code != 0) return std::unexpected(os_error(code));
  return {};
}

void random_bytes(std::span<std::uint8_t> out) {
  // getrandom may deliver fewer bytes than asked, so the loop goes on with the unfilled rest.
  while (!out.empty()) {
    const ssize_t n = getrandom(out.data(), out.size(), 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The function returns nothing, so a failure cannot be handed to the caller as a Result.
      fatal("the system random source is unavailable");
    }
    out = out.subspan(static_cast<std::size_t>(n));
  }
}

Result<void> rename_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  // rename swaps the target in one step, so other processes see either the old file or the new
  // one. Paths on different file systems fail with EXDEV.
  if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(os_error(errno));
  return {};
}

Result<void> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  // The kernel checks for the target and renames in one step; a separate existence test would let
  // another process create the target in between.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  // EINVAL and ENOSYS can mean that the flag or the call is not supported, so they lead to the
  // fallback. Everything else, including EEXIST for a taken target, goes back to the caller.
  if (errno != EINVAL && errno != ENOSYS) return std::unexpected(os_error(errno));
  // File systems without RENAME_NOREPLACE: a hard link fails on an existing target just the same.
  if (::link(from.c_str(), to.c_str()) != 0) return std::unexpected(os_error(errno));
  ::unlink(from.c_str());
  return {};
}

Result<void> remove_file(const std::filesystem::path& path) {
  // unlink removes a symbolic link itself, not what it points to, and refuses directories.
  if (::unlink(path.c_str()) != 0) return std::unexpected(os_error(errno));
  return {};
}

LocalTime local_time_now() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // The C library counts years from 1900 and months from 0: tm_year 125 with tm_mon 0 becomes year
  // 2025, month 1.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::FILE* open_stdio(const std::filesystem::path& path, const char* mode) { return std::fopen(path.c_str(), mode); }

// Reads with pread, which leaves the stream's position alone but also bypasses its buffer, so data
// written through the stream and not yet flushed is not seen. A count below out.size() means the
// file ended; none means failure, with errno set.
std::optional<std::size_t> read_stdio_at(std::FILE* file, std::uint64_t offset, std::span<std::uint8_t> out) {
  const int fd = fileno(file);
  if (fd < 0) return std::nullopt;
  std::size_t done = 0;
  while (done < out.size()) {
    const std::size_t want = out.size() - done;
    // Subtracting `done` from the maximum, rather than adding it to `offset`, keeps the test
    // itself from wrapping around.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) - done) {
      errno = EOVERFLOW;
      return std::nullopt;
    }
    const auto from = static_cast<off_t>(offset + done);
    const ssize_t n = retry_eintr([&] { return ::pread(fd, out.data() + done, want, from); });
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void advise_reading_soon(std::FILE* file, std::uint64_t offset, std::uint64_t length) {
  const int fd = fileno(file);
  const auto limit = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  // This is only a hint, so a range that off_t cannot express is dropped silently. Testing
  // `offset` first keeps `limit - offset` from wrapping.
  if (fd < 0 || offset > limit || length > limit - offset) return;
  (void)::posix_fadvise(fd, static_cast<off_t>(offset), static_cast<off_t>(length), POSIX_FADV_WILLNEED);
}

void detail::write_stderr_whole(std::string_view text) {
  // The text and its newline go out in a single fwrite, which locks the stream, so another
  // thread's output cannot land between them.
  std::string line(text);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void write_stdout_line(std::string_view text) {
  std::string line(text);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stdout);
  // Standard output is usually fully buffered when it goes to a pipe or file; without the flush
  // the line could wait there.
  std::fflush(stdout);
}

std::optional<std::string> env_var(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to nothing is not unset: it gives an empty string, not none.
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// The 1 lets setenv replace an existing value. The value passes as a C string, so it ends at its
// first null character.
bool set_env_var(const char* name, const std::string& value) { return ::setenv(name, value.c_str(), 1) == 0; }

// Removing a variable that is not set also succeeds.
bool unset_env_var(const char* name) { return ::unsetenv(name) == 0; }

}  // namespace loam::platform
