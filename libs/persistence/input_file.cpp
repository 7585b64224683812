/*
 * Wraps a C stream that is closed with its owner and turns its failures into Errors. Sequential
 * reads move the stream's position, while positioned reads take an offset and go through the
 * platform layer. The exact variants of both call the partial ones and treat a short count as an
 * error.
 */
#include "persistence/input_file.h"

#include <cerrno>
#include <optional>
#include <system_error>

#include "platform/stdio_file.h"

namespace loam {
namespace {

std::unexpected<Error> os_error(int code) {
  return std::unexpected(Error::msg(std::error_code(code, std::generic_category()).message()));
}

}  // namespace

Result<InputFile> InputFile::open(const std::filesystem::path& path) {
  errno = 0;
  std::FILE* f = platform::open_stdio(path, "rb");
  // errno was cleared above, so zero here means the library set no code, and EIO stands in for it.
  if (!f) return os_error(errno ? errno : EIO);
  InputFile file(f);
  file.read_fault_ = platform::read_fault_of(path);
  // Fault and hook are looked up once by path and then travel with the handle when it is moved.
  file.before_read_ = platform::read_hook_of(path);
  return file;
}

Result<InputFile> InputFile::open_unbuffered(const std::filesystem::path& path) {
  InputFile file = LOAM_TRY(open(path));
  // Before any other operation on the stream, as the library requires.
  if (std::setvbuf(file.file_, nullptr, _IONBF, 0) != 0) return os_error(errno ? errno : EIO);
  return file;
}

void InputFile::close() {
  // The pointer is nulled as it is closed, so a second close or the destructor after it does
  // nothing.
  if (file_) std::fclose(std::exchange(file_, nullptr));
}

Result<std::uint64_t> InputFile::length() {
  const off_t here = ftello(file_);
  if (here < 0 || fseeko(file_, 0, SEEK_END) != 0) return os_error(errno);
  const off_t end = ftello(file_);
  if (end < 0 || fseeko(file_, here, SEEK_SET) != 0) return os_error(errno);
  return static_cast<std::uint64_t>(end);
}

Result<void> InputFile::seek(std::uint64_t offset) {
  if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) return os_error(errno);
  return {};
}

Result<std::size_t> InputFile::read_some(std::span<std::uint8_t> out) {
  if (read_fault_ != 0) return os_error(read_fault_);
  std::size_t done = 0;
  while (done < out.size()) {
    const std::size_t n = std::fread(out.data() + done, 1, out.size() - done, file_);
    done += n;
    // A short count alone does not end the loop; a read of zero bytes does, and ferror then tells
    // a failure from the end of the file.
    if (n == 0) {
      if (std::ferror(file_)) {
        std::clearerr(file_);
        return os_error(errno ? errno : EIO);
      }
      break;
    }
  }
  return done;
}

Result<void> InputFile::read_exact(std::span<std::uint8_t> out) {
  const std::size_t n = LOAM_TRY(read_some(out));
  if (n != out.size()) return fail("unexpected end of file");
  return {};
}

Result<std::size_t> InputFile::read_some_at(std::uint64_t offset, std::span<std::uint8_t> out) const {
  // The hook runs before the fault test, so it is called even for reads that are made to fail.
  if (before_read_) (*before_read_)();
  if (read_fault_ != 0) return os_error(read_fault_);
  errno = 0;
  const std::optional<std::size_t> n = platform::read_stdio_at(file_, offset, out);
  if (!n) return os_error(errno ? errno : EIO);
  return *n;
}

void InputFile::advise_reading_soon(std::uint64_t offset, std::uint64_t length) {
  if (file_) platform::advise_reading_soon(file_, offset, length);
}

Result<void> InputFile::read_exact_at(std::uint64_t offset, std::span<std::uint8_t> out) const {
  const std::size_t n = LOAM_TRY(read_some_at(offset, out));
  if (n != out.size()) return fail("unexpected end of file");
  return {};
}

}  // namespace loam
