#include "gui/tooltip.h"

#include <gtest/gtest.h>

#include "gui/text_drawing.h"

namespace loam {
namespace {

// Assets whose tooltip background is one opaque colour, so the box shows where it was drawn.
GuiAssets boxed_assets() {
  GuiAssets assets;
  assets.ascii_font_sheet = GuiImage::blank(128, 128);
  assets.tooltip_background.image = GuiImage::filled(1, 1, 0xFF00FF00);
  assets.tooltip_frame.image = GuiImage::filled(1, 1, 0x00000000);
  return assets;
}

// The box's left and top edge: the first green pixel of the canvas.
std::pair<std::int32_t, std::int32_t> box_corner(const Canvas& canvas) {
  const std::uint32_t green = menu_draw::store_colour(0xFF00FF00);
  for (std::int32_t y = 0; y < canvas.height; ++y) {
    for (std::int32_t x = 0; x < canvas.width; ++x) {
      if (canvas.pixel(x, y) == green) return {x, y};
    }
  }
  return {-1, -1};
}

TEST(Tooltip, BoxSitsBesideTheCursorAndFlipsAtTheEdges) {
  const GuiAssets assets = boxed_assets();
  const std::vector<TooltipLine> one{{TextSpan{"Save folder: World", {}}}};
  const std::int32_t w = menu::widest_line(&assets, one, 0);
  EXPECT_EQ(w, menu_draw::text_width(&assets, "Save folder: World"));

  Canvas canvas(427, 240);
  draw_tooltip_lines(canvas, assets, 50, 60, one);
  EXPECT_EQ(box_corner(canvas), (std::pair{50 + 12 - 12, 60 - 12 - 12}));

  Canvas right(427, 240);
  draw_tooltip_lines(right, assets, 420, 60, one);
  EXPECT_EQ(box_corner(right), (std::pair{420 - w - 12 - 12, 60 - 24}));

  const std::vector<TooltipLine> three(3, one[0]);
  Canvas bottom(427, 240);
  draw_tooltip_lines(bottom, assets, 50, 239, three);
  EXPECT_EQ(box_corner(bottom).second, 240 - 30 - 3 - 12);  // the 30-high text block ends 3 above the bottom

  Canvas narrow(40, 240);
  draw_tooltip_lines(narrow, assets, 30, 60, one);
  EXPECT_EQ(box_corner(narrow).first, 0);  // text at x = 4, never left of it

  Canvas empty(427, 240);
  draw_tooltip_lines(empty, assets, 50, 60, {});
  EXPECT_EQ(empty.pixels, Canvas(427, 240).pixels);
}

TEST(Tooltip, BoldSpansWidenTheirLine) {
  const GuiAssets assets = boxed_assets();
  TextStyle bold;
  bold.bold = true;
  const std::vector<TooltipLine> lines{{TextSpan{"ab", bold}}, {TextSpan{"a", {}}}};
  EXPECT_EQ(menu::widest_line(&assets, lines, 0), menu_draw::text_width(&assets, "ab") + 2);
  EXPECT_EQ(menu::widest_line(&assets, lines, 500), 500);
}

}  // namespace
}  // namespace loam
