#include "resources/bounded_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>

#include "platform/stdio_file.h"

namespace loam::bounded_file {

std::string system_error_text() { return std::strerror(errno); }

Result<Bytes> read_at_most(std::FILE* file, std::uint64_t limit) {
  // Read through a buffer on the stack: growing the result a whole chunk at a time would allocate and
  // zero 64 KiB for every small file, which is most of the cost of reading one.
  std::array<std::uint8_t, 64 * 1024> buffer;
  Bytes bytes;
  while (bytes.size() < limit) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), limit - bytes.size()));
    const std::size_t got = std::fread(buffer.data(), 1, want, file);
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
    if (got < want) {
      if (std::ferror(file)) return fail(system_error_text());
      break;
    }
  }
  return bytes;
}

Result<Bytes> read_at_most(const std::filesystem::path& path, std::uint64_t limit) {
  std::unique_ptr<std::FILE, decltype(&std::fclose)> file(platform::open_stdio(path, "rb"), &std::fclose);
  if (!file) return fail(system_error_text());
  return read_at_most(file.get(), limit);
}

}  // namespace loam::bounded_file
