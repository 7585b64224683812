/*
 * Exercises the bounded reading and inflating of NBT files, and the exact error text for each way
 * they can fail. Each test writes its input to a temporary folder or compresses it in memory, then
 * compares the result or the message. The file reader and the in-memory reader are given the same
 * bad inputs and must give the same answers. Several tests allocate buffers at or above the 64 MiB
 * cap, so they are heavy on memory.
 */
#include "persistence/nbt_file.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "persistence/world.h"
#include "platform/stdio_file.h"
#include "testing/nbt_builder.h"
#include "testing/result_text.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

using nbt_file::kMaxDecodedBytes;
using testing::Bytes;
using testing::Compound;

// 67108864 is 64 * 1024 * 1024. Files read as they are and data being inflated share this message.
constexpr std::string_view kLimit = "decompressed NBT exceeds the 67108864-byte limit";

InputFile open_file(const std::filesystem::path& path) { return InputFile::open(path).value(); }

// A root ByteArray padded so that the whole document is exactly `size` bytes long.
Bytes document_of_size(std::size_t size) {
  // At the cap this leaves an array of 67108864 - 7 = 67108857 bytes. A size below 7 would wrap
  // around, as the subtraction is unsigned.
  const std::size_t header = 1 + 2 + 4;  // tag id, empty name, count
  Bytes doc = testing::nbt_bytes(NbtTag(NbtByteArray(size - header, 0x11)));
  EXPECT_EQ(doc.size(), size);
  return doc;
}

TEST(NbtFile, ReadCappedStopsOneBytePastTheCap) {
  testing::TempDir dir;
  const Bytes exact(kMaxDecodedBytes, 0x5A);
  const auto at_cap = dir.write("exact", exact);
  // Exactly the cap is still allowed; one more byte is an error rather than a shortened result.
  EXPECT_EQ(nbt_file::read_capped(open_file(at_cap)).value().size(), kMaxDecodedBytes);
  Bytes over = exact;
  over.push_back(0);
  const auto past = dir.write("over", over);
  EXPECT_EQ(nbt_file::read_capped(open_file(past)).error().to_string(), kLimit);
  EXPECT_TRUE(nbt_file::read_capped(open_file(dir.write("empty", ""))).value().empty());
}

TEST(NbtFile, GzipFileReadsADocument) {
  testing::TempDir dir;
  const NbtTag level = Compound{{"Data", Compound{{"LevelName", testing::str("World")}}}};
  const auto path = testing::write_nbt_file(dir / "w" / "level.dat", level, true, "root");
  const auto root = nbt_file::read_gzip_file(open_file(path)).value();
  EXPECT_TRUE(tarn::eq_str(root.name, "root"));
  EXPECT_EQ(root.tag, level);
}

TEST(NbtFile, GzipFailuresNameTheirCause) {
  testing::TempDir dir;
  const Bytes doc = testing::nbt_bytes(Compound{{"a", NbtTag(std::int32_t{1})}});
  Bytes corrupt_crc = testing::gzip(doc);
  // A gzip stream ends with a 4-byte CRC and a 4-byte length, so the sixth byte from the end lies
  // in the CRC. The data and the length stay intact, and only the checksum can fail.
  corrupt_crc[corrupt_crc.size() - 6] ^= 0xFF;
  Bytes trailing = doc;
  // Added before compression, so the stream itself is valid and it is the NBT parser that finds
  // the extra byte.
  trailing.push_back(0);
  struct Case {
    std::string name;
    Bytes file;
    std::string error;
  };
  // The "cut" case drops 9 bytes: the 8-byte trailer, damaged CRC included, and the last byte of
  // compressed data. The last two cases decompress without trouble, so their messages come from
  // the parser and lack the "cannot decompress NBT" prefix.
  const Case cases[] = {
      {"plain", doc, "cannot decompress NBT: incorrect header check"},
      {"crc", corrupt_crc, "cannot decompress NBT: incorrect data check"},
      {"cut", Bytes(corrupt_crc.begin(), corrupt_crc.end() - 9),
       "cannot decompress NBT: unexpected end of compressed data"},
      {"empty_file", {}, "cannot decompress NBT: unexpected end of compressed data"},
      {"trailing", testing::gzip(trailing), "trailing bytes after NBT root"},
      {"empty_payload", testing::gzip({}), "truncated NBT"},
  };
  for (const auto& c : cases) {
    const auto path = dir.write(c.name, c.file);
    EXPECT_EQ(nbt_file::read_gzip_file(open_file(path)).error().to_string(), c.error) << c.name;
    // The in-memory reader gives the same answers, whichever decoder serves it.
    EXPECT_EQ(nbt_file::read_gzip_bytes(c.file).error().to_string(), c.error) << c.name;
  }
}

TEST(NbtFile, ReadErrorsAreReportedWithTheirCause) {
  // A file on a disk that fails its reads: no file a test can make fails them on every system.
  testing::TempDir dir;
  // The content is a valid document, so an error can come only from the injected fault. The name
  // matters too: level_dat::read below is given just the folder and looks for level.dat in it.
  const auto path = dir.write("level.dat", testing::gzip(testing::nbt_bytes(NbtTag(NbtByteArray(16, 1)))));
  const platform::ReadFault fault(path, EIO);
  const std::string expected = "cannot decompress NBT: " + std::error_code(EIO, std::generic_category()).message();
  EXPECT_EQ(testing::error_of(nbt_file::read_capped(open_file(path))), expected);
  EXPECT_EQ(testing::error_of(nbt_file::read_gzip_file(open_file(path))), expected);
  // The reader of the file, who knows its name, puts it before the cause.
  EXPECT_EQ(testing::error_of(level_dat::read(dir.path())), fmt::format("invalid {}: {}", path.string(), expected));
}

TEST(NbtFile, DecodedSizeIsCappedWhileInflating) {
  testing::TempDir dir;
  // A real document rather than filler, because both readers also parse what they inflate.
  const Bytes at_cap = testing::gzip(document_of_size(kMaxDecodedBytes));
  EXPECT_TRUE(nbt_file::read_gzip_file(open_file(dir.write("cap.dat", at_cap))));
  EXPECT_TRUE(nbt_file::read_gzip_bytes(at_cap));
  // A bomb: far past the cap, however small its compressed form.
  const Bytes bomb = testing::gzip(Bytes(3 * kMaxDecodedBytes, 0));
  EXPECT_LT(bomb.size(), kMaxDecodedBytes / 100);
  EXPECT_EQ(nbt_file::read_gzip_file(open_file(dir.write("bomb.dat", bomb))).error().to_string(), kLimit);
  EXPECT_EQ(nbt_file::read_gzip_bytes(bomb).error().to_string(), kLimit);
  const Bytes one_over = testing::zlib(Bytes(kMaxDecodedBytes + 1, 0));
  EXPECT_EQ(nbt_file::inflate_bytes(one_over, nbt_file::Wrapper::Zlib).error().to_string(), kLimit);
}

TEST(NbtFile, InflateIgnoresDataAfterTheFirstStream) {
  const Bytes data{1, 2, 3};
  Bytes z = testing::zlib(data);
  z.push_back(0xAB);
  EXPECT_EQ(nbt_file::inflate_bytes(z, nbt_file::Wrapper::Zlib).value(), data);
  Bytes g = testing::gzip(data);
  const Bytes second = testing::gzip(Bytes{9, 9});
  // A second complete gzip member follows the first. The result is 1, 2, 3 without the 9, 9, so
  // reading ends with the first member.
  g.insert(g.end(), second.begin(), second.end());
  EXPECT_EQ(nbt_file::inflate_bytes(g, nbt_file::Wrapper::Gzip).value(), data);
}

}  // namespace
}  // namespace loam
