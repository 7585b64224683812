#include <gtest/gtest.h>

#include <string>

#include "hud/game_ui.h"
#include "hud/item_gui.h"

namespace loam {
namespace {

std::string drawn_columns(const Canvas& canvas, std::int32_t y) {
  std::string out;
  for (std::int32_t x = 0; x < 16; ++x) out += (canvas.pixel(x, y) >> 24) != 0 ? '#' : '.';
  return out;
}

TEST(BlockIcon, FacesCoverTheirRowsAndColumns) {
  Canvas canvas(16, 16);
  game_ui::draw_block_icon(canvas, 0, 0, GuiImage::filled(16, 16, 0xFFFFFFFF), GuiImage::filled(16, 16, 0xFFFFFFFF),
                           true);
  EXPECT_EQ(drawn_columns(canvas, 0), "................");
  EXPECT_EQ(drawn_columns(canvas, 15), "................");
  // Row 1: only the top face, columns 6 to 9; the side faces have not started yet.
  EXPECT_EQ(drawn_columns(canvas, 1), "......####......");
  EXPECT_EQ(drawn_columns(canvas, 4), ".##############.");
  EXPECT_EQ(canvas.pixel(7, 4), 0xFF91BC59u);   // white tinted to (145, 188, 89)
  EXPECT_EQ(canvas.pixel(1, 5), 0xFFB2B2B2u);   // left face, 255 * 0.7
  EXPECT_EQ(canvas.pixel(14, 9), 0xFFD1D1D1u);  // right face, 255 * 0.82
  // Left face: rows 5-10 in column 1, 8-14 in column 7.
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(canvas.pixel(1, y) == 0xFFB2B2B2u, y >= 5 && y <= 10) << y;
    EXPECT_EQ(canvas.pixel(7, y) == 0xFFB2B2B2u, y >= 8 && y <= 14) << y;
  }
}

TEST(BlockIcon, SideTextureColumnsAndClipping) {
  GuiImage side = GuiImage::blank(16, 16);
  for (std::uint32_t y = 0; y < 16; ++y) {
    for (std::uint32_t x = 0; x < 16; ++x) side.set_rgba(x, y, 0xFF000000u | (x * 10));
  }
  Canvas canvas(16, 16);
  game_ui::draw_block_icon(canvas, 0, 0, GuiImage::filled(1, 1, 0x00000000), side, false);
  EXPECT_EQ(canvas.pixel(1, 6) >> 16 & 0xFF, 0u);                                      // texture column 0
  EXPECT_EQ(canvas.pixel(7, 9) >> 16 & 0xFF, static_cast<std::uint32_t>(130 * 0.7f));  // texture column 13

  // Drawn partly off the canvas, the visible part is the same as that part of a whole icon.
  const GuiImage top = GuiImage::filled(2, 2, 0xFFFFFFFF);
  Canvas corner(8, 8);
  game_ui::draw_block_icon(corner, -8, -8, top, side, false);
  game_ui::draw_block_icon(corner, 0, 0, GuiImage{}, side, false);  // no top texture: nothing
  Canvas whole(16, 16);
  game_ui::draw_block_icon(whole, 0, 0, top, side, false);
  for (std::int32_t y = 0; y < 8; ++y) {
    for (std::int32_t x = 0; x < 8; ++x) EXPECT_EQ(corner.pixel(x, y), whole.pixel(x + 8, y + 8)) << x << "," << y;
  }
}

TEST(IconImage, ReadsRowsOfSixteenBackAsRgba) {
  Canvas canvas(16, 16);
  for (std::size_t i = 0; i < canvas.pixels.size(); ++i)
    canvas.pixels[i] = 0x80000000u | static_cast<std::uint32_t>(i) << 8 | 0x10;
  const GuiImage whole = game_ui::image_from_cells(16, 16, canvas);
  ASSERT_EQ(whole.pixels.size(), 16u * 16 * 4);
  EXPECT_EQ(whole.rgba_at(3, 2), 0x80100000u | (2u * 16 + 3) << 8);
  const GuiImage part = item_gui::image_from_cells(10, 8, canvas);
  EXPECT_EQ(part.width, 10u);
  EXPECT_EQ(part.height, 8u);
  EXPECT_EQ(part.rgba_at(9, 7), whole.rgba_at(9, 7));
  EXPECT_TRUE(game_ui::image_from_cells(0, 4, canvas).pixels.empty());
}

}  // namespace
}  // namespace loam
