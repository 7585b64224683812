#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/error.h"
#include "persistence/input_file.h"
#include "persistence/nbt_tag.h"

namespace loam {

inline constexpr std::size_t kRegionSectorBytes = 4096;
inline constexpr std::size_t kRegionHeaderBytes = 2 * kRegionSectorBytes;
// How much of a region file past its header an opening asks the system to read ahead; a file larger
// than any the game writes in practice is read ahead only this far.
inline constexpr std::uint64_t kRegionReadAheadLimit = std::uint64_t{64} << 20;
inline constexpr std::size_t kMaxChunkPayloadBytes = 67'108'864;

namespace stored_bytes {

void* allocate(std::size_t bytes);
void deallocate(void* block) noexcept;

}  // namespace stored_bytes

// The allocator of stored payloads. A thread reads one payload after another and drops each once it
// is decoded, so the block a thread last dropped is kept for its next read, which then costs neither
// an allocation nor fresh pages; and a read fills every byte it keeps, so growing a payload leaves its
// bytes as they are instead of zeroing them first. It holds no state: any two are interchangeable.
template <typename T>
struct StoredBytesAllocator {
  using value_type = T;
  StoredBytesAllocator() noexcept = default;
  template <typename U>
  StoredBytesAllocator(const StoredBytesAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(stored_bytes::allocate(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t) noexcept { stored_bytes::deallocate(p); }
  template <typename U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  template <typename U>
  friend bool operator==(const StoredBytesAllocator&, const StoredBytesAllocator<U>&) noexcept {
    return true;
  }
};

using StoredBytes = std::vector<std::uint8_t, StoredBytesAllocator<std::uint8_t>>;

// A chunk's payload as the region file holds it, still compressed, so that decompressing and parsing it
// is work of its own, apart from reading it.
struct StoredChunk {
  StoredBytes data;
  std::string region;  // the path of the region file it came from, for messages
  std::int32_t x = 0;
  std::int32_t z = 0;
  std::uint8_t compression = 0;  // bits 0-6 of the compression byte
};

// A stretch of a region file, in bytes.
struct FileRange {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;

  friend bool operator==(const FileRange&, const FileRange&) = default;
};

// The stretches of a region file that hold the stored chunks at `chunks` (local indices x + 32 z, any
// order) by the file's location table, in file order with touching or overlapping sectors joined, so
// that each becomes one large read. A location that is empty, invalid or runs past the file's
// `length` adds nothing: reading that chunk is what reports it.
std::vector<FileRange> chunk_sector_ranges(std::span<const std::uint8_t, kRegionSectorBytes> locations,
                                           std::uint64_t length, std::span<const std::uint16_t> chunks);

// One open region file r.X.Z.tda. Its length and location table are read once, when it opens: the
// file is taken as unchanging while open, and a reader that meets a fault in it opens it again.
class RegionFile {
 public:
  // How much an opening asks the system to read ahead: the whole file (up to a limit), or nothing, for
  // a caller that then names the chunks it will read with `advise_reading_chunks`.
  enum class ReadAhead : std::uint8_t { WholeFile, None };

  static Result<RegionFile> open(const std::filesystem::path& path, std::int32_t region_x, std::int32_t region_z,
                                 ReadAhead read_ahead = ReadAhead::WholeFile);

  // Asks the system to read the sectors of the chunks at `chunks` (local indices x + 32 z) into its
  // cache in the background, so that their reads then wait for no disk access; at most as many bytes
  // as an opening reads ahead of the whole file.
  void advise_reading_chunks(std::span<const std::uint16_t> chunks);

  // The stored payload of chunk (x, z), inline or from its external chunk file; none when absent.
  // It changes nothing of the open file, so several threads may read chunks of one file at once.
  Result<std::optional<StoredChunk>> read_stored(std::int32_t x, std::int32_t z) const;
  // The decompressed payload of chunk (x, z), or none when the chunk is absent.
  Result<std::optional<std::vector<std::uint8_t>>> read_chunk(std::int32_t x, std::int32_t z);
  Result<std::optional<NbtRoot>> read_chunk_nbt(std::int32_t x, std::int32_t z);

  const std::filesystem::path& path() const { return path_; }
  std::uint64_t length() const { return length_; }
  std::int32_t region_x() const { return region_x_; }
  std::int32_t region_z() const { return region_z_; }

 private:
  using Locations = std::array<std::uint8_t, kRegionSectorBytes>;

  RegionFile(std::filesystem::path path, InputFile file, std::uint64_t length, std::unique_ptr<Locations> locations,
             std::int32_t region_x, std::int32_t region_z)
      : path_(std::move(path)),
        file_(std::move(file)),
        length_(length),
        locations_(std::move(locations)),
        region_x_(region_x),
        region_z_(region_z) {}

  std::filesystem::path path_;
  InputFile file_;
  std::uint64_t length_ = 0;
  // The header's location table as the file held it when opened, which spares every chunk read a
  // read of its own.
  std::unique_ptr<Locations> locations_;
  std::int32_t region_x_ = 0;
  std::int32_t region_z_ = 0;
};

// Decompresses a chunk payload by compression type (bits 0-6 of its compression byte): 1 gzip, 2 zlib,
// 3 stored, 4 LZ4Block. The output is at most 64 MiB.
Result<std::vector<std::uint8_t>> decompress_chunk_payload(std::uint8_t type, std::span<const std::uint8_t> data);
// A stored payload decompressed, with the chunk and its region file in the context of a failure.
Result<std::vector<std::uint8_t>> decompress_stored(const StoredChunk& stored);
// A stored payload decompressed and parsed as one NBT document.
Result<NbtRoot> read_stored_nbt(const StoredChunk& stored);
// The buffer each thread decompresses payloads into for `with_decompressed`: first this large, doubled
// while a payload does not fit, and given back after a payload that needed more than the kept size.
inline constexpr std::size_t kFirstScratchBytes = 256 * 1024;
inline constexpr std::size_t kKeptScratchBytes = 8 * 1024 * 1024;
// Calls `use` with a stored payload's decompressed bytes, which live only for the call; a failure to
// decompress is `decompress_stored`'s.
Result<void> with_decompressed(const StoredChunk& stored,
                               const std::function<Result<void>(std::span<const std::uint8_t>)>& use);

}  // namespace loam
