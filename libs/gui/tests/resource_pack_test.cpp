/*
 * Tests how resource packs, as folders or ZIP files, are accepted or refused. Each test writes
 * small packs into a temporary directory and passes their paths to the validate or the candidate
 * check. Validation results are compared as text, so a case pins down which error came back and
 * not just that one did. The damaged archives are built valid in memory and then have single bytes
 * changed before they are written.
 */
#include "gui/resource_pack.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "testing/game_folder.h"
#include "testing/temp_dir.h"
#include "testing/zip_builder.h"

namespace loam {
namespace {

// Folds both outcomes into one string, so a table can list "valid" beside the error texts.
std::string validate_message(const std::filesystem::path& path) {
  const auto checked = resource_pack::validate(path);
  return checked ? "valid" : checked.error().to_string();
}

TEST(ResourcePackValidate, MetadataRulesForFolderAndZipPacks) {
  // The JSON object is 11 bytes long, so the padding brings the text to exactly kMaxMetadataBytes.
  // Trailing spaces are legal JSON, which leaves size as the only thing under test.
  const std::string limit = R"({"pack":{}})" + std::string(resource_pack::kMaxMetadataBytes - 11, ' ');
  struct Case {
    std::string name;
    std::string metadata;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"empty pack object", R"({"pack":{}})", "valid"},
      {"exactly the limit", limit, "valid"},
      {"one byte more", limit + " ", "Resource pack metadata is too large"},
      {"pack is a string", R"({"pack":"x"})", "Resource pack metadata has no pack section"},
      {"top level array", "[]", "Resource pack metadata has no pack section"},
      {"pack is null", R"({"pack":null})", "Resource pack metadata has no pack section"},
  };
  for (const Case& c : cases) {
    // A fresh directory for each case, since all of them write to the same two names.
    testing::TempDir dir;
    const auto folder = testing::PackBuilder().metadata(c.metadata).write_folder(dir / "folder");
    const auto zip = testing::PackBuilder().metadata(c.metadata).write_zip(dir / "pack.zip");
    EXPECT_EQ(validate_message(folder), c.message) << c.name;
    EXPECT_EQ(validate_message(zip), c.message) << c.name;
  }
  testing::TempDir dir;
  const auto broken = testing::PackBuilder().metadata("{").write_folder(dir / "broken");
  // Only the prefix is compared, because the parser's own detail follows it.
  EXPECT_TRUE(validate_message(broken).starts_with("Invalid resource pack metadata: ")) << validate_message(broken);
}

TEST(ResourcePackValidate, MissingOrUnreadablePacks) {
  testing::TempDir dir;
  // The folder has a ZIP name but is still read as a folder: the error is the missing metadata,
  // not an invalid ZIP.
  const auto folder = testing::PackBuilder().file("assets/x.txt", "x").write_folder(dir / "old.zip");
  EXPECT_TRUE(validate_message(folder).starts_with("Resource pack is missing pack.tdmeta: "))
      << validate_message(folder);

  // Metadata below the top level of the archive does not count.
  const auto nested = testing::PackBuilder().file("inner/pack.tdmeta", R"({"pack":{}})").write_zip(dir / "nested.zip");
  EXPECT_TRUE(validate_message(nested).starts_with("Resource pack is missing pack.tdmeta: "))
      << validate_message(nested);

  const auto not_zip = dir.write("text.zip", "this is no archive");
  EXPECT_TRUE(validate_message(not_zip).starts_with("Resource pack is not a valid ZIP: ")) << validate_message(not_zip);

  const auto absent = validate_message(dir / "absent.zip");
  EXPECT_FALSE(absent.starts_with("Resource pack")) << absent;
}

// An entry the ZIP reader cannot open counts as missing metadata; a broken stream of one it can open
// is a read error of its own.
TEST(ResourcePackValidate, ZipEntriesThatCannotBeOpenedOrInflated) {
  const std::string metadata = R"({"pack":{"description":"a pack of some words"}})";
  // ZIP fields are little-endian, so the low byte goes first.
  const auto u16_at = [](std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
  };
  // Offsets of the general-purpose flags and the method in the local and the central header.
  const auto headers = [](const std::vector<std::uint8_t>& bytes) {
    std::size_t central = 0;
    for (std::size_t i = 0; i + 4 <= bytes.size(); ++i) {
      if (bytes[i] == 0x50 && bytes[i + 1] == 0x4B && bytes[i + 2] == 0x01 && bytes[i + 3] == 0x02) central = i;
    }
    // The central header has one more two-byte field before the flags than the local one. Starting
    // 2 bytes later makes up for it: at + 6 is the flags and at + 8 the method in both, for
    // example central + 8 and central + 10.
    return std::array<std::size_t, 2>{std::size_t{0}, central + 2};
  };
  struct Case {
    std::string name;
    testing::ZipMethod method;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    bool missing;
  };
  const std::vector<Case> cases = {
      {"encrypted", testing::ZipMethod::Stored,
       [&](auto& bytes) {
         // Bit 0 of the flags marks an entry as encrypted. Both headers are changed so that they
         // agree.
         for (std::size_t at : headers(bytes)) u16_at(bytes, at + 6, 1);
       },
       true},
      {"unsupported method", testing::ZipMethod::Stored,
       [&](auto& bytes) {
         for (std::size_t at : headers(bytes)) u16_at(bytes, at + 8, 7);
       },
       true},
      {"corrupt deflate stream", testing::ZipMethod::Deflated,
       [&](auto& bytes) {
         // The data follows the 30 fixed bytes of the local header and the 11 of the name, so it
         // starts at 41. This holds only while the header has no extra field.
         const std::size_t data = 30 + std::string_view("pack.tdmeta").size();
         // A first byte of 0xFF gives deflate's reserved block type, so inflating fails at once.
         for (std::size_t i = data; i < data + 6; ++i) bytes[i] = 0xFF;
       },
       false},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    auto bytes = testing::ZipBuilder().add("pack.tdmeta", metadata, c.method).bytes();
    c.damage(bytes);
    const auto path = dir.write("damaged.zip", std::string(bytes.begin(), bytes.end()));
    const std::string message = validate_message(path);
    EXPECT_NE(message, "valid") << c.name;
    // Compared with the flag, so the corrupt stream must also not be reported as missing metadata.
    EXPECT_EQ(message.starts_with("Resource pack is missing pack.tdmeta: "), c.missing) << c.name << ": " << message;
    EXPECT_FALSE(message.starts_with("Resource pack is not a valid ZIP")) << c.name << ": " << message;
  }
}

TEST(ResourcePackCandidate, FoldersWithMetadataAndZipNames) {
  testing::TempDir dir;
  // The metadata has no pack section, yet the folder is a candidate.
  const auto pack_folder = testing::PackBuilder().metadata("{}").write_folder(dir / "folder");
  const auto bare_folder = testing::PackBuilder().file("a", "b").write_folder(dir / "bare");
  const auto zip_folder = testing::PackBuilder().file("a", "b").write_folder(dir / "old.zip");
  EXPECT_TRUE(resource_pack::is_candidate(pack_folder));
  EXPECT_FALSE(resource_pack::is_candidate(bare_folder));
  EXPECT_TRUE(resource_pack::is_candidate(zip_folder));
  // None of these paths exist on disk, so the name alone decides, whatever the case of its
  // extension.
  for (const char* name : {"Pack.ZIP", "a.b.zip", "pack.zIp"}) EXPECT_TRUE(resource_pack::is_candidate(dir / name));
  for (const char* name : {".zip", "pack.zip.txt", "zip", "pack.zi", ".."}) {
    EXPECT_FALSE(resource_pack::is_candidate(dir / name)) << name;
  }
}

}  // namespace
}  // namespace loam
