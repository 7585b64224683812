#include "resources/bounded_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/stdio_file.h"

namespace loam::bounded_file {

std::string system_error_text() { return std::strerror(errno); }

Result<Bytes> read_at_most(std::FILE* file, std::uint64_t limit) {
  constexpr std::size_t kChunk = 64 * 1024;
  Bytes bytes;
  while (bytes.size() < limit) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, limit - bytes.size()));
    std::size_t old = bytes.size();
    bytes.resize(old + want);
    std::size_t got = std::fread(bytes.data() + old, 1, want, file);
    bytes.resize(old + got);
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
