#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <utility>

#include "core/error.h"

namespace loam {

// A file opened read-only; closed when dropped. Errors carry the C library's text for the failure,
// without the path: callers add the file's name or role as context.
class InputFile {
 public:
  static Result<InputFile> open(const std::filesystem::path& path);
  // A file whose every read goes to the file for exactly the bytes asked: for reads of a few bytes here
  // and a block there, where filling a buffer would copy more than is read.
  static Result<InputFile> open_unbuffered(const std::filesystem::path& path);

  InputFile() = default;
  InputFile(InputFile&& other) noexcept
      : file_(std::exchange(other.file_, nullptr)),
        read_fault_(std::exchange(other.read_fault_, 0)),
        before_read_(std::move(other.before_read_)) {}
  InputFile& operator=(InputFile&& other) noexcept {
    if (this != &other) {
      close();
      file_ = std::exchange(other.file_, nullptr);
      read_fault_ = std::exchange(other.read_fault_, 0);
      before_read_ = std::move(other.before_read_);
    }
    return *this;
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() { close(); }

  bool is_open() const { return file_ != nullptr; }
  void close();

  // The file's length, leaving the position where it was.
  Result<std::uint64_t> length();
  Result<void> seek(std::uint64_t offset);
  // Up to `out.size()` bytes; fewer only at the end of the file.
  Result<std::size_t> read_some(std::span<std::uint8_t> out);
  // Exactly `out.size()` bytes; the end of the file first is an error.
  Result<void> read_exact(std::span<std::uint8_t> out);
  // The same from byte `offset`, without a seek: for a file opened unbuffered. They leave the position
  // of the reads above undefined, so a file read this way is best read this way throughout. Several
  // threads may read one open file this way at once.
  Result<std::size_t> read_some_at(std::uint64_t offset, std::span<std::uint8_t> out) const;
  Result<void> read_exact_at(std::uint64_t offset, std::span<std::uint8_t> out) const;
  // A hint that `length` bytes from `offset` are to be read soon, for a file read piece by piece out
  // of order: the system may bring them in from the disk ahead of the reads. Changes no read.
  void advise_reading_soon(std::uint64_t offset, std::uint64_t length);

 private:
  explicit InputFile(std::FILE* file) : file_(file) {}
  std::FILE* file_ = nullptr;
  // The system error every read fails with, from the platform's read fault for tests; 0 for none.
  int read_fault_ = 0;
  // What every positioned read calls first, from the platform's read hook for tests; null for nothing.
  std::shared_ptr<const std::function<void()>> before_read_;
};

}  // namespace loam
