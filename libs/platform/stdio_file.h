#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace loam::platform {

// `std::fopen` of a path, whatever the system's path encoding; null with errno set on failure.
std::FILE* open_stdio(const std::filesystem::path& path, const char* mode);

// Up to `out.size()` bytes of an unbuffered stream's file from byte `offset`, without a seek first;
// fewer only at the end of the file. None with errno set on failure. The stream's own position is
// not to be relied on afterwards (Windows moves it, POSIX does not): a sequential read seeks first.
std::optional<std::size_t> read_stdio_at(std::FILE* file, std::uint64_t offset, std::span<std::uint8_t> out);

// Tells the system that `length` bytes of the stream's file from `offset` are about to be read, so it
// can start bringing them in from the disk in large reads now, rather than one small read at a time as
// each is asked for. Only a hint: it returns at once, reads nothing into the program and changes no
// read's result, so a system that does not take it (Windows has no such call for a file) is no error.
void advise_reading_soon(std::FILE* file, std::uint64_t offset, std::uint64_t length);

// A failing disk, for tests: no file a test can make fails its reads on every system (Windows opens no
// folder as a file, and Wine enforces no byte-range lock against a read). While one lives, every read
// of a file opened afterwards from exactly `path` by a reader that asks `read_fault_of` fails with the
// system error `code`. With none alive, asking costs one atomic load.
class ReadFault {
 public:
  ReadFault(std::filesystem::path path, int code);
  ~ReadFault();
  ReadFault(const ReadFault&) = delete;
  ReadFault& operator=(const ReadFault&) = delete;

 private:
  std::filesystem::path path_;
};

// The system error the reads of a file opened now from `path` are to fail with; 0 for none.
int read_fault_of(const std::filesystem::path& path);

// A disk that answers when a test says, for tests of reads in flight: while one lives, every
// positioned read of a file opened afterwards from exactly `path` by a reader that asks `read_hook_of`
// first calls `before_read` on the reading thread, which may block it until the test lets it go. A
// file keeps the call it was given when it opened for as long as it is open, past the hook's end.
class ReadHook {
 public:
  ReadHook(std::filesystem::path path, std::function<void()> before_read);
  ~ReadHook();
  ReadHook(const ReadHook&) = delete;
  ReadHook& operator=(const ReadHook&) = delete;

 private:
  std::filesystem::path path_;
};

// What the positioned reads of a file opened now from `path` are to call first; null for nothing.
std::shared_ptr<const std::function<void()>> read_hook_of(const std::filesystem::path& path);

}  // namespace loam::platform
