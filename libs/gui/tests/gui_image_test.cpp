/*
 * Covers the way from files to a drawable sprite: the sidecar JSON that selects a scaling, the
 * choice of the layer a sidecar may come from, and the decoding of PNG bytes to RGBA. The scaling
 * and integer tests call the parsers directly on text. The sprite test builds a game archive and
 * two packs on disk and loads through them, so it relies on both parsers at once. The PNG tests
 * use generated pictures, including one made here with libspng because it needs 16-bit channels.
 */
#include "gui/gui_image.h"

#include <gtest/gtest.h>
#include <spng.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "gui/asset_documents.h"
#include "gui/gui_sprite.h"
#include "testing/test_resources.h"
#include "testing/png.h"

namespace loam {
namespace {

using test_support::bytes_of;

// A sidecar that breaks a rule is not repaired in part; the whole scaling falls back to stretch. A
// wrongly typed stretch_inner or one missing border side is enough. The type matches with or
// without its namespace, but in exact case.
TEST(GuiScaling, SidecarRulesDecideTheScaling) {
  struct Case {
    std::string sidecar;
    GuiScaling expected;
  };
  const GuiScaling stretch = GuiScaling::stretch();
  // Sizes must be written as positive integers that fit 32 signed bits, so 16.0 and 1.6e1 fail
  // although they equal 16. Opposite borders must leave a middle: 4 + 4 fills a width of 8 and is
  // refused, 3 + 3 leaves 2 and passes. With two borders of 2147483647 a 32-bit sum would wrap to
  // -2 and seem to fit, so the sum needs a wider type.
  const std::vector<Case> cases = {
      {R"({"gui":{"scaling":{"type":"tile","width":16,"height":16}}})", GuiScaling::tile(16, 16)},
      {R"({"gui":{"scaling":{"type":"voxelmoor:tile","width":16,"height":16}}})", GuiScaling::tile(16, 16)},
      {R"({"gui":{"scaling":{"type":"Tile","width":16,"height":16}}})", stretch},
      {R"({"gui":{"scaling":{"type":"tile","width":16.0,"height":16}}})", stretch},
      {R"({"gui":{"scaling":{"type":"tile","width":1.6e1,"height":16}}})", stretch},
      {R"({"gui":{"scaling":{"type":"tile","width":0,"height":16}}})", stretch},
      {R"({"gui":{"scaling":{"type":"tile","width":-4,"height":16}}})", stretch},
      {R"({"gui":{"scaling":{"type":"tile","width":2147483648,"height":16}}})", stretch},
      {R"({"gui":{"scaling":{"type":"tile","width":2147483647,"height":1}}})", GuiScaling::tile(2147483647, 1)},
      {R"({"gui":{"scaling":{"type":"nine_slice","width":8,"height":8,"border":4}}})", stretch},
      {R"({"gui":{"scaling":{"type":"nine_slice","width":8,"height":8,"border":3}}})",
       GuiScaling::nine_slice(8, 8, 3, 3, 3, 3, false)},
      {R"({"gui":{"scaling":{"type":"nine_slice","width":8,"height":8,"border":0}}})",
       GuiScaling::nine_slice(8, 8, 0, 0, 0, 0, false)},
      {R"({"gui":{"scaling":{"type":"nine_slice","width":8,"height":6,
           "border":{"left":1,"top":2,"right":3,"bottom":3},"stretch_inner":true}}})",
       GuiScaling::nine_slice(8, 6, 1, 2, 3, 3, true)},
      {R"({"gui":{"scaling":{"type":"nine_slice","width":8,"height":8,"border":{"left":1,"top":1,"right":1}}}})",
       stretch},
      {R"({"gui":{"scaling":{"type":"nine_slice","width":8,"height":8,"border":{"left":-1,"top":1,"right":1,
           "bottom":1}}}})",
       stretch},
      {R"({"gui":{"scaling":{"type":"nine_slice","width":2147483647,"height":8,
           "border":{"left":2147483647,"top":1,"right":2147483647,"bottom":1}}}})",
       stretch},
      {R"({"gui":{"scaling":{"type":"nine_slice","width":8,"height":8,"border":2,"stretch_inner":"true"}}})", stretch},
      {R"({"gui":{"scaling":{"type":"nine_slice","width":8,"height":8}}})", stretch},
      {R"({"gui":{"scaling":{"type":"stretch"}}})", stretch},
      {R"({"gui":{"scaling":{"type":"stretch"}}} trailing)", stretch},
      {R"({"gui":{"scaling":"tile"}})", stretch},
      {"not json at all", stretch},
  };
  // Compares only the fields that matter for the kind, so a stretch result matches whatever its
  // size fields hold, and a tile whatever its borders hold.
  auto same = [](const GuiScaling& a, const GuiScaling& b) {
    if (a.kind != b.kind) return false;
    if (a.kind == GuiScalingKind::Stretch) return true;
    if (a.width != b.width || a.height != b.height) return false;
    if (a.kind == GuiScalingKind::Tile) return true;
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom &&
           a.stretch_inner == b.stretch_inner;
  };
  for (const Case& c : cases) {
    const GuiScaling scaling = gui_scaling_from_sidecar(bytes_of(c.sidecar));
    EXPECT_TRUE(same(scaling, c.expected)) << c.sidecar << " gave kind " << static_cast<int>(scaling.kind);
  }
}

TEST(GuiScaling, JsonAsI32AcceptsOnlyIntegersInRange) {
  using nlohmann::json;
  EXPECT_EQ(json_as_i32(json::parse("-2147483648")), -2147483648);
  EXPECT_EQ(json_as_i32(json::parse("2147483647")), 2147483647);
  // One past each end of the range is refused rather than wrapped or clamped.
  EXPECT_FALSE(json_as_i32(json::parse("2147483648")));
  EXPECT_FALSE(json_as_i32(json::parse("-2147483649")));
  EXPECT_FALSE(json_as_i32(json::parse("3.0")));
  EXPECT_FALSE(json_as_i32(json::parse("\"3\"")));
}

// A sidecar counts only if it lies in the same layer as the image in use or in a higher one.
// Otherwise a pack's new picture would be cut by rules written for the picture it replaced.
TEST(GuiSprite, SidecarComesFromTheImageLayerOrAbove) {
  const std::string slider = "assets/voxelmoor/textures/gui/sprites/widget/slider.png";
  const std::string scroller = "assets/voxelmoor/textures/gui/sprites/widget/scroller.png";
  const std::string tile = R"({"gui":{"scaling":{"type":"tile","width":4,"height":4}}})";
  testing::TempDir dir;
  testing::GameFolderBuilder game;
  // The archive holds slider with a sidecar and scroller without one; the packs below then supply
  // the opposite half of each pair.
  game.client_entry(slider, testing::solid_png(2, 2, {1, 1, 1, 255}))
      .client_entry(slider + ".tdmeta", tile)
      .client_entry(scroller, testing::solid_png(2, 2, {1, 1, 1, 255}));
  const auto image_pack = testing::PackBuilder()
                              .metadata(R"({"pack":{}})")
                              .file(slider, testing::solid_png(3, 3, {2, 2, 2, 255}))
                              .write_zip(dir / "image.zip");
  const auto sidecar_pack =
      testing::PackBuilder().metadata(R"({"pack":{}})").file(scroller + ".tdmeta", tile).write_folder(dir / "sidecar");
  const GameResources resources = test_support::open_resources(dir, game, {image_pack, sidecar_pack});

  const auto replaced = load_widget_sprite(resources, "slider");
  ASSERT_TRUE(replaced) << replaced.error().to_string();
  // Width 3 shows that the pack's picture was used, as the archive's is 2 wide.
  EXPECT_EQ(replaced->image.width, 3u);
  EXPECT_EQ(replaced->scaling.kind, GuiScalingKind::Stretch) << "the archive's sidecar lies below the pack's image";

  const auto given = load_widget_sprite(resources, "scroller");
  ASSERT_TRUE(given);
  // The picture is still the archive's, and only its scaling comes from the pack above.
  EXPECT_EQ(given->image.width, 2u);
  EXPECT_EQ(given->scaling.kind, GuiScalingKind::Tile);

  const auto missing = load_hud_sprite(resources, "heart/full");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(), "Missing assets/voxelmoor/textures/gui/sprites/hud/heart/full.png");
  const auto plain = read_recipe_book_image(resources, "tab");
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error().message(), "Missing assets/voxelmoor/textures/gui/sprites/recipe_book/tab.png");
}

// A 2 by 1 PNG with 16 bits a channel.
std::vector<std::uint8_t> sixteen_bit_png() {
  // Both bytes of each sample are equal, so the samples read the same in either byte order.
  const std::uint8_t pixels[] = {0xFF, 0xFF, 0x80, 0x80, 0x00, 0x00, 0xFF, 0xFF,
                                 0x00, 0x00, 0x00, 0x00, 0x12, 0x12, 0x80, 0x80};
  // The deleter frees the encoder context on return; the encoded buffer is owned separately.
  std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), &spng_ctx_free);
  // Must be set before encoding, or there is no internal buffer to fetch afterwards.
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr header{};
  header.width = 2;
  header.height = 1;
  header.bit_depth = 16;
  header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  spng_set_ihdr(ctx.get(), &header);
  // The length is 2 pixels * 4 channels * 2 bytes = 16. This is EXPECT because ASSERT returns
  // without a value and cannot be used in a function that returns one.
  EXPECT_EQ(spng_encode_image(ctx.get(), pixels, sizeof pixels, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), 0);
  std::size_t size = 0;
  int error = 0;
  void* buffer = spng_get_png_buffer(ctx.get(), &size, &error);
  std::vector<std::uint8_t> bytes(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + size);
  // libspng hands the buffer over to the caller, who releases it with free, here after the bytes
  // have been copied.
  std::free(buffer);
  return bytes;
}

TEST(DecodePng, ConvertsToEightBitRgbaWithinItsBounds) {
  const auto image = decode_png_rgba(sixteen_bit_png());
  ASSERT_TRUE(image) << image.error().to_string();
  EXPECT_EQ(image->width, 2u);
  EXPECT_EQ(image->height, 1u);
  // rgba_at keeps red in the lowest byte and alpha in the highest, unlike the canvas's 0xAARRGGBB.
  // Samples FFFF 8080 0000 FFFF shrink to FF 80 00 FF and read as 0xFF0080FF.
  EXPECT_EQ(image->rgba_at(0, 0), 0xFF0080FFu);
  EXPECT_EQ(image->rgba_at(1, 0), 0x80000000u | 0x00120000u);

  EXPECT_TRUE(decode_png_rgba(testing::solid_png(4096, 1, {0, 0, 0, 0})));
  EXPECT_FALSE(decode_png_rgba(testing::solid_png(4097, 1, {0, 0, 0, 0})));
  EXPECT_FALSE(decode_png_rgba(testing::solid_png(1, 4097, {0, 0, 0, 0})));
  // The explicit limits are the longest side and the decoded byte count. 64 * 64 * 4 is 16384, so
  // a limit of 16383 refuses the picture by a single byte.
  EXPECT_FALSE(decode_png_rgba(testing::solid_png(64, 64, {0, 0, 0, 0}), 4096, 64 * 64 * 4 - 1));
}

}  // namespace
}  // namespace loam
