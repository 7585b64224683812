// The Windows branch of the file system calls. Paths pass the API as UTF-16 (`path::native()` is the
// wide form); a `File` keeps a C runtime descriptor over its handle so the shared code sees one type.
#include <windows.h>
// windows.h comes before every other Windows header.

#include <bcrypt.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/env.h"
#include "platform/file_names.h"
#include "platform/fs.h"
#include "platform/link_marks.h"
#include "platform/repeated_lines.h"
#include "platform/std_error.h"
#include "platform/stdio_file.h"
#include "platform/wide.h"

namespace loam::platform {
namespace {

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

Error last_error() { return os_error(static_cast<int>(GetLastError())); }

// Whether the nearest existing folder on the way to `path` is a file.
bool runs_through_file(const std::filesystem::path& path) {
  for (auto parent = path.parent_path(); !parent.empty() && parent != parent.parent_path();
       parent = parent.parent_path()) {
    const DWORD attributes = GetFileAttributesW(parent.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) continue;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }
  return false;
}

// ERROR_PATH_NOT_FOUND also answers a path that runs through a file, where POSIX answers ENOTDIR; that
// case is told as ERROR_DIRECTORY, so that only a missing entry reads as missing.
Error open_error(const std::filesystem::path& path) {
  const DWORD code = GetLastError();
  if (code == ERROR_PATH_NOT_FOUND && runs_through_file(path)) return os_error(ERROR_DIRECTORY);
  return os_error(static_cast<int>(code));
}

// One transfer moves at most this much: ReadFile and WriteFile count in 32-bit units.
constexpr std::size_t kMaxTransfer = 1u << 30;

using ProcessPrngFn = BOOL(WINAPI*)(PBYTE, SIZE_T);

// ProcessPrng is the system random source from Windows 10 on; BCryptGenRandom serves where the
// library lacks it.
ProcessPrngFn process_prng() {
  static const ProcessPrngFn fn = [] {
    HMODULE library = LoadLibraryW(L"bcryptprimitives.dll");
    if (library == nullptr) return ProcessPrngFn(nullptr);
    return reinterpret_cast<ProcessPrngFn>(reinterpret_cast<void*>(GetProcAddress(library, "ProcessPrng")));
  }();
  return fn;
}

// Which file an entry is: its volume and its index there.
struct FileIdentity {
  DWORD volume = 0;
  DWORD index_high = 0;
  DWORD index_low = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The entry itself, never what a reparse point leads to.
std::optional<FileIdentity> identity_of(const std::filesystem::path& path) {
  HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const BOOL ok = GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  if (!ok) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

// An entry a test marked as a link. It is known by its own file and by its name in its folder: a second
// name of the same file (a hard link the test made to give the mark the target's content) is not
// marked, and neither is what is put at the name once the marked file is gone. A removed file's index
// may be given to a later one: the test forgets its marks with the folder it made them in.
struct LinkMark {
  FileIdentity entry;
  FileIdentity folder;
  std::wstring name;
  std::filesystem::path target;
  std::filesystem::path at;  // where it was made, to be forgotten with its folder
};

struct LinkMarks {
  std::atomic<bool> any = false;
  std::mutex mutex;
  std::vector<LinkMark> marks;
};

LinkMarks& link_marks_held() {
  static LinkMarks held;
  return held;
}

bool any_link_marks() { return link_marks_held().any.load(std::memory_order_acquire); }

bool same_name(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// The target a test marked `path` as a link to.
std::optional<std::filesystem::path> marked_target(const std::filesystem::path& path) {
  if (!any_link_marks()) return std::nullopt;
  const std::wstring name = path.filename().native();
  if (name.empty() || !path.has_parent_path()) return std::nullopt;
  LinkMarks& held = link_marks_held();
  // Names first: most entries on a path bear no marked name, and telling files apart opens them.
  {
    const std::scoped_lock lock(held.mutex);
    if (std::ranges::none_of(held.marks, [&](const LinkMark& mark) { return same_name(mark.name, name); }))
      return std::nullopt;
  }
  const auto entry = identity_of(path);
  const auto folder = entry ? identity_of(path.parent_path()) : std::nullopt;
  if (!folder) return std::nullopt;
  const std::scoped_lock lock(held.mutex);
  for (const LinkMark& mark : held.marks) {
    if (mark.entry == *entry && mark.folder == *folder && same_name(mark.name, name)) return mark.target;
  }
  return std::nullopt;
}

// More links than this on one path cannot be resolved, as the system says of a loop.
constexpr int kMaxMarkedLinks = 63;

// `path` with every marked entry on it replaced by its target, as the system follows a link on the way
// to an entry: the last entry too when `last` is true. Unchanged while nothing is marked.
Result<std::filesystem::path> follow_link_marks(const std::filesystem::path& path, bool last) {
  if (!any_link_marks()) return path;
  std::error_code error;
  std::filesystem::path current = std::filesystem::absolute(path, error);
  if (error) return path;
  for (int followed = 0;; ++followed) {
    const std::filesystem::path parts = current.relative_path();
    std::filesystem::path prefix = current.root_path();
    std::optional<std::filesystem::path> next;
    for (auto part = parts.begin(); part != parts.end() && !next; ++part) {
      prefix /= *part;
      if (!last && std::next(part) == parts.end()) break;
      const auto target = marked_target(prefix);
      if (!target) continue;
      next = *target;
      for (auto after = std::next(part); after != parts.end(); ++after) *next /= *after;
    }
    if (!next) return current;
    if (followed == kMaxMarkedLinks) return std::unexpected(os_error(ERROR_CANT_RESOLVE_FILENAME));
    current = std::move(*next);
  }
}

Result<std::filesystem::path> system_canonical_path(const std::filesystem::path& path);

}  // namespace

void link_marks::mark(const std::filesystem::path& entry, const std::filesystem::path& target) {
  const auto own = identity_of(entry);
  const auto folder = identity_of(entry.parent_path());
  if (!own || !folder) fatal("a link mark needs an entry that exists");
  LinkMarks& held = link_marks_held();
  const std::scoped_lock lock(held.mutex);
  held.marks.push_back({*own, *folder, entry.filename().native(), target, entry.lexically_normal()});
  held.any.store(true, std::memory_order_release);
}

void link_marks::forget_within(const std::filesystem::path& folder) {
  LinkMarks& held = link_marks_held();
  if (!held.any.load(std::memory_order_acquire)) return;
  const std::filesystem::path root = folder.lexically_normal();
  const std::scoped_lock lock(held.mutex);
  std::erase_if(held.marks, [&](const LinkMark& mark) {
    const auto [end, _] = std::mismatch(root.begin(), root.end(), mark.at.begin(), mark.at.end(),
                                        [](const auto& a, const auto& b) { return same_name(a.native(), b.native()); });
    return end == root.end();
  });
  held.any.store(!held.marks.empty(), std::memory_order_release);
}

Error os_error(int code) {
  const auto error = static_cast<DWORD>(code);
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = length > 0 ? narrow(std::wstring_view(buffer, length)) : fmt::format("error {}", code);
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  ErrorKind kind = ErrorKind::None;
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) kind = ErrorKind::NotFound;
  if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) kind = ErrorKind::AlreadyExists;
  return Error::of_kind(kind, fmt::format("{} (os error {})", text, code));
}

Error os_error(const std::error_code& error, std::string_view what) {
  if (error.category() == std::system_category()) return os_error(error.value(), what);
  // The standard library's own codes are C runtime numbers, which the system's texts do not describe.
  ErrorKind kind = ErrorKind::None;
  if (error == std::errc::no_such_file_or_directory) kind = ErrorKind::NotFound;
  if (error == std::errc::file_exists) kind = ErrorKind::AlreadyExists;
  return Error::of_kind(kind, error.message()).context(std::string(what));
}

Result<std::optional<EntryAttributes>> entry_attributes_no_follow(const std::filesystem::path& given) {
  const std::filesystem::path path = LOAM_TRY(follow_link_marks(given, false));
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
    const DWORD code = GetLastError();
    // A path through a file is no missing entry, as on POSIX.
    if (code == ERROR_PATH_NOT_FOUND && runs_through_file(path)) return std::unexpected(os_error(ERROR_DIRECTORY));
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return std::nullopt;
    return std::unexpected(os_error(static_cast<int>(code)));
  }
  // As the system reports a symbolic link: a reparse point of no size.
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 && marked_target(path)) {
    data.dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    data.nFileSizeHigh = 0;
    data.nFileSizeLow = 0;
  }
  EntryAttributes a;
  // Every reparse point (symbolic link, junction, mount point) leads elsewhere: it is refused
  // wherever a symbolic link is.
  a.is_link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  a.is_directory = !a.is_link && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  a.is_regular = !a.is_link && !a.is_directory;
  a.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return a;
}

bool is_directory_path(const std::filesystem::path& given) {
  const auto path = follow_link_marks(given, true);
  if (!path) return false;
  const DWORD attributes = GetFileAttributesW(path->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  auto resolved = canonical_path(*path);
  if (!resolved) return false;
  const DWORD target = GetFileAttributesW(resolved->c_str());
  return target != INVALID_FILE_ATTRIBUTES && (target & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

Result<std::filesystem::path> canonical_path(const std::filesystem::path& path) {
  return system_canonical_path(LOAM_TRY(follow_link_marks(path, true)));
}

namespace {

Result<std::filesystem::path> system_canonical_path(const std::filesystem::path& path) {
  HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::unexpected(last_error());
  std::wstring out(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(h, out.data(), static_cast<DWORD>(out.size()), FILE_NAME_NORMALIZED);
    if (length == 0) {
      Error e = last_error();
      CloseHandle(h);
      return std::unexpected(std::move(e));
    }
    if (length < out.size()) {
      out.resize(length);
      break;
    }
    out.resize(length + 1);
  }
  CloseHandle(h);
  // The final path comes in its long form; a drive path reads as the user knows it.
  if (out.starts_with(L"\\\\?\\UNC\\")) {
    out = L"\\\\" + out.substr(8);
  } else if (out.starts_with(L"\\\\?\\")) {
    out = out.substr(4);
  }
  return std::filesystem::path(out);
}

}  // namespace

bool file_names_ignore_case() { return true; }

void File::close() {
  if (fd_ >= 0) _close(fd_);
  fd_ = -1;
}

Result<File> File::open_with(const std::filesystem::path& given, int flags) {
  const std::filesystem::path path = LOAM_TRY(follow_link_marks(given, true));
  const bool write = (flags & O_RDWR) != 0;
  DWORD disposition = OPEN_EXISTING;
  if ((flags & O_CREAT) != 0) disposition = (flags & O_EXCL) != 0 ? CREATE_NEW : OPEN_ALWAYS;
  // Shared for reading, writing and deleting, as a POSIX file is: a file may be renamed over or
  // removed while another handle has it open.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | (write ? GENERIC_WRITE : 0),
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::unexpected(open_error(path));
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY | (write ? 0 : _O_RDONLY));
  if (fd < 0) {
    CloseHandle(h);
    return fail("cannot attach a descriptor to the file");
  }
  return File(fd);
}

Result<std::size_t> File::read(std::span<std::uint8_t> buffer) {
  DWORD n = 0;
  const auto wanted = static_cast<DWORD>(std::min(buffer.size(), kMaxTransfer));
  if (!ReadFile(handle_of(fd_), buffer.data(), wanted, &n, nullptr)) {
    if (GetLastError() == ERROR_HANDLE_EOF) return 0;
    return std::unexpected(last_error());
  }
  return static_cast<std::size_t>(n);
}

Result<void> File::write_all(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    DWORD n = 0;
    const auto wanted = static_cast<DWORD>(std::min(bytes.size(), kMaxTransfer));
    if (!WriteFile(handle_of(fd_), bytes.data(), wanted, &n, nullptr)) return std::unexpected(last_error());
    bytes = bytes.subspan(n);
  }
  return {};
}

Result<void> File::flush_to_disk() {
  if (!FlushFileBuffers(handle_of(fd_))) return std::unexpected(last_error());
  return {};
}

Result<void> evict_from_file_cache(const std::filesystem::path& path) {
  const auto failed = [&path](Error error) {
    return std::unexpected(std::move(error).context(fmt::format("cannot evict {} from the file cache", path.string())));
  };
  // Writing the cached pages out needs a handle that may write; the file's bytes are not touched.
  HANDLE h =
      CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return failed(open_error(path));
  const bool flushed = FlushFileBuffers(h) != 0;
  const DWORD code = flushed ? 0 : GetLastError();
  CloseHandle(h);
  if (!flushed) return failed(os_error(static_cast<int>(code)));
  // The nearest to dropping the pages: an unbuffered open, which the cache manager may answer with a purge.
  h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_NO_BUFFERING, nullptr);
  if (h == INVALID_HANDLE_VALUE) return failed(open_error(path));
  CloseHandle(h);
  return {};
}

Result<std::uint64_t> File::size() const {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle_of(fd_), &size)) return std::unexpected(last_error());
  return static_cast<std::uint64_t>(size.QuadPart);
}

Result<void> File::seek(std::uint64_t offset) {
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(handle_of(fd_), to, nullptr, FILE_BEGIN)) return std::unexpected(last_error());
  return {};
}

Result<void> File::try_lock_exclusive() {
  // A LockFileEx lock belongs to this handle: a second handle of the same file, in this process or
  // another, is refused. The range covers every byte the file can ever have.
  OVERLAPPED at{};
  if (!LockFileEx(handle_of(fd_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &at)) {
    const DWORD code = GetLastError();
    Error e = os_error(static_cast<int>(code));
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_SHARING_VIOLATION || code == ERROR_IO_PENDING)
      return std::unexpected(std::move(e).context("file is locked", ErrorKind::FileLocked));
    return std::unexpected(std::move(e));
  }
  return {};
}

Result<void> File::unlock() {
  OVERLAPPED at{};
  if (!UnlockFileEx(handle_of(fd_), 0, MAXDWORD, MAXDWORD, &at)) return std::unexpected(last_error());
  return {};
}

void random_bytes(std::span<std::uint8_t> out) {
  while (!out.empty()) {
    const std::size_t n = std::min(out.size(), std::size_t{1} << 30);
    bool ok = false;
    if (ProcessPrngFn prng = process_prng()) {
      ok = prng(out.data(), n) != FALSE;
    } else {
      ok = BCryptGenRandom(nullptr, out.data(), static_cast<ULONG>(n), BCRYPT_USE_SYSTEM_PREFERRED_RNG) >= 0;
    }
    if (!ok) fatal("the system random source is unavailable");
    out = out.subspan(n);
  }
}

Result<void> rename_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return std::unexpected(last_error());
  return {};
}

Result<void> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Without MOVEFILE_REPLACE_EXISTING an existing target fails the move.
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return std::unexpected(last_error());
  return {};
}

Result<void> remove_file(const std::filesystem::path& path) {
  if (!DeleteFileW(path.c_str())) return std::unexpected(last_error());
  return {};
}

LocalTime local_time_now() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

std::FILE* open_stdio(const std::filesystem::path& given, const char* mode) {
  const auto path = follow_link_marks(given, true);
  if (!path) {
    errno = EINVAL;
    return nullptr;
  }
  return _wfopen(path->c_str(), wide(mode).c_str());
}

// ReadFile on a handle opened for synchronous reads, with the offset in its OVERLAPPED: it returns
// once the bytes are read, and leaves the handle's file pointer after them.
std::optional<std::size_t> read_stdio_at(std::FILE* file, std::uint64_t offset, std::span<std::uint8_t> out) {
  const int fd = _fileno(file);
  const HANDLE handle = fd < 0 ? INVALID_HANDLE_VALUE : handle_of(fd);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return std::nullopt;
  }
  std::size_t done = 0;
  while (done < out.size()) {
    const std::uint64_t from = offset + done;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(from & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    const auto wanted = static_cast<DWORD>(std::min(out.size() - done, kMaxTransfer));
    DWORD n = 0;
    if (!ReadFile(handle, out.data() + done, wanted, &n, &at)) {
      // A read from the end of the file on, with an offset given, fails with this code.
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      errno = EIO;
      return std::nullopt;
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

// The system offers no read-ahead hint for a range of an open file; its cache manager reads ahead of
// a file's own access pattern.
void advise_reading_soon(std::FILE*, std::uint64_t, std::uint64_t) {}

namespace {

// A line for a console is written as UTF-16, which the console shows whatever its code page. A line
// for a file or a pipe is the UTF-8 bytes with a bare LF, as on every other system: a log written here
// reads the same wherever it is read, and Windows' own tools read LF line ends.
void write_line(DWORD which, std::FILE* stream, std::string_view text) {
  std::fflush(stream);
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  std::string line(text);
  line.push_back('\n');
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    const std::wstring units = wide(line);
    DWORD written = 0;
    WriteConsoleW(handle, units.data(), static_cast<DWORD>(units.size()), &written, nullptr);
    return;
  }
  std::string_view rest = line;
  while (!rest.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle, rest.data(), static_cast<DWORD>(std::min(rest.size(), kMaxTransfer)), &written, nullptr) ||
        written == 0)
      return;
    rest.remove_prefix(written);
  }
}

}  // namespace

void detail::write_stderr_whole(std::string_view text) { write_line(STD_ERROR_HANDLE, stderr, text); }

void write_stdout_line(std::string_view text) { write_line(STD_OUTPUT_HANDLE, stdout, text); }

std::optional<std::string> env_var(const char* name) {
  const std::wstring wide_name = wide(name);
  const DWORD needed = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring value(needed, L'\0');
  const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), needed);
  if (length >= needed) return std::nullopt;
  value.resize(length);
  return narrow(value);
}

// The C runtime keeps its own copy of the environment beside the system's; _wputenv_s changes both.
bool set_env_var(const char* name, const std::string& value) {
  // An empty value would remove the variable there.
  if (value.empty()) return SetEnvironmentVariableW(wide(name).c_str(), L"") != 0;
  return _wputenv_s(wide(name).c_str(), wide(value).c_str()) == 0;
}

bool unset_env_var(const char* name) { return _wputenv_s(wide(name).c_str(), L"") == 0; }

}  // namespace loam::platform
