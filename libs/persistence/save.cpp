/*
 * Hashes a file by feeding successive blocks to one running digest, finished once a read gives
 * nothing.
 */
#include "persistence/save.h"

#include <algorithm>
#include <vector>

#include "core/digest.h"
#include "platform/fs.h"

namespace loam::save {

Result<FileHash> file_sha256(const std::filesystem::path& path) {
  platform::File file = LOAM_TRY(platform::File::open_read(path));
  Digest digest(DigestAlgorithm::Sha256);
  std::vector<std::uint8_t> buffer(kHashBlockSize);
  for (;;) {
    const std::size_t count = LOAM_TRY(file.read(buffer));
    if (count == 0) break;
    // After a short read the buffer's tail still holds older bytes, which must stay out of the
    // digest.
    digest.update(std::span<const std::uint8_t>(buffer.data(), count));
  }
  const std::vector<std::uint8_t> bytes = digest.finish();
  FileHash hash{};
  // The copy checks no bounds; it relies on SHA-256 giving 32 bytes.
  std::copy_n(bytes.begin(), hash.size(), hash.begin());
  return hash;
}

}  // namespace loam::save
