/*
 * Turns each way of opening a file into flags for open_with, and builds bounded reads, random
 * names, temporary files and atomic replacement on the primitive calls. The longest path is the
 * atomic write: random_name_part supplies a name, create_temp_file claims it through create_new,
 * and write_file_atomically fills, flushes, closes and renames that file. A File owns one
 * descriptor, and -1 marks one that owns nothing.
 */
#include "platform/fs.h"

#include <fcntl.h>
#include <fmt/format.h>

#include <cstdio>

#include "platform/env.h"
#include "platform/os_text.h"

// What the two systems share; the system calls themselves are in fs_posix.cpp and fs_windows.cpp.

namespace loam::platform {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

}  // namespace

Error os_error(int code, std::string_view what) { return os_error(code).context(std::string(what)); }

File& File::operator=(File&& other) noexcept {
  // Without this test, a self-move would close the descriptor and then keep -1.
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

File::~File() { close(); }

Result<File> File::open_read(const std::filesystem::path& path) { return open_with(path, O_RDONLY); }

Result<File> File::open_read_write_create(const std::filesystem::path& path) {
  return open_with(path, O_RDWR | O_CREAT);
}

Result<File> File::create_new(const std::filesystem::path& path) { return open_with(path, O_RDWR | O_CREAT | O_EXCL); }

Result<std::vector<std::uint8_t>> File::read_to_end(std::uint64_t limit, std::string_view too_large) {
  std::vector<std::uint8_t> out;
  for (;;) {
    const std::size_t old_size = out.size();
    out.resize(old_size + kReadChunk);
    const std::size_t n = LOAM_TRY(read(std::span(out).subspan(old_size)));
    out.resize(old_size + n);
    // Checked after each chunk, so memory can exceed the limit by at most one chunk of 64 KiB.
    // Exactly `limit` bytes still pass.
    if (out.size() > limit) return fail(std::string(too_large));
    // Only a zero read ends the loop, since a short read need not mean the end of the file.
    if (n == 0) return out;
  }
}

std::string random_name_part(std::size_t length) {
  static constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string out;
  out.reserve(length);
  while (out.size() < length) {
    std::uint8_t b = 0;
    random_bytes(std::span(&b, 1));
    // Bytes 252 to 255 are drawn again; kept, they would favour the characters 0 to 3. A byte of
    // 75 gives 75 % 36 = 3.
    if (b < 252) out.push_back(kAlphabet[b % 36]);  // 252 = 7 * 36 keeps the draw uniform
  }
  return out;
}

Result<std::pair<File, std::filesystem::path>> create_temp_file(const std::filesystem::path& folder,
                                                                std::string_view prefix, std::size_t random_length) {
  for (;;) {
    std::filesystem::path candidate = folder / fmt::format("{}{}", prefix, random_name_part(random_length));
    auto file = File::create_new(candidate);
    if (file) return std::pair{std::move(*file), std::move(candidate)};
    // Only a taken name is worth another draw; retrying on, say, a missing folder would never end.
    if (!file.error().is(ErrorKind::AlreadyExists)) return std::unexpected(std::move(file).error());
  }
}

Result<void> write_file_atomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
  // A bare file name has no parent, so the current folder stands in. The temporary file must share
  // the target's folder because a rename cannot cross file systems.
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  auto [file, temp] = LOAM_TRY(create_temp_file(folder, fmt::format(".{}.tmp-", target.filename().string())));
  Result<void> written = file.write_all(bytes);
  if (written) written = file.flush_to_disk();
  file.close();
  if (written) written = rename_replace(temp, target);
  // The removal's own result is dropped so that the caller gets the first error.
  if (!written) {
    (void)remove_file(temp);
    return written;
  }
  return {};
}

std::optional<std::filesystem::path> env_path(const char* name) {
  const std::optional<std::string> value = env_var(name);
  if (!value) return std::nullopt;
  return os_text::path_from_utf8(*value);
}

}  // namespace loam::platform
