/*
 * Pins the lookup rules behind banner, block and particle textures: dye names to colours, pattern
 * lists to layers, layers to asset ids, and names to images or atlas rectangles. Tests that need
 * files write them into a DataPackFixture first and then open it to get the GameResources they
 * query. Many failures are compared by their exact text through error_of, so rewording a message
 * can break a test here.
 */
#include "gamedata/client/banners.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "gamedata/client/textures.h"
#include "models/sprites.h"
#include "testing/data_pack_fixture.h"
#include "testing/nbt_builder.h"
#include "testing/png.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using testing::Compound;
using testing::error_of;
using testing::str;

TEST(DyeColorsTest, SixteenExactNames) {
  EXPECT_EQ(dye_color_rgb("red"), 0xB02E26u);
  EXPECT_EQ(dye_color_rgb("white"), 0xF9FFFEu);
  EXPECT_EQ(dye_color_rgb("light_gray"), 0x9D9D97u);
  EXPECT_EQ(dye_color_rgb("black"), 0x1D1D21u);
  // Matching is exact: a capital letter, a namespace prefix or an unlisted colour gives nullopt,
  // not some default colour.
  for (const std::string_view other : {"Red", "voxelmoor:red", "", "silver"})
    EXPECT_EQ(dye_color_rgb(other), std::nullopt);
}

TEST(BannerPatternsTest, LayersAndRejectedLists) {
  const NbtTag named = Compound{{"pattern", str("voxelmoor:stripe")}, {"color", str("red")}};
  // An inline pattern carries its asset id in a compound. The layer's first field records that
  // form, and resolve_asset_id relies on it to skip the definition file.
  const NbtTag inline_pattern =
      Compound{{"pattern", Compound{{"asset_id", str("custom:flower")}}}, {"color", str("white")}};
  EXPECT_EQ(banner_patterns::read_layer(named), (BannerPatternLayer{false, "voxelmoor:stripe", 0xB02E26}));
  EXPECT_EQ(banner_patterns::read_layer(inline_pattern), (BannerPatternLayer{true, "custom:flower", 0xF9FFFE}));

  // 0xD800 is a high surrogate with no low surrogate after it, so this string is not valid UTF-16
  // and must not become a pattern name.
  TarnString lone = tarn::from_str("stripe");
  lone.push_back(char16_t{0xD800});
  const NbtTag broken[] = {
      Compound{{"color", str("red")}},
      Compound{{"pattern", NbtTag(std::int32_t{3})}, {"color", str("red")}},
      Compound{{"pattern", Compound{{"asset_id", NbtTag(std::int32_t{1})}}}, {"color", str("red")}},
      Compound{{"pattern", str("stripe")}, {"color", str("Red")}},
      Compound{{"pattern", str("stripe")}},
      Compound{{"pattern", NbtTag(lone)}, {"color", str("red")}},
      str("stripe"),
  };
  // Each element is tried alone and then behind a valid layer: one unreadable entry makes the
  // whole list nullopt, so a banner is not shown with a layer missing.
  for (const NbtTag& element : broken) {
    EXPECT_EQ(banner_patterns::read_layer(element), std::nullopt);
    const std::vector<NbtTag> list{named, element.clone()};
    EXPECT_EQ(banner_patterns::read_layers(list), std::nullopt);
  }
  const std::vector<NbtTag> good{named, inline_pattern};
  EXPECT_EQ(banner_patterns::read_layers(good)->size(), 2u);
}

TEST(BannerAssetsTest, ResolveAssetId) {
  testing::DataPackFixture data;
  data.file("data/voxelmoor/banner_pattern/stripe.json", R"({"asset_id":"voxelmoor:stripe_base"})");
  data.file("data/voxelmoor/banner_pattern/numbered.json", R"({"asset_id":5})");
  const GameResources resources = data.open();
  const auto named = [](std::string text) { return BannerPatternLayer{false, std::move(text), 0}; };
  // A name without a namespace is looked up under voxelmoor, and the result is the asset_id inside
  // the definition, not the name asked for.
  EXPECT_EQ(banner_assets::resolve_asset_id(resources, named("stripe"))->to_string(), "voxelmoor:stripe_base");
  EXPECT_EQ(error_of(banner_assets::resolve_asset_id(resources, named("gone"))),
            "missing banner pattern data/voxelmoor/banner_pattern/gone.json");
  // The namespace picks the folder, so other:stripe does not fall back to the voxelmoor definition
  // with the same path.
  EXPECT_EQ(error_of(banner_assets::resolve_asset_id(resources, named("other:stripe"))),
            "missing banner pattern data/other/banner_pattern/stripe.json");
  EXPECT_EQ(error_of(banner_assets::resolve_asset_id(resources, named("numbered"))), "missing banner asset_id");
  // An inline pattern names its asset directly; no definition is looked for.
  EXPECT_EQ(banner_assets::resolve_asset_id(resources, {true, "gone", 0})->to_string(), "voxelmoor:gone");
  // Comparing with the parser's own error shows that the inline id goes through ResourceId::parse,
  // without repeating its wording here.
  EXPECT_EQ(error_of(banner_assets::resolve_asset_id(resources, {true, "Gone", 0})),
            error_of(ResourceId::parse("Gone")));
}

std::string as_text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// A valid one-pixel PNG whose header claims another size, its checksum mended.
std::vector<std::uint8_t> claiming_png(std::uint32_t side) {
  std::vector<std::uint8_t> png = testing::solid_png(1, 1, {1, 2, 3, 255});
  // In a PNG, the 8-byte signature and the first chunk's 4-byte length and 4-byte type put the
  // width at offset 16 and the height at 20, both big-endian: 16384 is written as the bytes 00 00
  // 40 00.
  for (std::size_t at : {16u, 20u}) {
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<std::uint8_t>(side >> (24 - 8 * i));
  }
  // The chunk checksum covers the type and the data but not the length: 4 + 13 = 17 bytes from
  // offset 12, so the stored value starts at 29. With a stale checksum the decoder could reject
  // the file for that reason and the size limit would go untested.
  const uLong crc = crc32(0, png.data() + 12, 17);
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  return png;
}

TEST(TexturesTest, LoadPngAndBlockTextures) {
  testing::DataPackFixture data;
  for (const std::string& file : block_textures::log_files("oak_log")) {
    // The third of the four names is left out, so the walk further down has to load two files and
    // then fail on this one.
    if (file != "stripped_oak_log.png")
      data.client_file("assets/voxelmoor/textures/block/" + file, as_text(testing::solid_png(2, 2, {9, 9, 9, 255})));
  }
  data.client_file("assets/voxelmoor/textures/block/huge.png", as_text(claiming_png(16384)));
  data.client_file("assets/voxelmoor/textures/block/junk.png", "not a png");
  const GameResources resources = data.open();
  EXPECT_EQ(block_textures::log_files("crimson_stem"),
            (std::array<std::string, 4>{"crimson_stem.png", "crimson_stem_top.png", "stripped_crimson_stem.png",
                                        "stripped_crimson_stem_top.png"}));
  const auto bark = block_textures::load(resources, "oak_log.png");
  ASSERT_TRUE(bark) << error_of(bark);
  EXPECT_EQ(bark->width, 2u);
  // 2 x 2 pixels at 4 bytes each.
  EXPECT_EQ(bark->pixels.size(), 16u);
  // The list stops at its first missing file.
  std::string first_error;
  for (const std::string& file : block_textures::log_files("oak_log")) {
    if (auto image = block_textures::load(resources, file); !image) {
      first_error = image.error().to_string();
      break;
    }
  }
  EXPECT_EQ(first_error, "Missing assets/voxelmoor/textures/block/stripped_oak_log.png");
  const std::string huge = error_of(block_textures::load(resources, "huge.png"));
  EXPECT_EQ(huge, "image of 16384x16384 pixels is larger than 4096 pixels a side");
  // The decoder's wording is left open; "<success>" is the text error_of gives for a result that
  // holds a value.
  EXPECT_NE(error_of(block_textures::load(resources, "junk.png")), "<success>");
}

TEST(TexturesTest, ParticleSpritesAndMessages) {
  const nlohmann::json flame = "voxelmoor:flame";
  EXPECT_EQ(particle_textures::sprite_id(flame)->to_string(), "voxelmoor:particle/flame");
  EXPECT_EQ(particle_textures::sprite_id(nlohmann::json("smoke"))->to_string(), "voxelmoor:particle/smoke");
  EXPECT_EQ(error_of(particle_textures::sprite_id(nlohmann::json(3))), "invalid particle texture ID");

  std::map<ResourceId, AtlasSprite> sprites;
  AtlasSprite sprite;
  sprite.x = 16, sprite.y = 0, sprite.width = 8, sprite.height = 8;
  sprites.emplace(*ResourceId::parse("particle/flame"), sprite);
  const Atlas atlas(std::vector<std::uint8_t>(64 * 32 * 4), 64, 32, std::move(sprites));
  // Left, top, right and bottom as fractions of the 64 x 32 atlas: 16/64 = 0.25, 0/32 = 0, (16 +
  // 8)/64 = 0.375 and 8/32 = 0.25.
  EXPECT_EQ(particle_textures::uv_rect(atlas, *ResourceId::parse("particle/flame")),
            (std::array<float, 4>{0.25f, 0, 0.375f, 0.25f}));
  EXPECT_EQ(error_of(particle_textures::uv_rect(atlas, *ResourceId::parse("particle/gone"))),
            "particle atlas sprite is unavailable");
  EXPECT_EQ(block_models::missing_texture_message("#side"), "missing texture: #side");
}

}  // namespace
}  // namespace loam
