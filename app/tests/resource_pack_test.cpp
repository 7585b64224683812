/*
 * Writes small packs into temporary folders and checks what resource_pack::validate and
 * resource_pack::is_candidate make of them. validate is tested for its exact messages or their
 * beginnings, on folders and ZIP files alike. is_candidate is the looser test: it accepts a folder
 * that validate refuses, and even a path where nothing exists.
 */
#include "app/resource_pack.h"

#include <gtest/gtest.h>

#include "testing/game_folder.h"
#include "testing/temp_dir.h"
#include "testing/zip_builder.h"

namespace loam {
namespace {

// Folds success and failure into one string, so that a table row can expect either with a plain
// comparison.
std::string validate_message(const std::filesystem::path& path) {
  const auto checked = resource_pack::validate(path);
  return checked ? "valid" : checked.error().to_string();
}

TEST(ResourcePackValidate, MetadataRulesForFolderAndZipPacks) {
  // The JSON object is 11 bytes long, so the padding brings the text to exactly kMaxMetadataBytes.
  // Trailing spaces are legal JSON, which leaves size as the only thing that the next byte can
  // break.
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
    testing::TempDir dir;
    const auto folder = testing::PackBuilder().metadata(c.metadata).write_folder(dir / "folder");
    const auto zip = testing::PackBuilder().metadata(c.metadata).write_zip(dir / "pack.zip");
    EXPECT_EQ(validate_message(folder), c.message) << c.name;
    EXPECT_EQ(validate_message(zip), c.message) << c.name;
  }
  testing::TempDir dir;
  const auto broken = testing::PackBuilder().metadata("{").write_folder(dir / "broken");
  EXPECT_TRUE(validate_message(broken).starts_with("Invalid resource pack metadata: ")) << validate_message(broken);
}

TEST(ResourcePackValidate, MissingOrUnreadablePacks) {
  testing::TempDir dir;
  // A folder despite its name: the expected message shows that it is read as a folder, not opened
  // as an archive.
  const auto folder = testing::PackBuilder().file("assets/x.txt", "x").write_folder(dir / "old.zip");
  EXPECT_TRUE(validate_message(folder).starts_with("Resource pack is missing pack.tdmeta: "))
      << validate_message(folder);

  const auto nested = testing::PackBuilder().file("inner/pack.tdmeta", R"({"pack":{}})").write_zip(dir / "nested.zip");
  EXPECT_TRUE(validate_message(nested).starts_with("Resource pack is missing pack.tdmeta: "))
      << validate_message(nested);

  const auto not_zip = dir.write("text.zip", "this is no archive");
  EXPECT_TRUE(validate_message(not_zip).starts_with("Resource pack is not a valid ZIP: ")) << validate_message(not_zip);

  const auto absent = validate_message(dir / "absent.zip");
  EXPECT_FALSE(absent.starts_with("Resource pack")) << absent;
}

TEST(ResourcePackCandidate, FoldersWithMetadataAndZipNames) {
  testing::TempDir dir;
  const auto pack_folder = testing::PackBuilder().metadata("{}").write_folder(dir / "folder");
  const auto bare_folder = testing::PackBuilder().file("a", "b").write_folder(dir / "bare");
  // Differs from the bare folder only in its name, which alone makes it a candidate.
  const auto zip_folder = testing::PackBuilder().file("a", "b").write_folder(dir / "old.zip");
  EXPECT_TRUE(resource_pack::is_candidate(pack_folder));
  EXPECT_FALSE(resource_pack::is_candidate(bare_folder));
  EXPECT_TRUE(resource_pack::is_candidate(zip_folder));
  // None of these files exist, so the name decides: the last extension counts, in any letter case.
  for (const char* name : {"Pack.ZIP", "a.b.zip", "pack.zIp"}) EXPECT_TRUE(resource_pack::is_candidate(dir / name));
  // A name that is nothing but ".zip" has no stem and does not count.
  for (const char* name : {".zip", "pack.zip.txt", "zip", "pack.zi", ".."}) {
    EXPECT_FALSE(resource_pack::is_candidate(dir / name)) << name;
  }
}

}  // namespace
}  // namespace loam
