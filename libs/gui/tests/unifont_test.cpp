/*
 * The tests pin down how hexadecimal glyph text becomes a table of glyphs, first from a plain
 * string, then from a zip archive, then through the JSON definition that names the archives. Each
 * stage feeds the next, so glyphs made by the same small helper run through them all. Bad lines
 * are dropped quietly, while bad archives and definitions come back as errors. Duplicates are
 * settled differently by stage: inside an archive the later line wins, across providers the
 * earlier one does.
 */
#include "gui/unifont.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <nlohmann/json.hpp>

#include "testing/gui_asset_fixture.h"
#include "testing/test_resources.h"
#include "testing/zip_builder.h"

namespace loam {
namespace {

using testing::unihex_line;

// Together the rows have ink in 0x7E, so the outermost set columns of the 8 are 1 and 6; the tests
// for the left and right edges rely on that.
const std::array<std::uint32_t, 16> kRows8{0, 0x18, 0x24, 0x42, 0x42, 0x7E, 0x42, 0x42, 0, 0, 0, 0, 0, 0, 0, 0};

std::string line8(std::uint32_t code) { return unihex_line(code, kRows8, 8); }

// Of the twelve lines only 0x41, 0x42, 0x46 and 0x48 survive. A skipped line must not disturb the
// ones after it, which is why good and bad lines are mixed.
TEST(Unihex, LinesThatBreakARuleAreSkipped) {
  const std::string rows32(32, '0');
  const std::string text = "0041:" + rows32 + "\n" +                // kept
                           "+42:" + rows32 + "\r\n" +               // a leading plus sign is read
                           "43:" + rows32 + "0\n" +                 // 33 digits
                           "44:" + rows32.substr(1) + "\n" +        // 31 digits
                           "D800:" + rows32 + "\n" +                // a surrogate
                           ":" + rows32 + "\n" +                    // no code
                           "+:" + rows32 + "\n" +                   // a lone plus sign
                           "110000:" + rows32 + "\n" +              // beyond Unicode
                           "45" + rows32 + "\n" +                   // no colon
                           "46:" + std::string(30, '0') + "+F\n" +  // a row may carry its own plus sign
                           "47:" + std::string(10, '0') + "x" + std::string(21, '0') + "\n" +
                           "0048:" + std::string(64, '0');  // the last line needs no line feed
  const UnifontGlyphs glyphs = parse_unihex(text, {});
  EXPECT_EQ(glyphs.size(), 4u);
  for (std::uint32_t code : {0x41u, 0x42u, 0x46u, 0x48u}) EXPECT_TRUE(glyphs.contains(code)) << code;
  // The last row's two digits are "+F", which read as 0xF because the plus sign takes the place of
  // a digit.
  EXPECT_EQ(glyphs.at(0x46).rows[15], 0xFu);
  // Without ink: left 0 and right the full width.
  EXPECT_EQ(glyphs.at(0x48).width, 16u);
  // The 64 digits spread over 16 rows give 4 digits a row, hence the width of 16.
  EXPECT_EQ(glyphs.at(0x48).left, 0u);
  EXPECT_EQ(glyphs.at(0x48).right, 16u);
}

TEST(Unihex, InkAndOverridesGiveTheColumns) {
  // Code 0x52 lies in both ranges, so the order of the list decides: the first gives 2 and 9, and
  // the narrower second range is not preferred. Code 0x41 lies in neither and keeps the columns of
  // its ink.
  const std::vector<SizeOverride> overrides{{0x50, 0x5F, 2, 9}, {0x52, 0x52, 0, 1}};
  const UnifontGlyphs glyphs = parse_unihex(line8(0x41) + line8(0x52) + line8(0x41 + 0x100), overrides);
  EXPECT_EQ(glyphs.at(0x41).left, 1u);
  EXPECT_EQ(glyphs.at(0x41).right, 6u);
  EXPECT_EQ(glyphs.at(0x52).left, 2u) << "the first covering override";
  EXPECT_EQ(glyphs.at(0x52).right, 9u);
}

TEST(Unihex, SizeOverrideElementsAreCheckedWhole) {
  using nlohmann::json;
  const auto good = parse_size_override(json::parse(R"({"from":"a","to":"\u00e9","left":0,"right":31})"));
  ASSERT_TRUE(good);
  EXPECT_EQ(good->from, 0x61u);
  EXPECT_EQ(good->to, 0xE9u);
  EXPECT_EQ(good->right, 31u);
  // In turn: right past 31, a range running backwards, a bound of two characters, left beyond
  // right, a negative column and a missing key. One bad member rejects the element as a whole.
  for (const char* bad : {R"({"from":"a","to":"b","left":0,"right":32})", R"({"from":"b","to":"a","left":0,"right":1})",
                          R"({"from":"ab","to":"b","left":0,"right":1})", R"({"from":"a","to":"b","left":2,"right":1})",
                          R"({"from":"a","to":"b","left":-1,"right":1})", R"({"from":"a","to":"b","left":0})"}) {
    EXPECT_FALSE(parse_size_override(json::parse(bad))) << bad;
  }
}

TEST(Unihex, ArchiveEntriesShareOneTextAndOnlyHexEntriesCount) {
  // An entry without a final line feed runs on into the next; an upper-case ".HEX" entry is ignored.
  const std::string a = line8(0x41);
  // The line for 0x41 is cut 10 characters before its end and finished by b.hex, so it parses only
  // if the entries are joined in order with nothing between them. The entry d.hex repeats 0x42
  // without ink to show which duplicate is kept.
  const auto zip = testing::ZipBuilder()
                       .add("a.hex", a.substr(0, a.size() - 10))
                       .add("b.hex", a.substr(a.size() - 10) + line8(0x42))
                       .add("c.HEX", line8(0x43))
                       .add("hex", line8(0x44))
                       .add("d.hex", unihex_line(0x42, std::array<std::uint32_t, 16>{}, 8))
                       .bytes();
  const auto glyphs = read_unihex_archive(zip, {});
  ASSERT_TRUE(glyphs) << glyphs.error().to_string();
  // Only 0x41 and 0x42 remain: neither the upper-case extension nor the bare name "hex" counts as
  // a hex entry.
  EXPECT_EQ(glyphs->size(), 2u);
  EXPECT_EQ(glyphs->at(0x41).rows, kRows8);
  EXPECT_EQ(glyphs->at(0x42).rows[1], 0u) << "the later line wins";
  EXPECT_FALSE(read_unihex_archive(std::vector<std::uint8_t>{'P', 'K'}, {}));
}

TEST(Unihex, EntryAndArchiveSizesAreBounded) {
  // One long line without a colon keeps parsing the 64 MiB cheap.
  const std::string limit(kMaxUnihexEntryBytes, 'x');
  // An entry of exactly the limit is accepted, and an archive that yields no glyph at all is still
  // a success.
  EXPECT_TRUE(read_unihex_archive(testing::ZipBuilder().add("a.hex", limit).bytes(), {}));
  const auto over = read_unihex_archive(testing::ZipBuilder().add("a.hex", limit + "\n").bytes(), {});
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().to_string(), "Unicode font is too large");

  // Four full entries reach 64 MiB exactly; one byte more in a fifth is refused.
  testing::ZipBuilder many;
  for (int i = 0; i < 4; ++i) many.add(fmt::format("{}.hex", i), limit);
  EXPECT_TRUE(read_unihex_archive(many.bytes(), {}));
  // The fifth entry is tiny, so only the running total over all entries can refuse it.
  many.add("4.hex", "\n");
  const auto total = read_unihex_archive(many.bytes(), {});
  ASSERT_FALSE(total);
  EXPECT_EQ(total.error().to_string(), "Unicode font is too large");
}

// Builds a game folder whose two archives both define 0x42, 8 wide with ink in the first and 16
// wide and blank in the second. The width of 0x42 in the result therefore tells which provider
// supplied it.
class LoadUnifont : public ::testing::Test {
 protected:
  Result<UnifontGlyphs> load(const std::string& providers, bool uniform, bool jp) {
    testing::GameFolderBuilder game;
    // One archive is added as an asset and the other as a client entry, so a definition naming
    // both needs both places to be searched.
    game.asset("voxelmoor/font/include/unifont.json", providers)
        .asset("voxelmoor/font/first.zip", as_text(testing::unifont_zip({{"a.hex", line8(0x41) + line8(0x42)}})))
        .client_entry(
            "assets/voxelmoor/font/second.zip",
            testing::unifont_zip({{"b.hex", unihex_line(0x42, std::array<std::uint32_t, 16>{}, 16) + line8(0x43)}}));
    const GameResources resources = test_support::open_resources(dir_, game);
    const auto index = AssetIndex::load(GameFolder{dir_ / "game"});
    EXPECT_TRUE(index);
    return load_unifont(resources, *index, GameFolder{dir_ / "game"}, uniform, jp);
  }
  static std::string as_text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }
  testing::TempDir dir_;
};

// The bitmap provider is passed over without an error, and the filters decide among the rest.
TEST_F(LoadUnifont, EarlierProvidersWinAndFiltersSelect) {
  const std::string providers = R"({"providers":[
      {"type":"bitmap"},
      {"type":"unihex","filter":{"jp":true}},
      {"type":"voxelmoor:unihex","hex_file":"font/first.zip","filter":{"uniform":false,"jp":"yes"}},
      {"type":"unihex","hex_file":"voxelmoor:font/second.zip"}]})";
  // The jp filter drops the second provider, and "yes" is not a boolean, so it does not exclude
  // the third. Codes 0x41 and 0x42 plus 0x43 from the second archive make 3.
  const auto plain = load(providers, false, false);
  ASSERT_TRUE(plain) << plain.error().to_string();
  EXPECT_EQ(plain->size(), 3u);
  EXPECT_EQ(plain->at(0x42).width, 8u) << "the first provider's glyph stays";

  // The filter "uniform":false now drops first.zip, leaving 0x42 and 0x43 of the second archive.
  const auto uniform = load(providers, true, false);
  ASSERT_TRUE(uniform) << uniform.error().to_string();
  EXPECT_EQ(uniform->size(), 2u);
  EXPECT_EQ(uniform->at(0x42).width, 16u);

  // The missing hex_file matters only once its provider is selected, which is why the two loads
  // above succeed with the same definition.
  const auto japanese = load(providers, false, true);
  ASSERT_FALSE(japanese) << "a selected provider without a file";
  EXPECT_EQ(japanese.error().to_string(), "Missing unicode font file");
}

// An empty provider list is valid and gives an empty table, unlike a "providers" value that is not
// a list.
TEST_F(LoadUnifont, DefinitionErrors) {
  EXPECT_EQ(load("{", false, false).error().message(), "Invalid unicode font definition");
  EXPECT_EQ(load(R"({"providers":{}})", false, false).error().to_string(), "Missing unicode font providers");
  const auto empty = load(R"({"providers":[]})", false, false);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  // A path that climbs with ".." is refused.
  const auto escape =
      load(R"({"providers":[{"type":"unihex","hex_file":"voxelmoor:font/../first.zip"}]})", false, false);
  EXPECT_FALSE(escape);
  const auto absent = load(R"({"providers":[{"type":"unihex","hex_file":"voxelmoor:font/none.zip"}]})", false, false);
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error().to_string(), "Asset index does not contain voxelmoor/font/none.zip");
}

}  // namespace
}  // namespace loam
