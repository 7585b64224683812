/*
 * Draws sprites, buttons and item glint onto small in-memory canvases and compares exact pixels.
 * The sprite tests draw a ramp image whose colour encodes the column, then read canvas pixels back
 * as source columns, so a wrong offset shows up as a wrong number. Images keep red in the low byte
 * while canvas pixels keep it in bits 16 to 23, which is why one colour has two spellings here.
 * The glint tests look at the mask that the canvas keeps beside its pixels.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/canvas.h"
#include "gui/widget_drawing.h"

namespace loam {
namespace {

// A one-row image whose red channel is the column index, so that drawn pixels name their source.
GuiImage column_ramp(std::uint32_t width, std::uint32_t height = 1) {
  GuiImage image = GuiImage::blank(width, height);
  for (std::uint32_t y = 0; y < height; ++y) {
    // The ramps here are at most 200 wide; from x = 256 on, the column would carry into the green
    // byte that holds y.
    for (std::uint32_t x = 0; x < width; ++x) image.set_rgba(x, y, 0xFF000000u | y << 8 | x);
  }
  return image;
}

std::vector<int> source_columns(const Canvas& canvas, std::int32_t y = 0) {
  std::vector<int> out;
  for (std::int32_t x = 0; x < canvas.width; ++x) {
    const std::uint32_t p = canvas.pixel(x, y);
    // A fully transparent pixel becomes -1, so an undrawn column cannot be mistaken for source
    // column 0.
    out.push_back((p >> 24) == 0 ? -1 : static_cast<int>(p >> 16 & 0xFF));
  }
  return out;
}

std::vector<int> range(int from, int to) {
  std::vector<int> out;
  for (int i = from; i <= to; ++i) out.push_back(i);
  return out;
}

std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(SpriteSourceOffset, MapsBordersInnerAndTiles) {
  struct Case {
    bool nine, inner;
    std::int32_t d, extent, sprite, b1, b2, expected;
  };
  // Columns are d, extent, sprite, the two borders and the expected source offset. Tiling gives 37
  // % 16 = 5. The end border counts from the far edge: 200 - (20 - 17) = 197. A stretched inner
  // part maps 14 target columns onto 194 source columns, so d = 16 gives 3 + 180 = 183. With
  // sprite 8 the inner part is only 2 wide and repeats. An extent of 3 clamps both borders to 3 /
  // 2 = 1.
  const Case cases[] = {
      {false, false, 37, 40, 16, 0, 0, 5},   // tiling
      {true, true, 2, 20, 200, 3, 3, 2},     // start border
      {true, true, 17, 20, 200, 3, 3, 197},  // end border
      {true, true, 3, 20, 200, 3, 3, 3},     // inner start
      {true, true, 16, 20, 200, 3, 3, 3 + 13 * 194 / 14},
      {true, false, 16, 20, 200, 3, 3, 16},  // inner tiled
      {true, false, 10, 20, 8, 3, 3, 3 + 7 % 2},
      {true, true, 1, 3, 200, 3, 3, 1},  // borders clamped to 1
      {true, true, 2, 3, 200, 3, 3, 199},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(menu_draw::sprite_source_offset(c.nine, c.inner, c.d, c.extent, c.sprite, c.b1, c.b2), c.expected)
        << c.d << " of " << c.extent;
  }
}

TEST(GuiSprite, TileStartsAtTheRectangleCornerWhenClipped) {
  Canvas canvas(32, 1);
  // The rectangle begins 8 columns left of the canvas, so canvas column 0 is already column 8 of
  // the first tile. Clipping must not restart the pattern at the canvas edge.
  canvas.draw_gui_sprite(column_ramp(16), {-8, 0, 40, 1}, GuiScaling::tile(16, 1));
  EXPECT_EQ(source_columns(canvas), join({range(8, 15), range(0, 15), range(0, 7)}));
}

TEST(GuiSprite, NineSliceShowsBothBordersAndTheInnerPart) {
  const GuiImage image = column_ramp(200);
  Canvas stretched(20, 1);
  stretched.draw_gui_sprite(image, {0, 0, 20, 1}, GuiScaling::nine_slice(200, 1, 3, 0, 3, 0, true));
  std::vector<int> inner;
  for (int d = 3; d < 17; ++d) inner.push_back(3 + (d - 3) * 194 / 14);
  EXPECT_EQ(source_columns(stretched), join({range(0, 2), inner, range(197, 199)}));

  Canvas tiled(20, 1);
  tiled.draw_gui_sprite(image, {0, 0, 20, 1}, GuiScaling::nine_slice(200, 1, 3, 0, 3, 0, false));
  // The 14 inner columns are fewer than the 194 available, so the tiled inner part is a plain run
  // from 3 to 16 and does not repeat.
  EXPECT_EQ(source_columns(tiled), join({range(0, 2), range(3, 16), range(197, 199)}));

  Canvas narrow(4, 1);
  narrow.draw_gui_sprite(image, {0, 0, 4, 1}, GuiScaling::nine_slice(200, 1, 3, 0, 3, 0, true));
  // Two borders of 3 do not fit into 4 columns; each is cut to 2 and no inner part remains.
  EXPECT_EQ(source_columns(narrow), (std::vector<int>{0, 1, 198, 199}));
}

TEST(GuiSprite, MetadataThatCannotBeHonouredDrawsNothing) {
  const GuiImage image = column_ramp(8, 8);
  const GuiScaling broken[] = {
      GuiScaling::nine_slice(8, 8, 4, 0, 4, 0, false),   // left + right == width
      GuiScaling::nine_slice(8, 8, 0, 4, 0, 4, false),   // top + bottom == height
      GuiScaling::nine_slice(8, 8, -1, 0, 0, 0, false),  // negative border
      GuiScaling::tile(0, 8),
  };
  for (const GuiScaling& scaling : broken) {
    Canvas canvas(8, 8);
    canvas.draw_gui_sprite(image, {0, 0, 8, 8}, scaling);
    // Comparing with a fresh canvas shows that the draw left no pixel behind, not even a border.
    EXPECT_EQ(canvas.pixels, Canvas(8, 8).pixels);
  }
}

TEST(GuiSprite, DeclaredSizeSpreadsOverTheImagePixels) {
  Canvas canvas(8, 1);
  canvas.draw_gui_sprite(column_ramp(16), {0, 0, 8, 1}, GuiScaling::tile(8, 1));
  // The scaling declares 8 columns for an image of 16, so each declared column stands for two
  // image pixels and column d reads pixel 2 * d.
  EXPECT_EQ(source_columns(canvas), (std::vector<int>{0, 2, 4, 6, 8, 10, 12, 14}));
}

TEST(WidgetSprite, FixedBordersAndNearestCentre) {
  const GuiImage image = column_ramp(200, 20);
  Canvas copy(200, 20);
  copy.draw_widget_sprite(image, {0, 0, 200, 20});
  Canvas plain(200, 20);
  plain.draw_image(image, {0, 0, 200, 20}, 255);
  EXPECT_EQ(copy.pixels, plain.pixels);

  Canvas wide(10, 20);
  wide.draw_widget_sprite(image, {0, 0, 10, 20});
  // Borders of 3 are copied from both ends. The 4 centre columns sample the 194 between them at 3
  // + i * 194 / 4, which gives 3, 51, 100 and 148.
  EXPECT_EQ(source_columns(wide), (std::vector<int>{0, 1, 2, 3, 51, 100, 148, 197, 198, 199}));

  // A side of 5 is too short for two borders of 3, and the result must equal the plain scaled
  // image.
  Canvas tiny(5, 5);
  tiny.draw_widget_sprite(image, {0, 0, 5, 5});
  Canvas tiny_plain(5, 5);
  tiny_plain.draw_image(image, {0, 0, 5, 5}, 255);
  EXPECT_EQ(tiny.pixels, tiny_plain.pixels);
}

TEST(Button, InactiveShowsTheDisabledImageAndGreyLabel) {
  // Only the first pixel column of the glyph cell for X is set, so the label has known pixels to
  // probe. X is 88, which puts its cell at column 8, row 5 of the 16-wide sheet, or pixel (64,
  // 40).
  GuiAssets assets;
  assets.ascii_font_sheet = GuiImage::blank(128, 64);
  for (std::uint32_t row = 0; row < 8; ++row)
    assets.ascii_font_sheet.set_rgba(('X' % 16) * 8, ('X' / 16) * 8 + row, 0xFF000000);
  assets.button = GuiImage::filled(20, 20, 0xFF0000FF);
  assets.button_highlighted = GuiImage::filled(20, 20, 0xFF00FF00);
  assets.button_disabled = GuiImage::filled(20, 20, 0xFFFF0000);
  // The highlight flag must make no difference while the button is inactive.
  for (bool highlighted : {false, true}) {
    Canvas canvas(20, 20);
    canvas.draw_button(&assets, {0, 0, 20, 20}, false, highlighted, "X");
    EXPECT_EQ(canvas.pixel(0, 0), 0xFF0000FFu);  // stored blue
    // 'X' is 2 wide (column 0 only): starts at 10 - 1, row (20 - 8) / 2.
    EXPECT_EQ(canvas.pixel(9, 6), 0xFFA0A0A0u);
    // The shadow lies one pixel right and down, at a quarter of the label's brightness: 0xA0 / 4 =
    // 0x28.
    EXPECT_EQ(canvas.pixel(10, 7), 0xFF282828u);  // its shadow
  }
  Canvas active(20, 20);
  active.draw_button(&assets, {0, 0, 20, 20}, true, true, "X");
  EXPECT_EQ(active.pixel(0, 0), 0xFF00FF00u);
  EXPECT_EQ(active.pixel(9, 6), 0xFFFFFFFFu);
}

TEST(Button, WithoutAssetsDrawsAPlainFrame) {
  Canvas canvas(5, 5);
  canvas.draw_button(nullptr, {1, 1, 3, 3}, true, false, "");
  for (std::int32_t y = 0; y < 5; ++y) {
    for (std::int32_t x = 0; x < 5; ++x) {
      const bool frame = x >= 1 && x <= 3 && y >= 1 && y <= 3;
      // The 3 by 3 rectangle starts at (1, 1), so its only inner pixel is (2, 2); the ring around
      // it is the frame and the rest stays transparent.
      const std::uint32_t expected = x == 2 && y == 2 ? 0xFF373737u : frame ? 0xFF787878u : 0u;
      EXPECT_EQ(canvas.pixel(x, y), expected) << x << "," << y;
    }
  }
  Canvas highlighted(3, 3);
  highlighted.draw_button(nullptr, {0, 0, 3, 3}, true, true, "");
  EXPECT_EQ(highlighted.pixel(0, 0), 0xFFE6E6E6u);
}

TEST(ItemGlint, StrengthIsTheIconsShareOfTheCanvasPixel) {
  GuiImage icon = GuiImage::blank(3, 1);
  icon.set_rgba(0, 0, 0x19FFFFFF);  // alpha 25
  icon.set_rgba(1, 0, 0xFFFFFFFF);
  icon.set_rgba(2, 0, 0x80FFFFFF);
  Canvas canvas(3, 1);
  // Only columns 0 and 1 get an opaque background. Column 2 stays transparent, so there the icon
  // makes up the whole pixel.
  canvas.fill_rect({0, 0, 2, 1}, 0xFF000000);
  canvas.draw_image(icon, {0, 0, 3, 1}, 255);
  canvas.mark_item_glint(icon, {0, 0, 3, 1}, std::nullopt, nullptr);
  // The faint pixel counts as 0, not as 25.
  EXPECT_EQ(canvas.glint_strength(0, 0), 0);
  EXPECT_EQ(canvas.glint_strength(1, 0), 255);
  EXPECT_EQ(canvas.glint_strength(2, 0), 255);  // alpha 128 on a transparent pixel

  Canvas outside(2, 2);
  outside.mark_item_glint(icon, {10, 10, 3, 1}, std::nullopt, nullptr);
  // The mask comes into being even when the icon lies wholly outside the canvas.
  EXPECT_TRUE(outside.glint_mask.has_value());
}

TEST(ItemGlint, CoordinatesFromTheRectangleOrTheMap) {
  const GuiImage icon = GuiImage::filled(16, 16, 0xFFFFFFFF);
  Canvas canvas(16, 16);
  canvas.draw_image(icon, {0, 0, 16, 16}, 255);
  canvas.mark_item_glint(icon, {0, 0, 16, 16}, std::nullopt, nullptr);
  // The mask holds four values per pixel, so pixel 15 starts at 15 * 4. Coordinates are taken at
  // pixel centres and scaled to 65535: 0.5 / 16 gives 2048 and 15.5 / 16 gives 63487. This
  // reference also shows what the second call writes.
  const auto& mask = *canvas.glint_mask;
  EXPECT_EQ(mask[0], 2048);
  EXPECT_EQ(mask[15 * 4], 63487);
  EXPECT_EQ(mask[2], 0);

  GlintUvMap map{};
  // Only pixel 1 has a map entry. Pixel 0 falls back to the rectangle's coordinates, yet its third
  // value still becomes 1.
  map[1] = {111, 222, 1};
  canvas.mark_item_glint(icon, {0, 0, 16, 16}, GlintUvRect{0.5f, 0.0f, 1.0f, 1.0f}, &map);
  EXPECT_EQ(mask[4], 111);
  EXPECT_EQ(mask[5], 222);
  EXPECT_EQ(mask[6], 1);
  EXPECT_EQ(mask[0], 33791);  // (0.5 + 0.03125 * 0.5) * 65535
  EXPECT_EQ(mask[2], 1);
}

}  // namespace
}  // namespace loam
