#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "core/error.h"
#include "persistence/nbt_tag.h"
#include "persistence/region.h"

namespace loam {

// The open region files of one storage kind, at most `kMaxOpenFiles`, least recently read evicted
// first. Not thread-safe: its owner holds the storage lock around every call. A file it hands out for a
// read after the lock is released is shared with that read, so that closing it in the cache (an
// eviction, or an overflow) while the read is in flight closes the file only once the read drops it.
class RegionCache {
 public:
  static constexpr std::size_t kMaxOpenFiles = 32;
  using Key = std::pair<std::int32_t, std::int32_t>;  // region x, region z
  using SharedFile = std::shared_ptr<const RegionFile>;

  // The NBT root of chunk (x, z) from the region file in `folder`; none when the file or chunk is absent.
  Result<std::optional<NbtRoot>> get(const std::filesystem::path& folder, std::int32_t x, std::int32_t z);
  // The same chunk's payload as stored, still compressed.
  Result<std::optional<StoredChunk>> get_stored(const std::filesystem::path& folder, std::int32_t x, std::int32_t z);
  // The open region file holding chunk (x, z), opened and made the most recently used as `get_stored`
  // does, for its `read_stored` to run once the storage lock is released; null when the file is absent.
  Result<SharedFile> file_to_read(const std::filesystem::path& folder, std::int32_t x, std::int32_t z);
  // Opens the region file `region` if it is not open and asks the system to read ahead the sectors of
  // its chunks at `chunks` (local indices x + 32 z): a file opened here is read ahead no further. A file
  // that is absent or does not open is left for the read that reports it.
  void advise_reading(const std::filesystem::path& folder, Key region, std::span<const std::uint16_t> chunks);
  // Closes and forgets the region file holding chunk (x, z), so that the next read reopens it.
  void evict(std::int32_t x, std::int32_t z);
  void clear();

  std::size_t size() const { return files_.size(); }
  bool contains(Key region) const { return files_.contains(region); }
  const std::deque<Key>& recency() const { return recency_; }

  static Key region_of(std::int32_t x, std::int32_t z) { return {x >> 5, z >> 5}; }

 private:
  // The open region file holding chunk (x, z), made the most recently used; null when it is absent.
  Result<std::shared_ptr<RegionFile>> file_for(const std::filesystem::path& folder, std::int32_t x, std::int32_t z,
                                               RegionFile::ReadAhead read_ahead = RegionFile::ReadAhead::WholeFile);

  std::map<Key, std::shared_ptr<RegionFile>> files_;
  std::deque<Key> recency_;  // every key of files_ once, least recently used first
};

// The three caches of a world's current dimension; the storage block that owns it guards it with one
// mutex.
struct RegionCaches {
  RegionCache terrain;
  RegionCache entities;
  RegionCache poi;

  void clear() {
    terrain.clear();
    entities.clear();
    poi.clear();
  }
};

}  // namespace loam
