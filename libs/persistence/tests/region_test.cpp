#include "persistence/region.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "persistence/region_cache.h"
#include "testing/nbt_builder.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

using testing::Bytes;
using testing::Compound;
using testing::RegionWriter;

constexpr std::string_view kRegionLimit = "decompressed NBT exceeds the 67108864-byte limit";

NbtTag marker(std::int32_t x, std::int32_t z) {
  return Compound{{"xPos", NbtTag(x)}, {"zPos", NbtTag(z)}, {"pad", NbtTag(NbtIntArray(300, 7))}};
}

// The payload bytes: length L, the compression byte and `data`.
Bytes payload(std::uint8_t compression, const Bytes& data, std::optional<std::uint32_t> length = {}) {
  const std::uint32_t l = length.value_or(static_cast<std::uint32_t>(data.size() + 1));
  // The data first and the head in front of it: GCC 12 misjudges the bounds of a vector made from a
  // short list and then grown.
  Bytes out = data;
  out.insert(out.begin(),
             {std::uint8_t(l >> 24), std::uint8_t(l >> 16), std::uint8_t(l >> 8), std::uint8_t(l), compression});
  return out;
}

std::string region_read_error(RegionFile& file, std::int32_t x, std::int32_t z) {
  auto r = file.read_chunk(x, z);
  if (r) return *r ? "chunk" : "absent";
  return r.error().to_string();
}

TEST(RegionFile, HeaderLengthIsChecked) {
  testing::TempDir dir;
  const auto ok = dir.write("r.0.0.tda", Bytes(8192, 0));
  auto file = RegionFile::open(ok, 0, 0).value();
  EXPECT_EQ(region_read_error(file, 5, 5), "absent");
  const auto short_file = dir.write("r.0.1.tda", Bytes(8191, 0));
  EXPECT_EQ(RegionFile::open(short_file, 0, 1).error().to_string(), "region header is truncated");
  const auto missing = RegionFile::open(dir / "r.9.9.tda", 9, 9).error();
  EXPECT_EQ(missing.message(), "cannot open region " + (dir / "r.9.9.tda").string());
  EXPECT_EQ(missing.causes().size(), 1u);
}

TEST(RegionFile, ReadsEveryCompressionTypeInlineAndExternal) {
  testing::TempDir dir;
  RegionWriter w;
  for (std::uint8_t type = 1; type <= 4; ++type) {
    w.chunk(-32 + type, -1, testing::nbt_bytes(marker(-32 + type, -1)), type);
    w.external_chunk(-32 + type, -2, testing::nbt_bytes(marker(-32 + type, -2)), type);
  }
  const auto path = w.write(dir.path(), -1, -1);
  EXPECT_EQ(path.filename(), "r.-1.-1.tda");
  auto file = RegionFile::open(path, -1, -1).value();
  for (std::int32_t type = 1; type <= 4; ++type) {
    for (std::int32_t z : {-1, -2}) {
      const auto root = file.read_chunk_nbt(-32 + type, z);
      ASSERT_TRUE(root && *root) << type << " " << z << " " << (root ? "absent" : root.error().to_string());
      EXPECT_EQ((*root)->tag, marker(-32 + type, z));
    }
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "c.-31.-2.tdc"));
}

// A thread keeps the payload block it last dropped for its next read: a block kept from a larger
// payload serves a smaller one with exactly its own bytes, and payloads read on one thread and dropped
// on another (or after their thread has ended) are given back once (the leak checker sees the rest).
TEST(RegionFile, PayloadsKeepExactlyTheirBytesWhereverTheyAreDropped) {
  testing::TempDir dir;
  const Bytes large = testing::nbt_bytes(Compound{{"pad", NbtTag(NbtIntArray(20'000, 7))}});
  const Bytes small = testing::nbt_bytes(marker(1, 0));
  const auto path =
      RegionWriter().chunk(0, 0, large, 3).chunk(1, 0, small, 3).chunk(2, 0, small, 1).write(dir.path(), 0, 0);
  auto file = RegionFile::open(path, 0, 0).value();
  const auto bytes_of = [](const std::optional<StoredChunk>& stored) {
    return Bytes(stored.value().data.begin(), stored.value().data.end());
  };
  std::optional<StoredChunk> from_worker;
  std::thread worker([&] {
    from_worker = file.read_stored(0, 0).value();
    EXPECT_EQ(bytes_of(file.read_stored(1, 0).value()), small);
    EXPECT_EQ(decompress_stored(*file.read_stored(2, 0).value()).value(), small);
  });
  worker.join();
  EXPECT_EQ(bytes_of(from_worker), large);
  from_worker.reset();
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(bytes_of(file.read_stored(0, 0).value()), large);
    EXPECT_EQ(bytes_of(file.read_stored(1, 0).value()), small);
    EXPECT_EQ(decompress_stored(*file.read_stored(2, 0).value()).value(), small);
  }
  // Payloads kept by a caller side by side never share a block.
  const auto a = file.read_stored(1, 0).value();
  const auto b = file.read_stored(0, 0).value();
  EXPECT_EQ(bytes_of(a), small);
  EXPECT_EQ(bytes_of(b), large);
}

TEST(RegionFile, ChunkCoordinatesPickTheirLocationEntry) {
  testing::TempDir dir;
  const Bytes doc = testing::nbt_bytes(marker(0, 0));
  // Chunk (-1, -1) sits at index 1023 and (31, 0) at index 31, each in its own region file.
  const auto a = RegionWriter().chunk(-1, -1, doc).write(dir.path(), -1, -1);
  const auto b = RegionWriter().chunk(31, 0, doc).write(dir.path(), 0, 0);
  const Bytes a_bytes = testing::read_file(a);
  EXPECT_NE(a_bytes[4 * 1023 + 3], 0);
  const Bytes b_bytes = testing::read_file(b);
  EXPECT_NE(b_bytes[4 * 31 + 3], 0);
  EXPECT_TRUE(RegionFile::open(a, -1, -1).value().read_chunk(-1, -1).value());
  EXPECT_TRUE(RegionFile::open(b, 0, 0).value().read_chunk(31, 0).value());
  EXPECT_FALSE(RegionFile::open(b, 0, 0).value().read_chunk(30, 0).value());
}

TEST(RegionFile, RefusesBadLocationsAndPayloads) {
  testing::TempDir dir;
  const Bytes doc = testing::nbt_bytes(marker(0, 0));
  const Bytes stored = payload(3, doc);
  // Payload lengths at the edge of one sector: 4092 fills it, 4093 does not fit.
  Bytes full_sector = payload(3, Bytes(4091, 0));
  Bytes over_sector = payload(3, Bytes(4091, 0), 4093);
  RegionWriter w;
  w.raw_location(0, 0, 1 << 8 | 1)                 // sector offset 1: inside the header
      .raw_location(1, 0, 2 << 8 | 0)              // sector count 0
      .raw_payload(3, 0, stored)                   // sector 2: fine, ends exactly at the file's end
      .raw_payload(4, 0, payload(3, {}, 0))        // L = 0
      .raw_payload(5, 0, full_sector)              // L = count * 4096 - 4
      .raw_payload(6, 0, over_sector)              // L = count * 4096 - 3
      .raw_payload(7, 0, payload(0x82, {}, 1))     // external, but no file
      .raw_payload(8, 0, payload(0x82, {0}))       // external with inline bytes
      .raw_payload(9, 0, payload(0, {1}))          // type 0
      .raw_payload(10, 0, payload(127, {1}))       // type 127
      .raw_payload(11, 0, payload(2, {1, 2, 3}));  // damaged zlib
  const auto path = w.write(dir.path(), 0, 0);
  auto file = RegionFile::open(path, 0, 0).value();
  const std::string where = " from " + path.string();
  EXPECT_EQ(region_read_error(file, 0, 0), "invalid chunk sector location");
  EXPECT_EQ(region_read_error(file, 1, 0), "invalid chunk sector location");
  EXPECT_EQ(region_read_error(file, 3, 0), "chunk");
  EXPECT_EQ(region_read_error(file, 4, 0), "invalid chunk payload length");
  EXPECT_EQ(region_read_error(file, 5, 0), "chunk");
  EXPECT_EQ(region_read_error(file, 6, 0), "invalid chunk payload length");
  EXPECT_EQ(region_read_error(file, 7, 0).rfind("cannot open external chunk " + (dir / "c.7.0.tdc").string() + ": ", 0),
            0u);
  EXPECT_EQ(region_read_error(file, 8, 0), "external chunk marker contains unexpected inline bytes");
  EXPECT_EQ(region_read_error(file, 9, 0),
            "cannot decode chunk (9, 0)" + where + ": unsupported Furrow compression type 0");
  EXPECT_EQ(region_read_error(file, 10, 0),
            "cannot decode chunk (10, 0)" + where + ": unsupported Furrow compression type 127");
  EXPECT_EQ(
      region_read_error(file, 11, 0).rfind("cannot decode chunk (11, 0)" + where + ": cannot decompress NBT: ", 0), 0u);
}

TEST(RegionFile, SectorsMustLieInsideTheFileAndItsLengthAtOpen) {
  testing::TempDir dir;
  const Bytes stored = payload(3, testing::nbt_bytes(marker(0, 0)));
  const auto exact = RegionWriter().raw_payload(0, 0, stored).write(dir / "a", 0, 0);
  EXPECT_EQ(std::filesystem::file_size(exact), 3u * 4096);
  auto file = RegionFile::open(exact, 0, 0).value();
  EXPECT_EQ(region_read_error(file, 0, 0), "chunk");
  const auto beyond = RegionWriter().raw_payload(0, 0, stored, 2).write(dir / "b", 0, 0);
  auto file_b = RegionFile::open(beyond, 0, 0).value();
  EXPECT_EQ(region_read_error(file_b, 0, 0), "chunk sectors exceed region file");

  // The length and the location table are taken at open: a file cut short afterwards fails where
  // the bytes run out, and a last sector cut short behind a whole payload still reads.
  const Bytes whole = testing::read_file(exact);
  const struct {
    std::size_t kept;
    std::string_view read;
  } cuts[] = {
      {8192 + stored.size(), "chunk"},
      {8192 + 10, "truncated chunk payload: unexpected end of file"},
      {8192 + 3, "unexpected end of file"},
      {whole.size(), "chunk"},
  };
  for (const auto& cut : cuts) {
    testing::write_file(exact, std::span(whole).first(cut.kept));
    EXPECT_EQ(region_read_error(file, 0, 0), cut.read) << cut.kept;
  }
  testing::write_file(exact, std::string_view());
  EXPECT_EQ(region_read_error(file, 0, 0), "unexpected end of file");
}

TEST(ChunkPayload, GzipAndZlibCapTheirOutput) {
  const Bytes at_cap(kMaxChunkPayloadBytes, 0);
  EXPECT_EQ(decompress_chunk_payload(1, testing::gzip(at_cap)).value().size(), kMaxChunkPayloadBytes);
  Bytes over = at_cap;
  over.push_back(1);
  EXPECT_EQ(decompress_chunk_payload(1, testing::gzip(over)).error().to_string(), kRegionLimit);
  EXPECT_EQ(decompress_chunk_payload(2, testing::zlib(over)).error().to_string(), kRegionLimit);
  EXPECT_EQ(decompress_chunk_payload(3, Bytes{1, 2}).value(), (Bytes{1, 2}));
}

Bytes lz4_end_block(std::uint8_t token = 0x16, std::uint32_t checksum = 0) {
  Bytes b{'L', 'Z', '4', 'B', 'l', 'o', 'c', 'k', token, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(checksum >> (8 * i)));
  return b;
}

TEST(ChunkPayload, Lz4BlockStreams) {
  Bytes data(5000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 % 13);
  EXPECT_EQ(decompress_chunk_payload(4, testing::lz4_block_stream(data, 2, 0)).value(), data);  // 1 KiB blocks
  EXPECT_EQ(decompress_chunk_payload(4, testing::lz4_block_stream(data, 1, 6)).value(), data);
  EXPECT_TRUE(decompress_chunk_payload(4, lz4_end_block()).value().empty());

  const Bytes good = testing::lz4_block_stream(data, 2, 6);
  const Bytes header_only(good.begin(), good.end() - 21);
  Bytes end_plus_one = lz4_end_block();
  end_plus_one.push_back(0);
  Bytes bad_magic = good;
  bad_magic[0] = 'l';
  Bytes one_length_zero = good;
  std::fill(one_length_zero.begin() + 13, one_length_zero.begin() + 17, 0);
  Bytes checksum = good;
  checksum[17] ^= 1;
  Bytes method = good;
  method[8] = 0x36;
  Bytes level = testing::lz4_block_stream(data, 2, 3);  // 5000 bytes in one block would need level 3
  level[8] = 0x22;                                      // first block claims level 2 (4096 bytes max)
  Bytes end_method = good;
  end_method[end_method.size() - 13] = 0x06;
  Bytes cut = good;
  cut.erase(cut.begin() + 30, cut.end());
  struct Case {
    std::string name;
    Bytes stream;
    std::string error;
  };
  const Case cases[] = {
      {"empty", {}, "truncated LZ4 block header"},
      {"no end block", header_only, "truncated LZ4 block header"},
      {"end block plus one", end_plus_one, "invalid Tarn LZ4 end marker"},
      {"end block checksum", lz4_end_block(0x16, 5), "invalid Tarn LZ4 end marker"},
      {"magic", bad_magic, "invalid Tarn LZ4 block magic"},
      {"one length zero", one_length_zero, "invalid Tarn LZ4 block lengths"},
      {"cut data", cut, "truncated Tarn LZ4 block"},
      {"checksum", checksum, "cannot decompress NBT: LZ4 block checksum mismatch"},
      {"method", method, "cannot decompress NBT: unsupported LZ4 block method 3"},
      {"level", level, "cannot decompress NBT: LZ4 block of 5000 bytes exceeds its level 2"},
      {"end block method", end_method, "cannot decompress NBT: unsupported LZ4 block method 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(decompress_chunk_payload(4, c.stream).error().to_string(), c.error) << c.name;
}

TEST(ChunkPayload, Lz4TotalIsCheckedBeforeDecoding) {
  // Headers alone claim more than the cap; no data needs to follow for the scan to refuse it.
  Bytes stream;
  for (int i = 0; i < 5; ++i) {
    Bytes h{'L', 'Z', '4', 'B', 'l', 'o', 'c', 'k', 0x2F, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    h.push_back(0);  // one data byte
    stream.insert(stream.end(), h.begin(), h.end());
  }
  EXPECT_EQ(decompress_chunk_payload(4, stream).error().to_string(), kRegionLimit);
}

// A document that fills a thread's first decode buffer exactly, one a byte larger, and one larger than
// the buffer doubled keep their bytes by every compression type, read through the buffer (each on a
// thread of its own, whose buffer starts at its first size) and decompressed whole.
TEST(ChunkPayload, DocumentsAtAndPastTheFirstDecodeBufferKeepTheirBytes) {
  const std::size_t frame = testing::nbt_bytes(Compound{{"pad", NbtTag(NbtByteArray{})}}).size();
  for (const std::size_t size : {kFirstScratchBytes, kFirstScratchBytes + 1, 2 * kFirstScratchBytes + 4099}) {
    NbtByteArray pad(size - frame);
    for (std::size_t i = 0; i < pad.size(); ++i) pad[i] = static_cast<std::int8_t>(i * 31 % 251);
    const NbtTag document = Compound{{"pad", NbtTag(std::move(pad))}};
    const Bytes bytes = testing::nbt_bytes(document);
    ASSERT_EQ(bytes.size(), size);
    for (std::uint8_t type = 1; type <= 4; ++type) {
      testing::TempDir dir;
      auto file = RegionFile::open(RegionWriter().chunk(0, 0, bytes, type).write(dir.path(), 0, 0), 0, 0).value();
      std::optional<Result<std::optional<NbtRoot>>> read;
      std::thread reader([&] { read = file.read_chunk_nbt(0, 0); });
      reader.join();
      ASSERT_TRUE(*read && **read) << size << " type " << int(type);
      EXPECT_EQ((**read)->tag, document) << size << " type " << int(type);
      EXPECT_EQ(decompress_stored(*file.read_stored(0, 0).value()).value(), bytes) << size << " type " << int(type);
    }
  }
}

TEST(RegionCache, OpensLazilyAndEvictsTheLeastRecentlyRead) {
  testing::TempDir dir;
  const Bytes doc = testing::nbt_bytes(marker(0, 0));
  for (std::int32_t rx = -1; rx < 33; ++rx) RegionWriter().chunk(rx * 32 + 31, 0, doc).write(dir.path(), rx, 0);
  RegionCache cache;
  // Chunk (-1, 0) lives in r.-1.0.tda.
  EXPECT_TRUE(cache.get(dir.path(), -1, 0).value());
  EXPECT_TRUE(cache.contains({-1, 0}));
  // Absent region files leave the cache as it was.
  EXPECT_FALSE(cache.get(dir.path(), 0, 5000).value());
  EXPECT_EQ(cache.size(), 1u);
  for (std::int32_t rx = 0; rx < 31; ++rx) ASSERT_TRUE(cache.get(dir.path(), rx * 32 + 31, 0).value());
  EXPECT_EQ(cache.size(), 32u);
  // Reading region -1 again makes region 0 the least recently used, so it goes first.
  ASSERT_TRUE(cache.get(dir.path(), -1, 0).value());
  ASSERT_TRUE(cache.get(dir.path(), 31 * 32 + 31, 0).value());
  EXPECT_EQ(cache.size(), 32u);
  EXPECT_FALSE(cache.contains({0, 0}));
  EXPECT_TRUE(cache.contains({-1, 0}));
  EXPECT_EQ(cache.recency().back(), (RegionCache::Key{31, 0}));
  cache.evict(31 * 32 + 5, 7);
  EXPECT_FALSE(cache.contains({31, 0}));
  EXPECT_EQ(cache.recency().size(), 31u);
}

TEST(RegionCache, RefusesNonFilesAndReopensAfterEviction) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir / "r.0.0.tda");
  RegionCache cache;
  EXPECT_EQ(cache.get(dir.path(), 0, 0).error().to_string(),
            "region path is not a file: " + (dir / "r.0.0.tda").string());

  const auto folder = dir / "ok";
  RegionWriter().raw_payload(0, 0, payload(2, {1, 2, 3})).write(folder, 0, 0);
  EXPECT_FALSE(cache.get(folder, 0, 0));
  cache.evict(0, 0);
  // The file replaced on disk is read afresh after the eviction.
  RegionWriter().chunk(0, 0, testing::nbt_bytes(marker(0, 0))).write(folder, 0, 0);
  EXPECT_TRUE(cache.get(folder, 0, 0).value());
}

// A location table holding `entries` (local index, sector offset, sector count).
std::array<std::uint8_t, kRegionSectorBytes> locations_of(
    std::initializer_list<std::tuple<std::uint16_t, std::uint32_t, std::uint8_t>> entries) {
  std::array<std::uint8_t, kRegionSectorBytes> table{};
  for (const auto& [index, offset, count] : entries) {
    const std::uint32_t entry = offset << 8 | count;
    for (int i = 0; i < 4; ++i) table[4 * std::size_t{index} + i] = static_cast<std::uint8_t>(entry >> (24 - 8 * i));
  }
  return table;
}

TEST(ChunkSectorRanges, NamedChunksBecomeFileOrderedJoinedRangesAndBadLocationsAddNothing) {
  constexpr std::uint64_t S = kRegionSectorBytes;
  // Chunk 0 lies last in the file and chunk 1023 first, as a file rewritten over time has them;
  // chunks 5 and 6 share a sector, 7 starts inside 6; 8 runs past the file's end of 40 sectors.
  const auto table = locations_of({{0, 30, 2},
                                   {1023, 2, 3},
                                   {1, 5, 1},
                                   {5, 10, 2},
                                   {6, 11, 3},
                                   {7, 13, 1},
                                   {8, 39, 2},
                                   {9, 1, 1},    // inside the header
                                   {10, 20, 0},  // no sectors
                                   {11, 40, 0}});
  const std::uint64_t length = 40 * S;
  struct Case {
    const char* name;
    std::vector<std::uint16_t> chunks;
    std::vector<FileRange> ranges;
  };
  const std::vector<Case> cases = {
      {"none asked", {}, {}},
      {"asked against the file's order", {0, 1023}, {{2 * S, 3 * S}, {30 * S, 2 * S}}},
      {"touching sectors are one read", {1023, 1}, {{2 * S, 4 * S}}},
      {"overlapping and inner sectors are one read", {7, 5, 6}, {{10 * S, 4 * S}}},
      {"a chunk asked twice", {1, 1}, {{5 * S, S}}},
      {"empty, in the header, without sectors or past the end", {8, 9, 10, 11, 12, 1024, 65535}, {}},
      {"good beside bad", {8, 0, 12}, {{30 * S, 2 * S}}},
  };
  for (const Case& c : cases) EXPECT_EQ(chunk_sector_ranges(table, length, c.chunks), c.ranges) << c.name;
  // A chunk whose last sector ends the file exactly is read.
  EXPECT_EQ(chunk_sector_ranges(table, 41 * S, std::vector<std::uint16_t>{8}),
            (std::vector<FileRange>{{39 * S, 2 * S}}));
}

TEST(RegionCache, AdviceOpensWithoutReadingAndLeavesBadFilesToTheRead) {
  testing::TempDir dir;
  const Bytes doc = testing::nbt_bytes(marker(3, 4));
  RegionWriter().chunk(3, 4, doc).chunk(5, 5, doc).write(dir.path(), 0, 0);
  dir.write("r.1.0.tda", Bytes(100, 0));  // a truncated header
  RegionCache cache;
  const std::vector<std::uint16_t> chunks{3 + 32 * 4, 5 + 32 * 5, 0};
  cache.advise_reading(dir.path(), {0, 0}, chunks);
  EXPECT_TRUE(cache.contains({0, 0}));
  // Absent and unreadable files are not kept, and their reads still say what is wrong.
  cache.advise_reading(dir.path(), {7, 7}, chunks);
  cache.advise_reading(dir.path(), {1, 0}, chunks);
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_FALSE(cache.get(dir.path(), 7 * 32, 7 * 32).value());
  const auto truncated = cache.get(dir.path(), 32, 0);
  ASSERT_FALSE(truncated);
  EXPECT_EQ(truncated.error().to_string(), "region header is truncated");
  // The advised file reads as any other.
  const auto stored = cache.get_stored(dir.path(), 3, 4).value();
  ASSERT_TRUE(stored);
  EXPECT_EQ(decompress_stored(*stored).value(), doc);
  EXPECT_FALSE(cache.get(dir.path(), 0, 0).value());
}

}  // namespace
}  // namespace loam
