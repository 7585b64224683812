/*
 * Keeps region files open between chunk reads, so that repeated reads of a region share one handle
 * and location table. Each read goes through `file_for`, which finds or opens the file and moves
 * its key to the back of `recency_`; `files_` and `recency_` must change together. An absent file
 * passes through as a null pointer, not an error.
 */
#include "persistence/region_cache.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

namespace loam {

Result<std::shared_ptr<RegionFile>> RegionCache::file_for(const std::filesystem::path& folder, std::int32_t x,
                                                          std::int32_t z, RegionFile::ReadAhead read_ahead) {
  const Key key = region_of(x, z);
  // The key leaves out the folder: a file already open answers for its region whatever folder is
  // passed, until it is evicted or cleared.
  auto it = files_.find(key);
  if (it == files_.end()) {
    const auto path = folder / fmt::format("r.{}.{}.tda", key.first, key.second);
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // Tested before `ec`, which may also be set for a missing path.
    if (status.type() == std::filesystem::file_type::not_found) return nullptr;
    if (ec) {
      return std::unexpected(Error::msg(ec.message()).context(fmt::format("cannot access region {}", path.string())));
    }
    if (status.type() != std::filesystem::file_type::regular) {
      return fail(fmt::format("region path is not a file: {}", path.string()));
    }
    auto file = LOAM_TRY(RegionFile::open(path, key.first, key.second, read_ahead));
    // Runs only after the open succeeded, so a failed open costs no cached file.
    if (files_.size() >= kMaxOpenFiles && !recency_.empty()) {
      files_.erase(recency_.front());
      recency_.pop_front();
    }
    it = files_.emplace(key, std::make_shared<RegionFile>(std::move(file))).first;
  }
  if (const auto pos = std::ranges::find(recency_, key); pos != recency_.end()) recency_.erase(pos);
  recency_.push_back(key);
  return it->second;
}

Result<std::optional<NbtRoot>> RegionCache::get(const std::filesystem::path& folder, std::int32_t x, std::int32_t z) {
  const std::shared_ptr<RegionFile> file = LOAM_TRY(file_for(folder, x, z));
  if (file == nullptr) return std::nullopt;
  return file->read_chunk_nbt(x, z);
}

Result<std::optional<StoredChunk>> RegionCache::get_stored(const std::filesystem::path& folder, std::int32_t x,
                                                           std::int32_t z) {
  const std::shared_ptr<RegionFile> file = LOAM_TRY(file_for(folder, x, z));
  if (file == nullptr) return std::nullopt;
  return file->read_stored(x, z);
}

Result<RegionCache::SharedFile> RegionCache::file_to_read(const std::filesystem::path& folder, std::int32_t x,
                                                          std::int32_t z) {
  return LOAM_TRY(file_for(folder, x, z));
}

void RegionCache::advise_reading(const std::filesystem::path& folder, Key region,
                                 std::span<const std::uint16_t> chunks) {
  // Multiplying by 32 gives the region's first chunk, which `region_of` maps back: region -1 gives
  // chunk -32, and -32 >> 5 is -1.
  const Result<std::shared_ptr<RegionFile>> file =
      file_for(folder, region.first * 32, region.second * 32, RegionFile::ReadAhead::None);
  if (file && *file) (*file)->advise_reading_chunks(chunks);
}

void RegionCache::evict(std::int32_t x, std::int32_t z) {
  const Key key = region_of(x, z);
  // A read still holding the shared pointer keeps its file open.
  files_.erase(key);
  if (const auto pos = std::ranges::find(recency_, key); pos != recency_.end()) recency_.erase(pos);
}

void RegionCache::clear() {
  files_.clear();
  recency_.clear();
}

}  // namespace loam
