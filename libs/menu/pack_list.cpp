/*
 * Paints one list row back to front, highlight, icon, then label over its shadow, so each layer
 * covers the one before.
 */
#include "menu/pack_list.h"

#include "menu/menu_screens.h"

namespace loam::pack_list {

namespace {

constexpr std::uint32_t kHighlight = 0xFF646464;
constexpr std::uint32_t kLabelShadow = 0x3F3F3F;
constexpr std::uint32_t kLabel = 0xFFFFFF;
constexpr std::int32_t kIconSide = 32;
constexpr std::int32_t kLabelMargin = 40;

}  // namespace

void draw_row(Canvas& canvas, const GuiAssets* assets, PixelRect row, std::string_view label, bool selected,
              bool hovered, bool available) {
  if (selected || hovered) canvas.fill_rect(row, kHighlight);
  if (assets != nullptr) {
    const GuiImage& icon = !hovered ? assets->unknown_pack : available ? assets->pack_select : assets->pack_unselect;
    canvas.draw_image(icon, {row.x + 1, row.y + 1, kIconSide, kIconSide}, 255);
  }
  // The 40 pixels cover the label's start at 37 and a small right gap: a 200-wide row leaves 160.
  // Both draws use the fitted text, the shadow one pixel right and down.
  const std::string fitted = menu::fit_label(assets, label, row.width - kLabelMargin);
  canvas.draw_text(assets, row.x + 38, row.y + 7, fitted, kLabelShadow, 255);
  canvas.draw_text(assets, row.x + 37, row.y + 6, fitted, kLabel, 255);
}

}  // namespace loam::pack_list
