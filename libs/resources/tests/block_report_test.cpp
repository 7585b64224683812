/*
 * Exercises block_report::load against a real game folder and report folder on disk, comparing
 * exact error texts. The fixture builds an installation whose client JAR hash it records, and its
 * helpers produce metadata that matches that JAR and the given blocks text. A test therefore
 * starts from a consistent pair, spoils one property and reads the outcome as a string. Between
 * them the tests pin the order of the checks: metadata first, then the contents of the blocks
 * file.
 */
#include "resources/block_report.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/game_folder.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

using block_report::DefaultStates;
using ::testing::HasSubstr;

// The smallest report that loads: one block, no properties, one default state. Tests that are
// about metadata use it so that the blocks themselves cannot be the cause of a failure.
constexpr std::string_view kStone = R"({"stone":{"states":[{"default":true}]}})";

// A consistent installation and a report folder; each test breaks one thing.
class BlockReportTest : public ::testing::Test {
 protected:
  // The hash is taken in the body, not an initializer, because the JAR exists only after write()
  // has run.
  BlockReportTest() {
    testing::GameFolderBuilder().write(game());
    client_sha1_ = testing::sha1_hex_of(testing::read_file(game() / "versions/26.3/26.3.jar"));
  }

  std::filesystem::path game() const { return dir_ / "game"; }
  std::filesystem::path report() const { return dir_ / "report"; }

  // The report checksum is computed from the blocks text passed in, so metadata built for one text
  // and stored beside another gives a mismatch. An empty client means the real JAR hash, so an
  // empty client checksum cannot be produced through this helper.
  std::string metadata(std::string_view blocks, std::string_view client = {}, std::string_view version = "26.3",
                       int format = 1, int data = 5023) const {
    return fmt::format(
        R"({{"report_format":{},"game_version":"{}","data_version":{},"client_sha1":"{}","report_sha1":"{}"}})", format,
        version, data, client.empty() ? client_sha1_ : client, testing::sha1_hex_of(blocks));
  }

  // Without meta the checksum fits the blocks, which lets a malformed report get past the checksum
  // test and reach the block checks. A given meta is stored verbatim.
  void write(std::string_view blocks, std::optional<std::string> meta = std::nullopt) {
    dir_.write("report/blocks.json", blocks);
    dir_.write("report/metadata.json", meta ? *meta : metadata(blocks));
  }

  // Loads afresh from disk on each call, so a test can rewrite a file and ask again within one
  // body.
  std::string error() const {
    auto result = block_report::load(game(), report());
    return result ? "ok" : result.error().to_string();
  }

  testing::TempDir dir_;
  std::string client_sha1_;
};

TEST_F(BlockReportTest, LoadsDefaultStatesWithCanonicalNames) {
  // The bare id must come back with its namespace, the unknown key "extra" must be ignored, and of
  // the three oak_log states only the second is the default: a missing flag and an explicit false
  // both count as not default.
  write(R"({
    "stone": {"states": [{"default": true}]},
    "voxelmoor:oak_log": {"properties": {"axis": ["x", "y", "z"]},
                          "states": [{"properties": {"axis": "x"}}, {"default": true, "properties": {"axis": "y"}},
                                     {"default": false, "properties": {"axis": "z"}}], "extra": 1}
  })");
  auto states = block_report::load(game(), report());
  ASSERT_TRUE(states) << states.error().to_string();
  EXPECT_EQ(*states, (DefaultStates{{"voxelmoor:oak_log", {{"axis", "y"}}}, {"voxelmoor:stone", {}}}));

  ::testing::internal::CaptureStdout();
  auto announced = block_report::load_and_announce(game(), report());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Loaded default states for 2 blocks\n");
  EXPECT_TRUE(announced);
}

TEST_F(BlockReportTest, BlockFailures) {
  struct Case {
    std::string blocks, expected;
  };
  // Each report breaks one rule and is otherwise acceptable. The last row shows that duplicates
  // are found after names are made canonical: "stone" and "voxelmoor:stone" are different JSON
  // keys but the same block.
  const std::vector<Case> cases = {
      {R"({})", "block report is empty"},
      {R"({"stone":{"states":[{}]}})", "block stone has no default state"},
      {R"({"stone":{"states":[{"default":false}]}})", "block stone has no default state"},
      {R"({"stone":{"states":[{"default":true},{"default":true}]}})", "block stone has multiple default states"},
      {R"({"stone":{"states":[{"default":true,"properties":{"lit":"true"}}]}})",
       "block stone has incomplete default properties"},
      {R"({"stone":{"properties":{"lit":["true","false"]},"states":[{"default":true,"properties":{"on":"true"}}]}})",
       "unknown default property on for stone"},
      {R"({"stone":{"properties":{"lit":["true","false"]},"states":[{"default":true,"properties":{"lit":"yes"}}]}})",
       "invalid default value lit=yes for stone"},
      {R"({"Stone":{"states":[{"default":true}]}})", "invalid block id Stone: invalid resource path: Stone"},
      {R"({"stone":{"states":[{"default":true}]},"voxelmoor:stone":{"states":[{"default":true}]}})",
       "block voxelmoor:stone is listed twice"},
  };
  for (const Case& c : cases) {
    write(c.blocks);
    EXPECT_EQ(error(), c.expected) << c.blocks;
  }
  // A missing "states" is a JSON shape error, unlike an empty or defaultless list, which is
  // reported against the block by name.
  write(R"({"stone":{"properties":{}}})");
  EXPECT_THAT(error(), ::testing::StartsWith("invalid block report JSON: "));
  EXPECT_THAT(error(), HasSubstr("missing field `states`"));
  write("[1]");
  EXPECT_THAT(error(), ::testing::StartsWith("invalid block report JSON: "));
}

TEST_F(BlockReportTest, MetadataChecksComeBeforeBlocksIsRead) {
  // blocks.json is unreadable (a folder), so any failure below comes from the checks before it.
  std::filesystem::create_directories(report() / "blocks.json");
  // Each of the next three files moves one field away from the accepted 26.3, format 1 and data
  // version 5023; all share one message.
  dir_.write("report/metadata.json", metadata(kStone, {}, "26.2"));
  EXPECT_EQ(error(), "block report targets a different Voxelmoor version or report format");
  dir_.write("report/metadata.json", metadata(kStone, {}, "26.3", 2));
  EXPECT_EQ(error(), "block report targets a different Voxelmoor version or report format");
  dir_.write("report/metadata.json", metadata(kStone, {}, "26.3", 1, 5022));
  EXPECT_EQ(error(), "block report targets a different Voxelmoor version or report format");
  // One extra digit makes 41 characters, so a comparison of just the common prefix would wrongly
  // accept it.
  dir_.write("report/metadata.json", metadata(kStone, client_sha1_ + "0"));
  EXPECT_EQ(error(), "block report was generated for a different client JAR");
  dir_.write("report/metadata.json", R"({"report_format":1})");
  EXPECT_THAT(error(), ::testing::StartsWith("invalid block report metadata: missing field"));
}

TEST_F(BlockReportTest, ChecksumsIgnoreLetterCase) {
  std::string upper = client_sha1_;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string meta = metadata(kStone, upper);
  const std::string report_sha1 = testing::sha1_hex_of(kStone);
  std::string report_upper = report_sha1;
  for (char& c : report_upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Replaces the digest in place with one of equal length. The client digest in meta is already
  // upper case, so both checksums now differ from the computed ones in case.
  meta.replace(meta.find(report_sha1), report_sha1.size(), report_upper);
  write(kStone, meta);
  EXPECT_EQ(error(), "ok");
  // The dirt report is valid by itself; only the checksum, taken from the stone text, is wrong.
  write(R"({"dirt":{"states":[{"default":true}]}})", metadata(kStone));
  EXPECT_EQ(error(), "block report checksum differs from its metadata");
}

TEST_F(BlockReportTest, FileSizeBoundsAndMissingFiles) {
  // Nothing has been written yet, and the error names metadata.json, the first file to be read.
  EXPECT_THAT(error(), ::testing::StartsWith(fmt::format("cannot read {}: ", (report() / "metadata.json").string())));
  // Exactly 16384 bytes pass the bound; padding keeps the JSON valid.
  std::string meta = metadata(kStone);
  // Trailing spaces are legal after a JSON value, so the size changes while the content does not.
  meta.append(block_report::kMaxMetadataBytes - meta.size(), ' ');
  write(kStone, meta);
  EXPECT_EQ(error(), "ok");
  // One byte over the bound, 16385, is refused.
  write(kStone, meta + " ");
  EXPECT_EQ(error(), fmt::format("{} is too large", (report() / "metadata.json").string()));
}

TEST_F(BlockReportTest, ArchiveErrorsPassThrough) {
  write(kStone);
  // The fixture hashed the JAR earlier, so the metadata is still right and the failure comes from
  // opening the archive.
  std::filesystem::remove(game() / "versions/26.3/26.3.jar");
  EXPECT_THAT(error(), HasSubstr("cannot open Voxelmoor client JAR"));
}

}  // namespace
}  // namespace loam
