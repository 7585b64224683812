/*
 * Tests banner items from component data through to pixels and faces: reading pattern layers,
 * blending one tinted mask into a texture, composing a whole texture, and building the geometry of
 * bar, pole and flag. Blending is worked out first on tiny images with exact byte values, then
 * checked again through a resource pack. The geometry tests cover the item form, with its optional
 * transformation, and the block form, which adds a turn from the block state and a swing phase for
 * the flag. Refused input shows up as nullopt or as an error text, depending on the function.
 */
#include "render/items/banner_item.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/sine_table.h"
#include "testing/data_pack_fixture.h"
#include "testing/nbt_builder.h"
#include "testing/png.h"
#include "testing/result_text.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using testing::Compound;
using testing::error_of;
using testing::str;

RgbaImage solid(std::uint32_t side, std::array<std::uint8_t, 4> rgba) {
  RgbaImage image = RgbaImage::blank(side, side);
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) std::copy(rgba.begin(), rgba.end(), &image.pixels[i]);
  return image;
}

// Pixels are stored row by row, four bytes each: in an image 2 wide, pixel (1, 1) starts at byte
// (1 * 2 + 1) * 4 = 12. Widening y first keeps the product out of 32-bit arithmetic.
std::array<std::uint8_t, 4> pixel(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = &image.pixels[(std::size_t{y} * image.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

std::string banner_item_png_text(std::uint32_t side, std::array<std::uint8_t, 4> rgba) {
  const auto bytes = testing::solid_png(side, side, rgba);
  return std::string(bytes.begin(), bytes.end());
}

NbtTag banner_item_layer(std::string_view pattern, std::string_view color) {
  return Compound{{"pattern", str(pattern)}, {"color", str(color)}};
}

// An empty vector means a banner without patterns, while nullopt means the component could not be
// read. Callers have to keep the two apart.
TEST(BannerPatternsOfComponents, RemovalMarkerListsAndBadEntries) {
  const NbtTag good = testing::list(TagId::Compound, {banner_item_layer("voxelmoor:stripe", "red")});
  // The key with the leading "!" removes the component, and it wins even when a valid pattern list
  // sits beside it.
  const NbtTag both =
      Compound{{"!voxelmoor:banner_patterns", NbtTag(std::int8_t{0})}, {"voxelmoor:banner_patterns", good}};
  EXPECT_EQ(banner_item::banner_patterns_of_components(both), std::vector<BannerPatternLayer>{});
  EXPECT_EQ(banner_item::banner_patterns_of_components(Compound{}), std::vector<BannerPatternLayer>{});
  EXPECT_EQ(banner_item::banner_patterns_of_components(Compound{{"voxelmoor:banner_patterns", Compound{}}}),
            std::nullopt);
  // An empty list of type End counts as no patterns, unlike the block entity list, where the same
  // tag is an error.
  EXPECT_EQ(banner_item::banner_patterns_of_components(
                Compound{{"voxelmoor:banner_patterns", testing::list(TagId::End, {})}}),
            std::vector<BannerPatternLayer>{});
  // One unreadable entry rejects the whole list; the good layer before it is not kept.
  const NbtTag second_bad = testing::list(TagId::Compound, {banner_item_layer("voxelmoor:stripe", "red"), banner_item_layer("x", "silver")});
  EXPECT_EQ(banner_item::banner_patterns_of_components(Compound{{"voxelmoor:banner_patterns", second_bad}}),
            std::nullopt);
  EXPECT_EQ(banner_item::banner_patterns_of_components(Compound{{"voxelmoor:banner_patterns", good}}),
            (std::vector<BannerPatternLayer>{{false, "voxelmoor:stripe", 0xB02E26}}));
}

// Each pixel exercises one case of the blend: full cover, no cover, partial cover over a
// transparent pixel, and a coloured mask whose channels are multiplied by the tint.
TEST(BlendPatternLayer, TintedSourceOver) {
  RgbaImage texture = solid(2, {10, 20, 30, 255});
  RgbaImage mask = RgbaImage::blank(2, 2);
  // The masks go in row order, so they land on (0, 0), (1, 0), (0, 1) and (1, 1). The third meets
  // the texture pixel whose alpha is cleared below, where the colour must come out as the undimmed
  // tint and only the alpha as 128.
  const std::array<std::array<std::uint8_t, 4>, 4> masks{
      {{255, 255, 255, 255}, {9, 9, 9, 0}, {255, 255, 255, 128}, {128, 64, 0, 255}}};
  for (std::size_t i = 0; i < 4; ++i) std::copy(masks[i].begin(), masks[i].end(), &mask.pixels[i * 4]);
  texture.pixels[8 + 3] = 0;  // pixel (0, 1) fully transparent
  ASSERT_TRUE(banner_item::blend_pattern_layer(texture, mask, 0xB02E26));
  EXPECT_EQ(pixel(texture, 0, 0), (std::array<std::uint8_t, 4>{176, 46, 38, 255}));
  EXPECT_EQ(pixel(texture, 1, 0), (std::array<std::uint8_t, 4>{10, 20, 30, 255}));   // mask alpha 0
  EXPECT_EQ(pixel(texture, 0, 1), (std::array<std::uint8_t, 4>{176, 46, 38, 128}));  // over transparent
  // (128 * 176 + 127) / 255 = 88, (64 * 46 + 127) / 255 = 12, 0.
  EXPECT_EQ(pixel(texture, 1, 1), (std::array<std::uint8_t, 4>{88, 12, 0, 255}));

  // Half-covering mask over an opaque pixel: E = 128 * 255 + 127 * 255, alpha (E + 127) / 255 = 255.
  RgbaImage half = solid(1, {0, 0, 0, 255});
  // White adds 255 * 128 * 255 to each channel and the black pixel below adds nothing. Divided by
  // E = 65025, that gives 128.
  ASSERT_TRUE(banner_item::blend_pattern_layer(half, solid(1, {255, 255, 255, 128}), 0xFFFFFF));
  EXPECT_EQ(pixel(half, 0, 0), (std::array<std::uint8_t, 4>{128, 128, 128, 255}));
}

// Mask and texture may differ in size. A smaller mask is stretched over the texture, while a
// larger one makes the texture grow to the mask's size.
TEST(BlendPatternLayer, SamplingAndGrowth) {
  // A 16 x 16 mask over 64 x 64: mask pixel (1, 0) covers texture pixels x 4..7, y 0..3.
  RgbaImage texture = solid(64, {0, 0, 0, 255});
  RgbaImage mask = RgbaImage::blank(16, 16);
  // Byte 4 is where pixel (1, 0) begins. The rest of the mask stays transparent.
  mask.pixels[4 + 0] = 255, mask.pixels[4 + 1] = 255, mask.pixels[4 + 2] = 255, mask.pixels[4 + 3] = 255;
  ASSERT_TRUE(banner_item::blend_pattern_layer(texture, mask, 0xFFFFFF));
  EXPECT_EQ(texture.width, 64u);
  // The scan runs past the covered square on the right and below, so a mask pixel that spread too
  // far would be caught.
  for (std::uint32_t y = 0; y < 6; ++y)
    for (std::uint32_t x = 0; x < 10; ++x)
      EXPECT_EQ(pixel(texture, x, y)[0], (x >= 4 && x < 8 && y < 4) ? 255 : 0) << x << "," << y;

  // A 64 x 64 mask over 16 x 16 grows the texture first, nearest-neighbour.
  RgbaImage small = RgbaImage::blank(16, 16);
  small.pixels[0] = 200, small.pixels[3] = 255;  // pixel (0, 0) red
  // The mask is fully transparent, so the growth is the only change. At a factor of 4, pixel (0,
  // 0) becomes the square 0..3 by 0..3, which makes (3, 3) red and leaves (4, 0) clear.
  ASSERT_TRUE(banner_item::blend_pattern_layer(small, RgbaImage::blank(64, 64), 0));
  EXPECT_EQ(small.width, 64u);
  EXPECT_EQ(small.height, 64u);
  EXPECT_EQ(pixel(small, 3, 3), (std::array<std::uint8_t, 4>{200, 0, 0, 255}));
  EXPECT_EQ(pixel(small, 4, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));

  const struct {
    RgbaImage texture, mask;
  } bad[] = {
      {RgbaImage::blank(64, 32), solid(16, {1, 1, 1, 1})},
      {solid(16, {1, 1, 1, 1}), RgbaImage::blank(16, 8)},
      {solid(16, {1, 1, 1, 1}), RgbaImage{}},
      {RgbaImage{}, solid(16, {1, 1, 1, 1})},  // nothing to grow from
  };
  for (const auto& c : bad) {
    // Blending works in place, so a refused call must leave the texture exactly as it was,
    // including its size.
    RgbaImage copy = c.texture;
    EXPECT_EQ(error_of(banner_item::blend_pattern_layer(copy, c.mask, 0)), "invalid banner texture dimensions");
    EXPECT_EQ(copy, c.texture);
  }
}

// Only stripe has a pattern file. The half texture can therefore be reached only by a layer whose
// flag is true, which names its asset directly.
testing::DataPackFixture banner_textures() {
  testing::DataPackFixture data;
  data.client_file("assets/voxelmoor/textures/entity/banner/banner_base.png", banner_item_png_text(4, {0, 0, 0, 0}))
      .client_file("assets/voxelmoor/textures/entity/banner/base.png", banner_item_png_text(4, {255, 255, 255, 255}))
      .client_file("assets/voxelmoor/textures/entity/banner/stripe.png", banner_item_png_text(4, {255, 255, 255, 255}))
      .client_file("assets/voxelmoor/textures/entity/banner/half.png", banner_item_png_text(4, {255, 255, 255, 128}))
      .file("data/voxelmoor/banner_pattern/stripe.json", R"({"asset_id":"voxelmoor:stripe"})");
  return data;
}

// The result is a pair: the banner_base sprite and the composed image. Composing must work on a
// copy, because the sprite is held apart from the result and has to stay transparent.
TEST(ComposeTexture, BaseLayerThenPatternsInOrder) {
  auto data = banner_textures();
  const GameResources resources = data.open();
  ItemSpriteCache cache;
  const auto plain = banner_item::compose_texture(resources, cache, 0xB02E26, {});
  ASSERT_TRUE(plain) << plain.error().to_string();
  EXPECT_EQ(pixel(*plain->second, 0, 0), (std::array<std::uint8_t, 4>{176, 46, 38, 255}));
  EXPECT_EQ(plain->first->image->width, 4u);
  EXPECT_EQ(pixel(*plain->first->image, 0, 0)[3], 0);  // the base sprite itself is untouched

  const BannerPatternLayer white{false, "voxelmoor:stripe", 0xFFFFFF};
  const BannerPatternLayer black_half{true, "voxelmoor:half", 0x000000};
  const std::vector<BannerPatternLayer> one_way{white, black_half}, other_way{black_half, white};
  // Order matters because each layer is drawn over the ones before it. Half-transparent black over
  // white leaves 255 * 127 / 255 = 127, while opaque white drawn last hides everything below it.
  const auto a = banner_item::compose_texture(resources, cache, 0xB02E26, one_way);
  const auto b = banner_item::compose_texture(resources, cache, 0xB02E26, other_way);
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_EQ(pixel(*a->second, 0, 0), (std::array<std::uint8_t, 4>{127, 127, 127, 255}));
  EXPECT_EQ(pixel(*b->second, 0, 0), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));

  // A name without a pattern file fails while the asset id is resolved, and that error is passed
  // on as it is. The next case skips this lookup and fails at the texture instead.
  const std::vector<BannerPatternLayer> unknown{{false, "voxelmoor:gone", 0}};
  EXPECT_EQ(error_of(banner_item::compose_texture(resources, cache, 0, unknown)),
            error_of(banner_assets::resolve_asset_id(resources, unknown[0])));
  const std::vector<BannerPatternLayer> no_texture{{true, "voxelmoor:absent", 0}};
  EXPECT_EQ(error_of(banner_item::compose_texture(resources, cache, 0, no_texture)),
            "missing assets/voxelmoor/textures/entity/banner/absent.png");

  testing::DataPackFixture bare;
  bare.client_file("assets/voxelmoor/textures/entity/banner/banner_base.png", banner_item_png_text(4, {0, 0, 0, 0}));
  const GameResources missing_base = bare.open();
  // The cache was already used with a pack that has base.png, yet the layer is still reported
  // missing from this one.
  EXPECT_EQ(error_of(banner_item::compose_texture(missing_base, cache, 0, {})),
            "missing assets/voxelmoor/textures/entity/banner/base.png");
}

void expect_near(Vec3 actual, Vec3 expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The twelve fixed faces are six for the bar followed by six for the pole, and the flag is kept
// apart because it swings. Code that indexes the faces relies on this order.
TEST(BannerGeometry, ItemPartsAndTransformation) {
  const auto item = banner_item::banner_item_geometry(nullptr);
  ASSERT_TRUE(item);
  ASSERT_EQ(item->fixed.size(), 12u);
  ASSERT_EQ(item->flag.size(), 6u);
  float min_x = 1e9f, max_x = -1e9f, min_y = 1e9f, max_y = -1e9f;
  // Only the first six faces are measured, so the bounds are those of the bar: 20 wide and 2 high
  // in sixteenths of a block. The y values are negative because the item form has not been flipped
  // upright.
  for (std::size_t f = 0; f < 6; ++f) {
    for (const ModelVertex& v : item->fixed[f].corners) {
      min_x = std::min(min_x, v.x), max_x = std::max(max_x, v.x);
      min_y = std::min(min_y, v.y), max_y = std::max(max_y, v.y);
    }
  }
  EXPECT_EQ(min_x, -10.0f / 16);
  EXPECT_EQ(max_x, 10.0f / 16);
  EXPECT_EQ(min_y, -44.0f / 16);
  EXPECT_EQ(max_y, -42.0f / 16);
  // The bar's first face: the down face, corner 1 at (x1, y0, z1) with texture pixel (u+d+w, v) = (22, 42).
  const ModelFace& down = item->fixed[0];
  EXPECT_EQ(down.normal, (Vec3{0, -1, 0}));
  EXPECT_EQ(down.corners[0], (ModelVertex{22.0f / 64, 42.0f / 64, 10.0f / 16, -44.0f / 16, 1.0f / 16}));
  // The pole follows the bar: its first corner at (x1, y0, z1) = (1, -42, 1).
  EXPECT_EQ(item->fixed[6].corners[0].y, -42.0f / 16);

  // Scale applies before translation, so x = 10 / 16 becomes 1 + 2 * 0.625 = 2.25. The other order
  // would give 3.25.
  const nlohmann::json moved = nlohmann::json::parse(R"({"translation":[1,0,0],"scale":[2,2,2]})");
  const auto placed = banner_item::banner_item_geometry(&moved);
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->fixed[0].corners[0].x, 1 + 2 * (10.0f / 16));
  const nlohmann::json broken = nlohmann::json::parse("[]");
  EXPECT_EQ(error_of(banner_item::banner_item_geometry(&broken)), "special transformation must be an object");
}

std::optional<BannerGeometry> geometry_of(const BlockState& state, float t) {
  return banner_item::banner_block_geometry(state, block_traits::classify(state), t);
}

// Standing banners turn by their rotation property in sixteenths of a circle, so 4 is a quarter
// turn. Wall banners turn by facing, with south as the zero turn and north as the half turn.
TEST(BannerGeometry, BlockTurns) {
  using testing::block;
  const auto turn_of = [](const BlockState& state) {
    return banner_item::banner_block_turn(state, block_traits::classify(state));
  };
  const auto four = turn_of(block("voxelmoor:red_banner", {{"rotation", "4"}}));
  ASSERT_TRUE(four);
  expect_near(special_transformation::rotate(*four, {1, 0, 0}), {0, 0, 1});  // -90 degrees about y
  const auto north = turn_of(block("voxelmoor:red_wall_banner", {{"facing", "north"}}));
  ASSERT_TRUE(north);
  expect_near(special_transformation::rotate(*north, {1, 0, 0}), {-1, 0, 0});
  EXPECT_EQ(*turn_of(block("voxelmoor:red_wall_banner", {{"facing", "south"}})), (Quat{0, -0.0f, 0, 1}));
  // Refused are a rotation past 15, one that is not a whole number, a wall banner without facing,
  // and a block that is no banner. The geometry must refuse the same states as the turn.
  for (const BlockState& refused :
       {block("voxelmoor:red_banner", {{"rotation", "16"}}), block("voxelmoor:red_banner", {{"rotation", "1.5"}}),
        block("voxelmoor:red_wall_banner", {{"rotation", "4"}}), block("voxelmoor:stone")}) {
    EXPECT_EQ(turn_of(refused), std::nullopt) << refused.name;
    EXPECT_EQ(geometry_of(refused, 0), std::nullopt);
  }
}

// The phase t counts whole swings, so 0 and 0.5 are the two ends of the movement.
TEST(BannerGeometry, FlagSwingPhases) {
  EXPECT_EQ(banner_item::flag_cosine(0.0f), 1.0f);
  // The cosine is a sine table lookup a quarter table ahead: 0.25 * 65536 + 16384 = 32768. That
  // entry is the sine of pi as computed, a tiny positive number and not zero.
  EXPECT_EQ(banner_item::flag_cosine(0.25f), sine_table::table()[32768]);
  EXPECT_NEAR(banner_item::flag_cosine(0.25f), 1.2e-16, 1e-16);
  EXPECT_EQ(banner_item::flag_cosine(0.5f), -1.0f);
  EXPECT_EQ(banner_item::flag_cosine(0.75f), 0.0f);  // index 65536 wraps to 0
  // c = 1 gives a turn of -0.0025 pi, the item's constant flag pose.
  const Quat rest = banner_item::flag_rotation(1.0f);
  EXPECT_NEAR(rest.x, -0.0039269808f, 1e-7f);
  EXPECT_NEAR(rest.w, 0.9999923f, 1e-7f);
  // At c = -1 the turn is -0.0225 pi, so the flag moves between about -0.45 and -4.05 degrees. The
  // quaternion holds the sine of half the angle, hence the factor 0.5.
  EXPECT_NEAR(banner_item::flag_rotation(-1.0f).x, std::sin(-0.0225f * 3.1415927f * 0.5f), 1e-7f);

  using testing::block;
  const BlockState standing = block("voxelmoor:white_banner", {{"rotation", "0"}});
  // A phase that is not finite cannot give a table index, so the whole geometry is refused and not
  // only the flag.
  for (const float bad : {NAN, INFINITY, -INFINITY}) EXPECT_EQ(geometry_of(standing, bad), std::nullopt);
  const auto placed = geometry_of(standing, 0);
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->fixed.size(), 12u);
  EXPECT_EQ(placed->flag.size(), 6u);
  // The bar sits at the top of the block: (10, -44, 1) / 16 scaled by (2/3, -2/3, -2/3), moved to the centre.
  expect_near({placed->fixed[0].corners[0].x, placed->fixed[0].corners[0].y, placed->fixed[0].corners[0].z},
              {0.5f + 10.0f / 24, 44.0f / 24, 0.5f - 1.0f / 24});
  const auto wall = geometry_of(block("voxelmoor:red_wall_banner", {{"facing", "south"}}), 0.5f);
  ASSERT_TRUE(wall);
  EXPECT_EQ(wall->fixed.size(), 6u);  // no pole
  EXPECT_EQ(wall->flag.size(), 6u);
  // Phases 0.5 and 0 give cosines -1 and 1, the opposite ends of the swing, so the flag faces must
  // differ.
  EXPECT_NE(wall->flag, geometry_of(block("voxelmoor:red_wall_banner", {{"facing", "south"}}), 0)->flag);
}

}  // namespace
}  // namespace loam
