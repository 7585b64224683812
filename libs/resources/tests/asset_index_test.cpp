/*
 * Tests the asset index in its two stages: loading it from a game folder, where the manifest's
 * reference to the index is checked, and reading single objects, where an entry's checksum and
 * size are checked against the stored file. The first tests write a whole game folder to a
 * temporary directory; the last builds the index straight from JSON and stores object files by
 * hand, so that one entry or file can be wrong at a time.
 */
#include "resources/asset_index.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/game_folder.h"
#include "testing/result_text.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

using testing::GameFolderBuilder;
using testing::TempDir;

using testing::error_of;

// The id "26-x_Y" shows that letters, digits, a hyphen and an underscore are accepted in an index
// id; the next test has a dot and a slash refused.
TEST(AssetIndexTest, ReadsVerifiedObjects) {
  TempDir dir;
  GameFolderBuilder().asset("voxelmoor/sounds.json", "{\"a\":{}}").asset_index_id("26-x_Y").write(dir.path());
  GameFolder folder{dir.path()};
  auto index = AssetIndex::load(folder);
  ASSERT_TRUE(index) << index.error().to_string();
  auto bytes = index->read_object(folder, "voxelmoor/sounds.json");
  ASSERT_TRUE(bytes) << bytes.error().to_string();
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "{\"a\":{}}");
  EXPECT_EQ(error_of(index->read_object(folder, "voxelmoor/none.json")),
            "Asset index does not contain voxelmoor/none.json");
}

TEST(AssetIndexTest, LoadFailsWithItsMessages) {
  struct Case {
    std::string name, manifest, expected;
  };
  const std::vector<Case> cases = {
      {"no asset index", R"({"id":"26.3"})", "Voxelmoor 26.3 has no asset index"},
      {"no id", R"({"assetIndex":{"sha1":"{index_sha1}"}})", "Missing asset index ID"},
      {"dotted id", R"({"assetIndex":{"id":"26.3","sha1":"{index_sha1}"}})", "Invalid asset index ID"},
      {"slashed id", R"({"assetIndex":{"id":"a/b","sha1":"{index_sha1}"}})", "Invalid asset index ID"},
      {"empty id", R"({"assetIndex":{"id":"","sha1":"{index_sha1}"}})", "Invalid asset index ID"},
      {"no checksum", R"({"assetIndex":{"id":"26"}})", "Missing asset index checksum"},
      {"wrong checksum", R"({"assetIndex":{"id":"26","sha1":"0000000000000000000000000000000000000000"}})",
       "Voxelmoor asset index checksum does not match its metadata"},
  };
  for (const Case& c : cases) {
    // A new directory for every case keeps files of an earlier manifest from satisfying a later
    // one.
    TempDir dir;
    GameFolderBuilder().manifest_text(c.manifest).write(dir.path());
    EXPECT_EQ(error_of(AssetIndex::load(GameFolder{dir.path()})), c.expected) << c.name;
  }
  // The manifest is in order here but the index file is absent. The message names the file after
  // the index id, 26, and the game after its version, 26.3.
  TempDir missing;
  GameFolderBuilder().without_asset_index().write(missing.path());
  auto result = AssetIndex::load(GameFolder{missing.path()});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(),
            fmt::format("Missing asset index {}; run Voxelmoor 26.3 once in the official launcher",
                        (missing.path() / "assets" / "indexes" / "26.json").string()));
}

TEST(AssetIndexTest, ObjectEntriesAreCheckedWhenRead) {
  const std::string hash = testing::sha1_hex_of("abc");
  std::string upper = hash;
  for (char& c : upper) c = static_cast<char>(std::toupper(c));
  struct Case {
    std::string entry, expected;
  };
  // The order of the checks shows in the messages: checksum present, checksum well formed, size
  // present, size within the bound, then the file itself. 16777216 is 16 * 1024 * 1024 and passes
  // the bound, so it fails later, against the three bytes on disk; one more is refused as too
  // large.
  const std::vector<Case> cases = {
      {"{}", "Asset has no checksum"},
      {R"({"hash":5,"size":3})", "Asset has no checksum"},
      {R"({"hash":"abc","size":3})", "Invalid Voxelmoor asset checksum"},
      {fmt::format(R"({{"hash":"{}"}})", hash), "Asset has no size"},
      {fmt::format(R"({{"hash":"{}","size":3.0}})", hash), "Asset has no size"},
      {fmt::format(R"({{"hash":"{}","size":"3"}})", hash), "Asset has no size"},
      {fmt::format(R"({{"hash":"{}","size":-1}})", hash), "Asset has no size"},
      {fmt::format(R"({{"hash":"{}","size":16777217}})", hash), "Voxelmoor asset is too large"},
      {fmt::format(R"({{"hash":"{}","size":16777216}})", hash), "Voxelmoor asset size differs: x"},  // the bound
      {fmt::format(R"({{"hash":"{}","size":2}})", hash), "Voxelmoor asset size differs: x"},
      {fmt::format(R"({{"hash":"{}","size":4}})", hash), "Voxelmoor asset size differs: x"},
      {fmt::format(R"({{"hash":"{}","size":3}})", testing::sha1_hex_of("abd")),
       "Missing Voxelmoor asset x; run Voxelmoor 26.3 once in the official launcher"},
      {fmt::format(R"({{"hash":"{}","size":3}})", hash), "<success>"},
  };
  TempDir dir;
  GameFolder folder{dir.path()};
  // Objects lie under the first two digits of their hash. The digest of "abd" has no file yet,
  // which gives the case of a missing object.
  testing::write_file(dir / "assets/objects" / hash.substr(0, 2) / hash, "abc");
  for (const Case& c : cases) {
    auto index = AssetIndex::from_objects(nlohmann::json{{"x", nlohmann::json::parse(c.entry)}});
    // Building the index succeeds even for the entry {}; faults in an entry surface when it is
    // read.
    ASSERT_TRUE(index);
    auto read = index->read_object(folder, "x");
    EXPECT_EQ(read ? std::string("<success>") : read.error().message(), c.expected) << c.entry;
  }
  // An upper-case hash names the object file as written and is compared without regard to case.
  testing::write_file(dir / "assets/objects" / upper.substr(0, 2) / upper, "abc");
  auto upper_index = AssetIndex::from_objects(nlohmann::json{{"x", {{"hash", upper}, {"size", 3}}}});
  EXPECT_TRUE(upper_index->read_object(folder, "x"));
  // Right name, other content.
  testing::write_file(dir / "assets/objects" / hash.substr(0, 2) / hash, "abd");
  // "abd" is as long as "abc", so the size check passes and the digest alone can tell them apart.
  // This step overwrites the good object and therefore comes last.
  auto index = AssetIndex::from_objects(nlohmann::json{{"x", {{"hash", hash}, {"size", 3}}}});
  EXPECT_EQ(error_of(index->read_object(folder, "x")), "Voxelmoor x checksum does not match its metadata");
}

}  // namespace
}  // namespace loam
