/*
 * Builds small client archives and resource packs in a temporary folder and checks how their atlas
 * definitions turn into sprite positions or error texts. Layers gathers the files of both levels;
 * its load writes them out, opens them as GameResources and hands them to a loader, and its layout
 * renders the answer as one string. The layout tests compare that string, so a success and a
 * failure go through the same assertion. The checks of filter patterns and PNG sizes call the
 * atlases functions directly. Expected positions are exact, so a change in packing, padding or
 * print order shows up here.
 */
#include "models/atlases.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <re2/re2.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "testing/test_resources.h"
#include "testing/game_folder.h"
#include "testing/png.h"
#include "testing/result_text.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

using testing::error_of;

// Both prefixes end in a slash, so a file name is appended directly.
const std::string kTextures = "assets/voxelmoor/textures/";
const std::string kAtlases = "assets/voxelmoor/atlases/";

// Only the size matters to the layouts; the pixels are one arbitrary colour.
Bytes png(std::uint32_t width, std::uint32_t height) { return testing::solid_png(width, height, {1, 2, 3, 255}); }
Bytes text(std::string_view contents) { return Bytes(contents.begin(), contents.end()); }

// The client archive's files and those of at most one resource pack above it.
struct Layers {
  // Keyed by path, so adding a path again replaces its bytes. The case of a palette that is not a
  // PNG relies on this when it overwrites gold.png with empty bytes.
  std::map<std::string, Bytes> archive;
  std::map<std::string, Bytes> pack;

  // Returns the object itself, so calls chain on a named Layers as well as on a temporary one.
  Layers& client(std::string path, Bytes bytes) {
    archive[std::move(path)] = std::move(bytes);
    return *this;
  }
  Layers& in_pack(std::string path, Bytes bytes) {
    pack[std::move(path)] = std::move(bytes);
    return *this;
  }

  // What `use` answers over resources of these layers.
  Result<AtlasLayout> load(const std::function<Result<AtlasLayout>(const GameResources&)>& use) const {
    // The folder lives only for this call, so use has to finish its reading before it returns, and
    // its answer must not refer back to the resources.
    testing::TempDir dir;
    testing::GameFolderBuilder game;
    for (const auto& [path, bytes] : archive) game.client_entry(path, bytes);
    std::vector<std::filesystem::path> packs;
    // A pack is written and passed on only when it has files; tests that never call in_pack run on
    // the client archive alone.
    if (!pack.empty()) {
      testing::PackBuilder builder;
      builder.metadata(R"({"pack":{}})");
      for (const auto& [path, bytes] : pack) builder.file(path, bytes);
      packs.push_back(builder.write_folder(dir / "pack"));
    }
    const GameResources resources = LOAM_TRY(test_support::try_open_resources(dir, game, packs));
    return use(resources);
  }

  // "WxH" and then "id WxH@x,y" per sprite in id order, or the error.
  std::string layout(std::string_view name = "blocks", std::uint32_t mip = 0) const {
    // Capturing by reference is enough because load runs the callback before it returns.
    auto layout =
        load([&](const GameResources& resources) { return atlases::load_atlas_layout(resources, name, mip); });
    if (!layout) return layout.error().to_string();
    std::string result = fmt::format("{}x{}", layout->width, layout->height);
    for (const auto& [id, cell] : layout->sprites) {
      result += fmt::format(" {} {}x{}@{},{}", id.to_string(), cell.width, cell.height, cell.x, cell.y);
    }
    return result;
  }
};

// Takes the source objects separated by commas, without the enclosing brackets. The doubled braces
// are fmt's escape for single ones; braces within sources need no escape, since fmt does not parse
// its arguments.
Bytes definition(std::string_view sources) { return text(fmt::format(R"({{"sources":[{}]}})", sources)); }

TEST(AtlasLayout, ItemsAtMipZero) {
  Layers layers;
  layers.client(kAtlases + "items.json", definition(R"({"type":"directory","source":"item","prefix":"item/"})"))
      .client(kTextures + "item/a.png", png(16, 16))
      .client(kTextures + "item/b.png", png(8, 8));
  // Item b starts at y 18: the 16 rows of a plus a border of 1 above and below. Its own 8 + 2 rows
  // end at 28, within the height of 32, and missingno begins the next column at x 32. No source
  // names missingno; the layout holds it all the same.
  EXPECT_EQ(layers.layout("items"),
            "64x32 voxelmoor:item/a 16x16@0,0 voxelmoor:item/b 8x8@0,18 voxelmoor:missingno 16x16@32,0");
  const auto items = layers.load(atlases::load_item_atlas);
  ASSERT_TRUE(items) << items.error().to_string();
  for (const auto& [id, cell] : items->sprites) EXPECT_EQ(cell.border, 1u) << id.to_string();
  // These layers hold items.json only, so the block loader fails, and its message names the atlas
  // it looked for.
  EXPECT_EQ(error_of(layers.load([](const GameResources& r) { return atlases::load_block_atlas(r, 4); })),
            "missing blocks atlas definition");
}

TEST(AtlasLayout, BlocksAtTheCallersMipLevel) {
  Layers layers;
  layers
      .client(kAtlases + "blocks.json",
              definition(R"({"type":"single","resource":"block/stone"},{"type":"single","resource":"block/lava"})"))
      .client(kTextures + "block/stone.png", png(16, 16))
      .client(kTextures + "block/lava.png", png(16, 64))
      .client(kTextures + "block/lava.png.tdmeta", text(R"({"animation":{"frametime":2}})"));
  // The 16x64 lava strip counts as one 16x16 frame because its animation gives no frame size. At
  // mip level 4 the border is 16, so each sprite takes 16 + 2 * 16 = 48 pixels a side. The
  // expected corners lie 64 apart, and the three sprites therefore need 128x128.
  EXPECT_EQ(layers.layout("blocks", 4),
            "128x128 voxelmoor:block/lava 16x16@0,0 voxelmoor:block/stone 16x16@64,0 "
            "voxelmoor:missingno 16x16@0,64");
  const auto blocks = layers.load([](const GameResources& r) { return atlases::load_block_atlas(r, 4); });
  ASSERT_TRUE(blocks) << blocks.error().to_string();
  // The border is two to the power of the mip level: 1 at level 0 in the test above, 16 at level 4
  // here.
  EXPECT_EQ(blocks->sprites.at(*ResourceId::parse("block/stone")).border, 16u);
}

// Runs each kind of source, and each way it can be malformed, through the blocks atlas at mip
// level 0.
TEST(AtlasLayout, SourceKinds) {
  const std::string stone = kTextures + "block/stone.png";
  struct Case {
    std::string name;
    Layers layers;
    std::string expected;
  };
  // The deduced return type is Layers and not a reference, so the temporary is copied before it
  // goes away.
  const auto blocks = [](std::string_view sources) {
    return Layers().client(kAtlases + "blocks.json", definition(sources));
  };
  // With its border the 32x32 stone takes 34x34, too much for a 32x32 atlas, so cases that keep it
  // alone expect 64x64 with missingno at y 34. Where stone is gone, the 18x18 missingno fits into
  // 32x32.
  const auto with_stone = [&](std::string_view sources) {
    return blocks(sources).client(kTextures + "block/stone.png", png(32, 32));
  };
  // Stops at the @ so that each case adds only the position it expects.
  const std::string missing = "voxelmoor:missingno 16x16@";
  // One texture with two permutations yields two sprites, named after the texture with _gold and
  // _iron appended. The text lists iron first, yet the case in which both palettes are absent
  // expects the error to name gold.
  const std::string trims =
      R"({"type":"paletted_permutations","textures":["trims/items/helmet_trim"],)"
      R"("palette_key":"trims/color_palettes/trim_palette",)"
      R"("permutations":{"iron":"trims/color_palettes/iron","gold":"trims/color_palettes/gold"}})";
  // Palettes are compared by their number of pixels, not by their shape: a 4x2 key has 8 pixels
  // and goes with the 8x1 palettes, while a 4x1 key has 4 and is refused. The palette files lie
  // under palettes/ in the textures folder, which the ids leave out.
  const auto palettes = [&](std::uint32_t key_width, std::uint32_t key_height) {
    return blocks(trims)
        .client(kTextures + "trims/items/helmet_trim.png", png(16, 32))
        .client(kTextures + "trims/items/helmet_trim.png.tdmeta", text(R"({"animation":{}})"))
        .client(kTextures + "palettes/trims/color_palettes/trim_palette.png", png(key_width, key_height))
        .client(kTextures + "palettes/trims/color_palettes/gold.png", png(8, 1))
        .client(kTextures + "palettes/trims/color_palettes/iron.png", png(8, 1));
  };
  // Later sources act on what earlier ones gathered, across layers too: a pack's single replaces
  // the archive's sprite of the same id, and a pack's filter removes archive sprites. A pattern
  // must cover the whole path, so block/.* drops block/stone but leaves item/x and the sprite
  // named block. An absent texture of a single is skipped, while an absent palette is an error.
  // The broken texture does no harm once a filter has dropped its sprite, so a bad image must not
  // be reported while its source is being handled.
  const std::vector<Case> cases = {
      {"renamed single", with_stone(R"({"type":"single","resource":"block/stone","sprite":"custom:stone_copy"})"),
       "64x64 custom:stone_copy 32x32@0,0 " + missing + "0,34"},
      {"prefixed type", with_stone(R"({"type":"voxelmoor:single","resource":"block/stone"})"),
       "64x64 voxelmoor:block/stone 32x32@0,0 " + missing + "0,34"},
      {"type in capitals", with_stone(R"({"type":"Single","resource":"block/stone"})"),
       "unsupported item atlas source Single"},
      {"unknown type", with_stone(R"({"type":"voxelmoor:bogus"})"), "unsupported item atlas source bogus"},
      {"absent texture", blocks(R"({"type":"single","resource":"block/absent"})"), "32x32 " + missing + "0,0"},
      {"null sprite", with_stone(R"({"type":"single","resource":"block/stone","sprite":null})"), "invalid sprite id"},
      {"no type", with_stone(R"({"resource":"block/stone"})"), "missing atlas source type"},
      {"no resource", with_stone(R"({"type":"single","resource":5})"), "missing atlas source resource"},
      {"bad resource", with_stone(R"({"type":"single","resource":"Block/Stone"})"),
       error_of(ResourceId::parse("Block/Stone"))},
      {"directory without prefix", with_stone(R"({"type":"directory","source":"block"})"),
       "missing atlas source prefix"},
      {"empty prefix", with_stone(R"({"type":"directory","source":"block","prefix":""})"),
       "64x64 " + missing + "0,34 voxelmoor:stone 32x32@0,0"},
      {"directory outside the packs", with_stone(R"({"type":"directory","source":"../..","prefix":""})"),
       "invalid resource path"},
      {"pack copy replaces the archive's sprite",
       with_stone(R"({"type":"single","resource":"block/stone"})")
           .in_pack(kAtlases + "blocks.json",
                    definition(R"({"type":"single","resource":"block/small","sprite":"block/stone"})"))
           .in_pack(kTextures + "block/small.png", png(8, 8)),
       "32x32 voxelmoor:block/stone 8x8@0,18 " + missing + "0,0"},
      {"path filter",
       with_stone(
           R"({"type":"single","resource":"block/stone"},{"type":"single","resource":"block/stone","sprite":"item/x"},)"
           R"({"type":"single","resource":"block/stone","sprite":"block"})")
           .in_pack(kAtlases + "blocks.json", definition(R"({"type":"filter","pattern":{"path":"block/.*"}})")),
       "128x64 voxelmoor:block 32x32@0,0 voxelmoor:item/x 32x32@64,0 " + missing + "0,34"},
      {"whole path only",
       with_stone(
           R"({"type":"single","resource":"block/stone"},{"type":"single","resource":"block/stone","sprite":"block"},)"
           R"({"type":"filter","pattern":{"path":"block"}})"),
       "64x64 voxelmoor:block/stone 32x32@0,0 " + missing + "0,34"},
      {"namespace filter",
       with_stone(
           R"({"type":"single","resource":"block/stone","sprite":"a:x"},{"type":"single","resource":"block/stone","sprite":"b:x"},)"
           R"({"type":"filter","pattern":{"namespace":"a|c"}})"),
       "64x64 b:x 32x32@0,0 " + missing + "0,34"},
      {"empty pattern", with_stone(R"({"type":"single","resource":"block/stone"},{"type":"filter","pattern":{}})"),
       "32x32 " + missing + "0,0"},
      {"filter drops a broken texture",
       blocks(R"({"type":"single","resource":"block/broken"},{"type":"filter","pattern":{"path":"block/broken"}})")
           .client(kTextures + "block/broken.png", text("not a png")),
       "32x32 " + missing + "0,0"},
      {"filter without pattern", with_stone(R"({"type":"filter","pattern":"x"})"), "missing atlas filter pattern"},
      {"pattern not a string", with_stone(R"({"type":"filter","pattern":{"namespace":5,"path":"("}})"),
       "atlas filter pattern must be a string"},
      {"paletted permutations", palettes(4, 2),
       "64x64 " + missing +
           "0,0 voxelmoor:trims/items/helmet_trim_gold 16x16@32,0 voxelmoor:trims/items/helmet_trim_iron 16x16@0,32"},
      {"palette sizes differ", palettes(4, 1), "atlas palettes have different sizes"},
      {"palette not a PNG", palettes(4, 2).client(kTextures + "palettes/trims/color_palettes/gold.png", {}),
       "invalid atlas palette assets/voxelmoor/textures/palettes/trims/color_palettes/gold.png: "},
      {"palette absent",
       blocks(trims)
           .client(kTextures + "trims/items/helmet_trim.png", png(16, 16))
           .client(kTextures + "palettes/trims/color_palettes/trim_palette.png", png(8, 1)),
       "missing atlas palette assets/voxelmoor/textures/palettes/trims/color_palettes/gold.png"},
      {"no permutations", blocks(R"({"type":"paletted_permutations","palette_key":"k","textures":[]})"),
       "missing palette permutations"},
      {"no palette textures", blocks(R"({"type":"paletted_permutations","palette_key":"k","permutations":{}})"),
       "missing palette textures"},
      {"palette texture not a string",
       blocks(R"({"type":"paletted_permutations","palette_key":"k","textures":[1],"permutations":{}})"),
       "invalid palette texture"},
      {"palette id not a string",
       with_stone(
           R"({"type":"paletted_permutations","palette_key":"k","textures":["block/stone"],"permutations":{"a":1}})"),
       "invalid palette id"},
      {"a missingno sprite is measured and dropped",
       with_stone(R"({"type":"single","resource":"block/stone","sprite":"missingno"})"), "32x32 " + missing + "0,0"},
      {"too wide",
       blocks(R"({"type":"single","resource":"block/wide"})").client(kTextures + "block/wide.png", png(4097, 1)),
       "invalid atlas texture assets/voxelmoor/textures/block/wide.png: image of 4097x1 pixels is larger than 4096 "
       "pixels a side"},
      {"bad animation",
       with_stone(R"({"type":"single","resource":"block/stone"})")
           .client(stone + ".tdmeta", text(R"({"animation":{"width":5}})")),
       "invalid atlas animation " + stone + ": animation frame dimensions do not divide the image"},
      {"no sources", Layers().client(kAtlases + "blocks.json", text(R"({"source":[]})")), "missing atlas sources"},
      {"no definition", Layers(), "missing blocks atlas definition"},
  };
  for (const Case& c : cases) {
    const std::string result = c.layers.layout();
    // Only as many characters as expected holds are compared, so a case may stop before the part
    // of a message that a library words. Anything after that point goes unchecked.
    EXPECT_EQ(result.substr(0, c.expected.size()), c.expected) << c.name;
  }
}

// The tail of these messages comes from the JSON and regex libraries, so only the fixed start is
// compared. The size check then makes sure that some cause follows it.
TEST(AtlasLayout, ParserAndEngineFailuresKeepTheirCause) {
  const std::string json_error = Layers().client(kAtlases + "blocks.json", text("{")).layout();
  EXPECT_TRUE(json_error.starts_with("invalid item atlas JSON: ")) << json_error;
  const std::string regex_error =
      Layers().client(kAtlases + "blocks.json", definition(R"({"type":"filter","pattern":{"path":"("}})")).layout();
  EXPECT_TRUE(regex_error.starts_with("unsupported atlas filter pattern: ")) << regex_error;
  EXPECT_GT(regex_error.size(), std::string_view("unsupported atlas filter pattern: ").size());

  // The pattern must match the whole text; an alternation cannot escape the anchors.
  const nlohmann::json pattern = "a|b";
  const auto expression = atlases::compile_filter_pattern(&pattern);
  // The outer value tells whether compiling succeeded, the inner pointer whether there is a
  // pattern at all. An absent pattern succeeds with a null pointer, as the last check shows.
  ASSERT_TRUE(expression && *expression);
  EXPECT_TRUE(re2::RE2::FullMatch("b", **expression));
  // If the anchors bound only to the ends of the text, as in ^a|b$, the leading a of "ab" would be
  // enough for a match.
  EXPECT_FALSE(re2::RE2::PartialMatch("ab", **expression));
  EXPECT_EQ(*atlases::compile_filter_pattern(nullptr), nullptr);
}

// The trailing filter has an empty pattern and would remove all the sprites again, so a count
// taken only at the end would pass. No palette files are supplied either: the limit has to be
// reported before a palette is looked up.
TEST(AtlasLayout, SpriteLimitHoldsAfterEverySource) {
  std::string permutations;
  // Counts from 0 to 100000 inclusive, which makes 100001 permutations and, with the single
  // texture, as many sprites.
  for (int i = 0; i <= 100000; ++i) permutations += fmt::format("{}\"p{}\":\"x\"", i == 0 ? "" : ",", i);
  Layers layers;
  layers
      .client(kAtlases + "blocks.json",
              definition(R"({"type":"paletted_permutations","palette_key":"k","textures":["block/stone"],)"
                         R"("permutations":{)" +
                         permutations + R"(}},{"type":"filter","pattern":{}})"))
      .client(kTextures + "block/stone.png", png(16, 16));
  EXPECT_EQ(layers.layout(), "too many item atlas sprites");
}

TEST(PngSize, HeaderOnly) {
  EXPECT_EQ(*atlases::png_size(png(4096, 3)), (ImageSize{4096, 3}));
  // A file cut after its header still answers: no pixel is decoded.
  Bytes header = png(7, 5);
  // 33 bytes are the 8-byte PNG signature and the whole IHDR chunk: 4 of length, 4 of type, 13 of
  // data and 4 of checksum.
  header.resize(33);
  EXPECT_EQ(*atlases::png_size(header), (ImageSize{7, 5}));
  EXPECT_FALSE(atlases::png_size(text("GIF89a")));
}

}  // namespace
}  // namespace loam
