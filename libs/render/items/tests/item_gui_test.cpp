/*
 * Tests how an item model becomes a 16 x 16 icon, either by stacking its flat layers or by
 * projecting and shading its quads. Glint maps, requested by the second argument of render_icons,
 * record for each pixel whether it glints and where it lies in the atlas. The helpers build tiny
 * sprites and a quad that fills the icon, so a test can read single pixels and compare them with
 * hand-computed colours or coordinates.
 */
#include "render/items/item_gui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace loam {
namespace {

Shared<RgbaImage> item_gui_image_of(std::uint32_t width, std::uint32_t height, auto&& texel) {
  RgbaImage image = RgbaImage::blank(width, height);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t rgba = texel(x, y);
      // Colours are packed with red in the lowest byte, so 0xFF000302 means red 2, green 3, blue 0
      // and alpha 255.
      for (int c = 0; c < 4; ++c)
        image.pixels[(y * width + x) * 4 + static_cast<std::uint32_t>(c)] = (rgba >> (8 * c)) & 0xFF;
    }
  }
  return Shared<RgbaImage>::make(std::move(image));
}

Shared<RgbaImage> item_gui_solid(std::uint32_t rgba) {
  return item_gui_image_of(1, 1, [&](std::uint32_t, std::uint32_t) { return rgba; });
}

ItemModel flat_model(Shared<RgbaImage> image, AtlasPlacement placement = {}) {
  ItemModel model;
  model.layers.push_back(ItemModelLayer{Shared<Sprite>::make(Sprite{std::move(image), std::nullopt}), placement, {}});
  return model;
}

// A quad over the whole icon, facing the viewer, with the given normal for its shading.
ItemQuad front_quad(Shared<RgbaImage> image, Vec3 normal) {
  ItemQuad quad;
  quad.sprite = std::move(image);
  // The corners run top left, bottom left, bottom right, top right. Texture v grows downwards
  // while y grows upwards, so v 0 goes with y 1.
  quad.corners = {ModelVertex{0, 0, 0, 1, 1}, ModelVertex{0, 1, 0, 0, 1}, ModelVertex{1, 1, 1, 0, 1},
                  ModelVertex{1, 0, 1, 1, 1}};
  quad.normal = normal;
  return quad;
}

std::uint32_t rgba(const GuiImage& icon, std::uint32_t x, std::uint32_t y) { return icon.rgba_at(x, y); }

TEST(RenderIcons, FlatLayersSampleTexelByTexel) {
  // Each texel's red is its column, green its row.
  const auto texel = [](std::uint32_t x, std::uint32_t y) { return 0xFF000000u | y << 8 | x; };
  const auto big = item_gui::render_icons(flat_model(item_gui_image_of(32, 32, texel)), false);
  ASSERT_TRUE(big);
  // Icon column c reads texel c * size / 16, cut to a whole number: column 5 reads texel 10 of 32
  // but texel 2 of 8.
  for (std::uint32_t col = 0; col < 16; ++col) EXPECT_EQ(rgba(big->icon, col, 0) & 0xFF, col * 2);
  const auto small = item_gui::render_icons(flat_model(item_gui_image_of(8, 8, texel)), false);
  ASSERT_TRUE(small);
  EXPECT_EQ(rgba(small->icon, 4, 6), rgba(small->icon, 5, 7));
  EXPECT_EQ(rgba(small->icon, 5, 7), 0xFF000302u);
  EXPECT_FALSE(big->glint_map);

  const auto half = item_gui::render_icons(flat_model(item_gui_solid(0x80102030)), false);
  // Over an empty pixel a half-transparent texel is kept as it is, with its colour neither
  // darkened nor multiplied by its alpha.
  EXPECT_EQ(rgba(half->icon, 4, 4), 0x80102030u);
}

TEST(RenderIcons, FlatGlintEntries) {
  // Layer 0 opaque on the left half, layer 1 half-transparent everywhere: its texels clear the entries
  // of coloured pixels and set those of empty ones.
  ItemModel model =
      flat_model(item_gui_image_of(16, 16, [](std::uint32_t x, std::uint32_t) { return x < 8 ? 0xFF0000FFu : 0u; }),
                 AtlasPlacement{true, 0.25f, 0.5f, 0.5f, 0.75f});
  model.layers.push_back(ItemModelLayer{
      Shared<Sprite>::make(Sprite{item_gui_solid(0x8000FF00), std::nullopt}), AtlasPlacement{true, 0, 0, 1, 1}, {}});
  // Works on a copy, so `model` keeps both layers for the second half of the test.
  const auto opaque_only = [&] {
    ItemModel one = model;
    one.layers.pop_back();
    return item_gui::render_icons(one, true);
  }();
  ASSERT_TRUE(opaque_only && opaque_only->glint_map);
  const GlintUvEntry first = (*opaque_only->glint_map)[0];
  EXPECT_EQ(first.flag, 1);
  // Pixel 0 is sampled at its centre, half a pixel in, and mapped into the placement's width of
  // 0.25: 0.25 + 0.03125 * 0.25 = 0.2578125.
  EXPECT_EQ(first.u, item_gui::glint_coordinate(0.25f + 0.5f / 16.0f * 0.25f));
  EXPECT_EQ(first.v, item_gui::glint_coordinate(0.5f + 0.5f / 16.0f * 0.25f));
  EXPECT_EQ((*opaque_only->glint_map)[12].flag, 0);

  const auto both = item_gui::render_icons(model, true);
  ASSERT_TRUE(both && both->glint_map);
  EXPECT_EQ((*both->glint_map)[0].flag, 0);   // coloured, then half-transparent over it
  EXPECT_EQ((*both->glint_map)[12].flag, 1);  // empty before the second layer
  EXPECT_EQ(item_gui::glint_coordinate(0.5f), 32768);
  // Values outside 0 to 1 are clamped to the ends of the 16-bit range, and not-a-number becomes 0
  // instead of reaching an undefined conversion.
  EXPECT_EQ(item_gui::glint_coordinate(-1.0f), 0);
  EXPECT_EQ(item_gui::glint_coordinate(2.0f), 65535);
  EXPECT_EQ(item_gui::glint_coordinate(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(RenderIcons, ThreeDShadesByGuiLight) {
  struct Case {
    const char* name;
    Vec3 normal;
    bool side;
    std::uint32_t red;
  };
  // The quad's shape stays the same and its normal alone sets the shade. Facing down, it gets no
  // light beyond the base of 0.4, and 0.4 * 255 = 102. The same normal toward the viewer gives 255
  // under front light but 130 under side light.
  for (const Case c :
       {Case{"front facing viewer", {0, 0, 1}, false, 255}, Case{"front facing up", {0, 1, 0}, false, 255},
        Case{"front facing down", {0, -1, 0}, false, 102}, Case{"side facing viewer", {0, 0, 1}, true, 130}}) {
    ItemModel model;
    model.gui_light_side = c.side;
    model.quads.push_back(front_quad(item_gui_solid(0xFFFFFFFF), c.normal));
    const auto icon = item_gui::render_icons(model, false);
    ASSERT_TRUE(icon) << c.name;
    EXPECT_EQ(rgba(icon->icon, 7, 7) & 0xFF, c.red) << c.name;
    EXPECT_EQ(rgba(icon->icon, 0, 15) >> 24, 255u) << c.name;
  }
}

TEST(RenderIcons, GeneratedModelWithScaledGuiTransformIsThreeD) {
  ItemModel model = flat_model(item_gui_solid(0xFF0000FF));
  // Even a tiny departure from the plain GUI transform rules out the flat path. The model then
  // needs quads, and the green result shows that the red layer is not used.
  model.display[5].scale = {1.0001f, 1, 1};
  EXPECT_FALSE(item_gui::render_icons(model, false));  // 3D path with no quads
  model.quads.push_back(front_quad(item_gui_solid(0xFF00FF00), {0, 0, 1}));
  const auto icon = item_gui::render_icons(model, false);
  ASSERT_TRUE(icon);
  EXPECT_EQ(rgba(icon->icon, 8, 8), 0xFF00FF00u);
}

TEST(RenderIcons, QuadLimitAndThreeDGlint) {
  ItemModel model;
  // The limit is inclusive: exactly kMaxIconQuads quads render, and one more makes the whole icon
  // fail.
  for (std::size_t i = 0; i < item_gui::kMaxIconQuads; ++i)
    model.quads.push_back(front_quad(item_gui_solid(0xFFFFFFFF), {0, 0, 1}));
  EXPECT_TRUE(item_gui::render_icons(model, false));
  model.quads.push_back(model.quads.front());
  EXPECT_FALSE(item_gui::render_icons(model, false));

  ItemModel glinting;
  glinting.quads.push_back(front_quad(item_gui_solid(0xFFFFFFFF), {0, 0, 1}));
  // One placement per quad, here covering the whole atlas, so the expected coordinate is just the
  // pixel's centre within the icon: 8.5 / 16 = 0.53125.
  glinting.quad_placements = std::vector<AtlasPlacement>{AtlasPlacement{true, 0, 0, 1, 1}};
  const auto icon = item_gui::render_icons(glinting, true);
  ASSERT_TRUE(icon && icon->glint_map);
  const GlintUvEntry centre = (*icon->glint_map)[8 * 16 + 8];
  EXPECT_EQ(centre.flag, 1);
  EXPECT_EQ(centre.u, item_gui::glint_coordinate(8.5f / 16.0f));
  EXPECT_EQ(centre.v, item_gui::glint_coordinate(8.5f / 16.0f));
}

TEST(RenderIcons, AGlintPixelOfATriangleTooLargeForItsWeightsGetsAZeroEntry) {
  // Two corners finite, as a pack's model may give them, but so far out that the projection overflows:
  // the triangle's area is infinite and every pixel's weights, and so its texture coordinates, are
  // not-a-number, yet the pixel counts as inside.
  constexpr float kFar = -3e38f;
  ItemQuad quad = front_quad(item_gui_solid(0xFFFFFFFF), {0, 0, 1});
  const ModelVertex centre{.u = 0, .v = 0, .x = 0.5f, .y = 0.5f, .z = 0};
  // The last corner repeats the first. Whichever diagonal splits the quad, one triangle has no
  // area and the other is the oversized one.
  quad.corners = {centre, ModelVertex{.u = 1, .v = 0, .x = kFar, .y = 0, .z = 0},
                  ModelVertex{.u = 1, .v = 1, .x = kFar, .y = 1, .z = 0}, centre};
  ItemModel model;
  model.quads.push_back(quad);
  // The placement starts at 0.25, so an entry of 0 cannot be a genuine position inside it; it has
  // to come from the not-a-number coordinates.
  model.quad_placements = std::vector<AtlasPlacement>{AtlasPlacement{true, 0.25f, 0.25f, 0.5f, 0.5f}};
  const auto icon = item_gui::render_icons(model, true);
  ASSERT_TRUE(icon && icon->glint_map);
  const auto set = std::ranges::find_if(*icon->glint_map, [](const GlintUvEntry& e) { return e.flag == 1; });
  ASSERT_NE(set, icon->glint_map->end());
  EXPECT_EQ(set->u, 0);
  EXPECT_EQ(set->v, 0);
}

}  // namespace
}  // namespace loam
