#include "persistence/region.h"

#include <fmt/format.h>
#include <libdeflate.h>
#include <lz4.h>
#include <xxhash.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "persistence/nbt.h"
#include "persistence/nbt_file.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LOAM_STORED_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(LOAM_STORED_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#define LOAM_STORED_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define LOAM_STORED_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define LOAM_STORED_POISON(p, n) static_cast<void>(0)
#define LOAM_STORED_UNPOISON(p, n) static_cast<void>(0)
#endif

namespace loam {
namespace {

constexpr std::size_t kLz4HeaderBytes = 21;
constexpr std::string_view kLz4Magic = "LZ4Block";
constexpr std::uint32_t kLz4ChecksumSeed = 0x9747B28C;
constexpr std::uint32_t kLz4ChecksumMask = 0x0FFFFFFF;
constexpr std::uint8_t kExternalFlag = 0x80;
// A chunk's sectors begin with its payload's length and compression byte.
constexpr std::size_t kPayloadLeadBytes = 5;

std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

std::unexpected<Error> over_limit() {
  return fail(fmt::format("decompressed NBT exceeds the {}-byte limit", kMaxChunkPayloadBytes));
}

struct Lz4BlockHeader {
  std::uint8_t method;
  std::uint8_t level;
  std::uint32_t compressed;
  std::uint32_t decompressed;
  std::uint32_t checksum;
};

Lz4BlockHeader lz4_header(const std::uint8_t* p) {
  return {static_cast<std::uint8_t>(p[8] >> 4), static_cast<std::uint8_t>(p[8] & 15), le32(p + 9), le32(p + 13),
          le32(p + 17)};
}

// The container's framing, checked before anything is decoded; gives the total decoded size.
Result<std::size_t> scan_lz4_blocks(std::span<const std::uint8_t> data) {
  std::size_t p = 0;
  std::size_t total = 0;
  for (;;) {
    if (data.size() - p < kLz4HeaderBytes) return fail("truncated LZ4 block header");
    if (std::memcmp(data.data() + p, kLz4Magic.data(), kLz4Magic.size()) != 0) {
      return fail("invalid Tarn LZ4 block magic");
    }
    const auto h = lz4_header(data.data() + p);
    if (h.compressed == 0 && h.decompressed == 0) {
      if (p + kLz4HeaderBytes != data.size() || h.checksum != 0) return fail("invalid Tarn LZ4 end marker");
      return total;
    }
    if (h.compressed == 0 || h.decompressed == 0) return fail("invalid Tarn LZ4 block lengths");
    total += h.decompressed;
    if (total > kMaxChunkPayloadBytes) return over_limit();
    if (h.compressed > data.size() - p - kLz4HeaderBytes) return fail("truncated Tarn LZ4 block");
    p += kLz4HeaderBytes + h.compressed;
  }
}

// Decodes a stream that `scan_lz4_blocks` accepted into `out`, sized to the scanned total.
Result<void> decode_lz4_blocks(std::span<const std::uint8_t> data, std::span<std::uint8_t> out) {
  std::size_t p = 0;
  std::size_t o = 0;
  for (;;) {
    const auto h = lz4_header(data.data() + p);
    if (h.method != 1 && h.method != 2) return fail(fmt::format("unsupported LZ4 block method {}", h.method));
    if (h.decompressed > (std::uint64_t{1} << (h.level + 10))) {
      return fail(fmt::format("LZ4 block of {} bytes exceeds its level {}", h.decompressed, h.level));
    }
    if (h.decompressed == 0) return {};
    const std::uint8_t* src = data.data() + p + kLz4HeaderBytes;
    std::uint8_t* dst = out.data() + o;
    if (h.method == 1) {
      if (h.compressed != h.decompressed) return fail("stored LZ4 block lengths differ");
      std::memcpy(dst, src, h.decompressed);
    } else {
      const int n = LZ4_decompress_safe(reinterpret_cast<const char*>(src), reinterpret_cast<char*>(dst),
                                        static_cast<int>(h.compressed), static_cast<int>(h.decompressed));
      if (n < 0) return fail("corrupt LZ4 block");
      if (static_cast<std::uint32_t>(n) != h.decompressed) return fail("LZ4 block is shorter than its header says");
    }
    if ((XXH32(dst, h.decompressed, kLz4ChecksumSeed) & kLz4ChecksumMask) != h.checksum) {
      return fail("LZ4 block checksum mismatch");
    }
    o += h.decompressed;
    p += kLz4HeaderBytes + h.compressed;
  }
}

// Chunk payloads differ in size by a few kilobytes, so a buffer of exactly one's size rarely fits the
// block the previous chunk's gave back: the heap searches its free lists for another and hands out
// memory not in the cache. Sized in whole steps, the buffers of a run of chunks reuse one block.
std::vector<std::uint8_t> payload_buffer(std::size_t bytes) {
  constexpr std::size_t kStep = 32 * 1024;
  std::vector<std::uint8_t> out;
  out.reserve((bytes + kStep - 1) / kStep * kStep);
  return out;
}

Result<std::vector<std::uint8_t>> decompress_lz4(std::span<const std::uint8_t> data) {
  const std::size_t total = LOAM_TRY(scan_lz4_blocks(data));
  std::vector<std::uint8_t> out = payload_buffer(total);
  out.resize(total);
  if (auto decoded = decode_lz4_blocks(data, out); !decoded) {
    return std::unexpected(std::move(decoded).error().context("cannot decompress NBT"));
  }
  return out;
}

}  // namespace

namespace stored_bytes {
namespace {

// Before each block: its size, so that a kept block serves any read it is large enough for, and then
// room a region read fills with a chunk's length and compression byte, so that it reads them and the
// payload behind them in one call, each landing where it is used.
constexpr std::size_t kHeader = 16;
static_assert(kHeader - sizeof(std::size_t) >= kPayloadLeadBytes);
// An inline payload is at most 255 sectors; a larger block (an external chunk's) is not kept.
constexpr std::size_t kMaxKeptBytes = 255 * kRegionSectorBytes;

struct Kept {
  std::byte* block = nullptr;  // its header
  std::size_t bytes = 0;       // its size
  // Blocks are kept only by a thread that gives the last one back at its end.
  bool keeps = false;
};

// Trivially destroyed, so that payloads dropped by other thread-local objects' destructors at the
// thread's end still find it (and, its end passed, go straight back to the heap).
thread_local Kept t_kept;

std::size_t size_of(const std::byte* block) {
  std::size_t bytes;
  std::memcpy(&bytes, block, sizeof bytes);
  return bytes;
}

void free_kept(Kept& kept) noexcept {
  if (kept.block == nullptr) return;
  LOAM_STORED_UNPOISON(kept.block, kHeader + kept.bytes);
  ::operator delete(std::exchange(kept.block, nullptr));
}

struct ThreadEnd {
  ThreadEnd() { t_kept.keeps = true; }
  ~ThreadEnd() {
    t_kept.keeps = false;
    free_kept(t_kept);
  }
};

}  // namespace

void* allocate(std::size_t bytes) {
  thread_local ThreadEnd end;
  static_cast<void>(end);
  Kept& kept = t_kept;
  if (kept.block != nullptr && kept.bytes >= bytes) {
    LOAM_STORED_UNPOISON(kept.block, kHeader + kept.bytes);
    return std::exchange(kept.block, nullptr) + kHeader;
  }
  if (bytes > std::numeric_limits<std::size_t>::max() - kHeader) throw std::bad_array_new_length();
  auto* block = static_cast<std::byte*>(::operator new(kHeader + bytes));
  std::memcpy(block, &bytes, sizeof bytes);
  return block + kHeader;
}

void deallocate(void* p) noexcept {
  if (p == nullptr) return;
  std::byte* block = static_cast<std::byte*>(p) - kHeader;
  const std::size_t bytes = size_of(block);
  Kept& kept = t_kept;
  // The larger of two stays: payloads of one world are much alike, and the largest then serves all.
  if (!kept.keeps || bytes > kMaxKeptBytes || (kept.block != nullptr && kept.bytes >= bytes)) {
    ::operator delete(block);
    return;
  }
  free_kept(kept);
  kept.block = block;
  kept.bytes = bytes;
  // A kept block is out of bounds to the address sanitizer, as a freed one would be.
  LOAM_STORED_POISON(block, kHeader + bytes);
}

}  // namespace stored_bytes

Result<std::vector<std::uint8_t>> decompress_chunk_payload(std::uint8_t type, std::span<const std::uint8_t> data) {
  switch (type) {
    case 1: return nbt_file::inflate_bytes(data, nbt_file::Wrapper::Gzip);
    case 2: return nbt_file::inflate_bytes(data, nbt_file::Wrapper::Zlib);
    case 3: {
      std::vector<std::uint8_t> out = payload_buffer(data.size());
      out.assign(data.begin(), data.end());
      return out;
    }
    case 4: return decompress_lz4(data);
    default: return fail(fmt::format("unsupported Furrow compression type {}", type));
  }
}

std::vector<FileRange> chunk_sector_ranges(std::span<const std::uint8_t, kRegionSectorBytes> locations,
                                           std::uint64_t length, std::span<const std::uint16_t> chunks) {
  std::vector<FileRange> ranges;
  ranges.reserve(chunks.size());
  for (const std::uint16_t chunk : chunks) {
    if (chunk >= kRegionSectorBytes / 4) continue;
    const std::uint32_t entry = be32(locations.data() + 4 * std::size_t{chunk});
    const std::uint64_t offset = entry >> 8;
    const std::uint64_t count = entry & 255;
    if (offset < 2 || count == 0 || (offset + count) * kRegionSectorBytes > length) continue;
    ranges.push_back({offset * kRegionSectorBytes, count * kRegionSectorBytes});
  }
  std::ranges::sort(ranges, {}, &FileRange::offset);
  std::size_t kept = 0;
  for (const FileRange& range : ranges) {
    if (kept > 0 && range.offset <= ranges[kept - 1].offset + ranges[kept - 1].length) {
      FileRange& last = ranges[kept - 1];
      last.length = std::max(last.length, range.offset + range.length - last.offset);
    } else {
      ranges[kept++] = range;
    }
  }
  ranges.resize(kept);
  return ranges;
}

void RegionFile::advise_reading_chunks(std::span<const std::uint16_t> chunks) {
  // No more than an opening would read ahead of the whole file.
  std::uint64_t left = kRegionReadAheadLimit;
  for (const FileRange& range : chunk_sector_ranges(*locations_, length_, chunks)) {
    if (left == 0) break;
    const std::uint64_t length = std::min(range.length, left);
    file_.advise_reading_soon(range.offset, length);
    left -= length;
  }
}

Result<RegionFile> RegionFile::open(const std::filesystem::path& path, std::int32_t region_x, std::int32_t region_z,
                                    ReadAhead read_ahead) {
  // The location table is read once here, and a chunk read then takes one chunk's sectors: a buffer
  // would copy a block of each for nothing.
  auto file = with_context(InputFile::open_unbuffered(path),
                           [&] { return fmt::format("cannot open region {}", path.string()); });
  if (!file) return std::unexpected(std::move(file).error());
  const std::uint64_t length = LOAM_TRY(file->length());
  if (length < kRegionHeaderBytes) return fail("region header is truncated");
  auto locations = std::make_unique<Locations>();
  LOAM_TRY(with_context(file->read_exact_at(0, *locations), "cannot read region location table"));
  // A region is opened to read many of its chunks, each a few sectors somewhere in the file: read one
  // at a time from a cold disk, every chunk waits a whole disk access, while the file read ahead in
  // large reads is soon in the cache for all of them.
  if (read_ahead == ReadAhead::WholeFile)
    file->advise_reading_soon(kRegionHeaderBytes, std::min(length, kRegionReadAheadLimit) - kRegionHeaderBytes);
  return RegionFile(path, std::move(*file), length, std::move(locations), region_x, region_z);
}

Result<std::optional<StoredChunk>> RegionFile::read_stored(std::int32_t x, std::int32_t z) const {
  const std::uint64_t index = 4 * (static_cast<std::uint64_t>(x & 31) + 32 * static_cast<std::uint64_t>(z & 31));
  const std::uint32_t entry = be32(locations_->data() + index);
  if (entry == 0) return std::nullopt;
  const std::uint64_t offset = entry >> 8;
  const std::uint64_t count = entry & 255;
  if (offset < 2 || count == 0) return fail("invalid chunk sector location");
  if ((offset + count) * kRegionSectorBytes > length_) return fail("chunk sectors exceed region file");

  const std::uint64_t first = offset * kRegionSectorBytes;
  std::array<std::uint8_t, 5> head;
  StoredBytes data;
  // The whole of the chunk's sectors in one read: the length and compression byte go to the room
  // before the payload's block, the payload to the block. A read that falls short or fails is read
  // again field by field, whose errors say which part was missing.
  data.resize(count * kRegionSectorBytes - kPayloadLeadBytes);
  std::uint8_t* const lead = data.data() - kPayloadLeadBytes;
  const Result<std::size_t> got = file_.read_some_at(first, std::span(lead, count * kRegionSectorBytes));
  if (got && *got == count * kRegionSectorBytes) {
    std::memcpy(head.data(), lead, head.size());
  } else {
    data.clear();
    LOAM_TRY(file_.read_exact_at(first, head));
  }
  const std::uint32_t payload_length = be32(head.data());
  if (payload_length == 0 || payload_length > count * kRegionSectorBytes - 4) {
    return fail("invalid chunk payload length");
  }
  const std::uint8_t compression = head[4];

  if (compression & kExternalFlag) {
    if (payload_length != 1) return fail("external chunk marker contains unexpected inline bytes");
    const auto external = path_.parent_path() / fmt::format("c.{}.{}.tdc", x, z);
    auto file = with_context(InputFile::open(external),
                             [&] { return fmt::format("cannot open external chunk {}", external.string()); });
    if (!file) return std::unexpected(std::move(file).error());
    const std::vector<std::uint8_t> whole = LOAM_TRY(nbt_file::read_capped(std::move(*file)));
    data.assign(whole.begin(), whole.end());
  } else if (!data.empty()) {
    data.resize(payload_length - 1);
  } else {
    data.resize(payload_length - 1);
    LOAM_TRY(with_context(file_.read_exact_at(first + kPayloadLeadBytes, data), "truncated chunk payload"));
  }
  return StoredChunk{std::move(data), path_.string(), x, z, static_cast<std::uint8_t>(compression & 0x7F)};
}

Result<std::optional<std::vector<std::uint8_t>>> RegionFile::read_chunk(std::int32_t x, std::int32_t z) {
  auto stored = LOAM_TRY(read_stored(x, z));
  if (!stored) return std::nullopt;
  return std::optional(LOAM_TRY(decompress_stored(*stored)));
}

Result<std::vector<std::uint8_t>> decompress_stored(const StoredChunk& stored) {
  auto decoded = decompress_chunk_payload(stored.compression, stored.data);
  if (!decoded) {
    return std::unexpected(std::move(decoded).error().context(
        fmt::format("cannot decode chunk ({}, {}) from {}", stored.x, stored.z, stored.region)));
  }
  return std::move(*decoded);
}

namespace {

// The decompressed bytes of a payload live only until they are parsed, so each thread decompresses
// into one buffer of its own: a chunk then costs neither an allocation nor the zeroing of its output.
// A buffer grown past `kKeptScratchBytes` by an unusual chunk is given back after it.
struct Scratch {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t size = 0;
  std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater{nullptr,
                                                                                        libdeflate_free_decompressor};

  std::uint8_t* reserve(std::size_t want) {
    if (size < want) {
      bytes.reset(new std::uint8_t[want]);
      size = want;
    }
    return bytes.get();
  }
  void trim() {
    if (size > kKeptScratchBytes) {
      bytes.reset();
      size = 0;
    }
  }
};

thread_local Scratch t_scratch;

// The payload decompressed into the thread's buffer, or none where only the full decompression can
// give the answer (every failure, and streams too large for the buffer): its results and its errors
// are the ones that count, this is only a faster road to the same successes.
std::optional<std::span<const std::uint8_t>> decompress_in_scratch(const StoredChunk& stored) {
  const std::span<const std::uint8_t> data = stored.data;
  Scratch& scratch = t_scratch;
  switch (stored.compression) {
    case 1:
    case 2: {
      constexpr std::uint8_t kGzipHeaderCrcFlag = 0x02;  // a header checksum libdeflate does not check
      const bool gzip = stored.compression == 1;
      if (gzip && (data.size() < 18 || (data[3] & kGzipHeaderCrcFlag))) return std::nullopt;
      if (!scratch.inflater) scratch.inflater.reset(libdeflate_alloc_decompressor());
      if (!scratch.inflater) return std::nullopt;
      for (std::size_t want = std::max(scratch.size, kFirstScratchBytes); want <= kKeptScratchBytes; want *= 2) {
        std::uint8_t* out = scratch.reserve(want);
        std::size_t in_used = 0;
        std::size_t out_used = 0;
        const auto rc = gzip ? libdeflate_gzip_decompress_ex(scratch.inflater.get(), data.data(), data.size(), out,
                                                             want, &in_used, &out_used)
                             : libdeflate_zlib_decompress_ex(scratch.inflater.get(), data.data(), data.size(), out,
                                                             want, &in_used, &out_used);
        if (rc == LIBDEFLATE_SUCCESS) return std::span<const std::uint8_t>(out, out_used);
        if (rc != LIBDEFLATE_INSUFFICIENT_SPACE) return std::nullopt;
      }
      return std::nullopt;
    }
    case 3: return data;
    case 4: {
      const Result<std::size_t> total = scan_lz4_blocks(data);
      if (!total || *total > kKeptScratchBytes) return std::nullopt;
      std::uint8_t* out = scratch.reserve(std::max(*total, kFirstScratchBytes));
      const std::span<std::uint8_t> decoded(out, *total);
      if (!decode_lz4_blocks(data, decoded)) return std::nullopt;
      return decoded;
    }
    default: return std::nullopt;
  }
}

}  // namespace

Result<void> with_decompressed(const StoredChunk& stored,
                               const std::function<Result<void>(std::span<const std::uint8_t>)>& use) {
  if (const std::optional<std::span<const std::uint8_t>> bytes = decompress_in_scratch(stored)) {
    Result<void> used = use(*bytes);
    t_scratch.trim();
    return used;
  }
  t_scratch.trim();
  const auto bytes = LOAM_TRY(decompress_stored(stored));
  return use(bytes);
}

Result<NbtRoot> read_stored_nbt(const StoredChunk& stored) {
  std::optional<NbtRoot> root;
  LOAM_TRY(with_decompressed(stored, [&](std::span<const std::uint8_t> bytes) -> Result<void> {
    root = LOAM_TRY(nbt::read_root(bytes));
    return {};
  }));
  return std::move(*root);
}

Result<std::optional<NbtRoot>> RegionFile::read_chunk_nbt(std::int32_t x, std::int32_t z) {
  const auto stored = LOAM_TRY(read_stored(x, z));
  if (!stored) return std::nullopt;
  return std::optional(LOAM_TRY(read_stored_nbt(*stored)));
}

}  // namespace loam
