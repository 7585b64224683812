/*
 * Draws scaled sprites and buttons onto a Canvas and records where item icons should glint. The
 * sprite methods walk the visible target pixels and look up a source pixel for each, so clipping
 * costs nothing and never shifts the picture. Visible pixels are blended through blend_stored in
 * the canvas's stored colour form. The glint step draws nothing itself: it reads the canvas's
 * alpha and fills a separate mask, so it has to run after the icon has been drawn.
 */
#include "gui/widget_drawing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gui/text_drawing.h"

namespace loam {

using menu_draw::saturating_add;

namespace {

// Width of the frame that draw_widget_sprite copies unscaled, in both image and target pixels.
constexpr std::int32_t kWidgetBorder = 3;
constexpr std::uint8_t kMinGlintIconAlpha = 26;

}  // namespace

namespace menu_draw {

// Maps pixel d of a target, 0 <= d < extent, to a sprite offset along one axis. Without nine_slice
// the sprite repeats. Otherwise the ends are copied one to one and the middle is stretched or
// repeated: with sprite 20, borders 3 and extent 200, pixel 198 maps to 18, and pixel 100 to 3 +
// 97 * 14 / 194 = 10 stretched or 3 + 97 % 14 = 16 repeated.
std::int32_t sprite_source_offset(bool nine_slice, bool stretch_inner, std::int32_t d, std::int32_t extent,
                                  std::int32_t sprite_extent, std::int32_t start_border, std::int32_t end_border) {
  if (!nine_slice) return d % sprite_extent;
  // On a target too small for both borders each gets at most half: an extent of 4 with borders of
  // 3 shows the first two and the last two sprite pixels.
  const std::int32_t c1 = std::min(start_border, extent / 2);
  const std::int32_t c2 = std::min(end_border, extent / 2);
  if (d < c1) return d;
  if (d >= extent - c2) return static_cast<std::int32_t>(std::int64_t{d} - extent + sprite_extent);
  // Callers must pass borders that together are smaller than the sprite, or the remainder below
  // could divide by zero. The target's middle is at least 1 here, because d lies inside it.
  const std::int64_t inner_source = std::int64_t{sprite_extent} - c1 - c2;
  const std::int64_t inner_extent = std::int64_t{extent} - c1 - c2;
  if (stretch_inner) return static_cast<std::int32_t>(c1 + (std::int64_t{d} - c1) * inner_source / inner_extent);
  return static_cast<std::int32_t>(c1 + (std::int64_t{d} - c1) % inner_source);
}

}  // namespace menu_draw

void Canvas::draw_gui_sprite(const GuiImage& image, PixelRect rect, const GuiScaling& scaling) {
  if (image.empty() || rect.width <= 0 || rect.height <= 0) return;
  if (scaling.kind == GuiScalingKind::Stretch) {
    draw_image(image, rect, 255);
    return;
  }
  const bool nine = scaling.kind == GuiScalingKind::NineSlice;
  if (scaling.width <= 0 || scaling.height <= 0) return;
  // Borders that leave no middle would make the source's inner size zero or negative, so such a
  // sprite is not drawn at all.
  if (nine && (scaling.left < 0 || scaling.top < 0 || scaling.right < 0 || scaling.bottom < 0 ||
               std::int64_t{scaling.left} + scaling.right >= scaling.width ||
               std::int64_t{scaling.top} + scaling.bottom >= scaling.height)) {
    return;
  }
  const Span columns = clip_columns(rect.x, rect.width);
  const Span rows = clip_rows(rect.y, rect.height);
  // An empty range has to end here, since a negative difference would turn into a huge vector size
  // below.
  if (columns.begin >= columns.end || rows.begin >= rows.end) return;
  // The source column doesn't depend on the row, so it is worked out once per column instead of
  // once per pixel.
  std::vector<std::uint32_t> source_columns(static_cast<std::size_t>(columns.end - columns.begin));
  for (std::int32_t x = columns.begin; x < columns.end; ++x) {
    const std::int32_t offset = menu_draw::sprite_source_offset(nine, scaling.stretch_inner, x - rect.x, rect.width,
                                                                scaling.width, scaling.left, scaling.right);
    // Offsets are in the sprite's declared size, which may differ from the image's: in an image 32
    // wide declared as 16, offset 5 reads column 10.
    source_columns[static_cast<std::size_t>(x - columns.begin)] = static_cast<std::uint32_t>(
        static_cast<std::uint64_t>(offset) * image.width / static_cast<std::uint64_t>(scaling.width));
  }
  const auto w = static_cast<std::size_t>(width);
  for (std::int32_t y = rows.begin; y < rows.end; ++y) {
    const std::int32_t offset = menu_draw::sprite_source_offset(nine, scaling.stretch_inner, y - rect.y, rect.height,
                                                                scaling.height, scaling.top, scaling.bottom);
    const auto sy = static_cast<std::uint32_t>(static_cast<std::uint64_t>(offset) * image.height /
                                               static_cast<std::uint64_t>(scaling.height));
    const std::size_t row = static_cast<std::size_t>(y) * w;
    for (std::int32_t x = columns.begin; x < columns.end; ++x) {
      const std::uint32_t colour = image.rgba_at(source_columns[static_cast<std::size_t>(x - columns.begin)], sy);
      if ((colour >> 24) == 0) continue;
      blend_stored(row + static_cast<std::size_t>(x), menu_draw::store_colour(colour));
    }
  }
}

// Nine-slice with a fixed border and a stretched middle, for images without scaling data. Below 6
// pixels in any direction the two borders would overlap, so the whole image is scaled instead.
void Canvas::draw_widget_sprite(const GuiImage& image, PixelRect rect) {
  constexpr std::int32_t kMinNineSliceSize = 6;
  if (static_cast<std::int64_t>(image.width) < kMinNineSliceSize ||
      static_cast<std::int64_t>(image.height) < kMinNineSliceSize || rect.width < kMinNineSliceSize ||
      rect.height < kMinNineSliceSize) {
    draw_image(image, rect, 255);
    return;
  }
  const auto map = [](std::int64_t o, std::int64_t extent, std::int64_t image_extent) {
    if (o < kWidgetBorder) return o;
    if (o >= extent - kWidgetBorder) return o + image_extent - extent;
    // For an image 200 wide on a target of 150, pixel 75 reads 72 * 194 / 144 + 3 = 100. A target
    // of exactly 6 has only border pixels and never gets to this division by zero.
    return (o - kWidgetBorder) * (image_extent - 2 * kWidgetBorder) / (extent - 2 * kWidgetBorder) + kWidgetBorder;
  };
  const Span columns = clip_columns(rect.x, rect.width);
  const Span rows = clip_rows(rect.y, rect.height);
  const auto w = static_cast<std::size_t>(width);
  for (std::int32_t y = rows.begin; y < rows.end; ++y) {
    const auto sy = static_cast<std::uint32_t>(map(std::int64_t{y} - rect.y, rect.height, image.height));
    for (std::int32_t x = columns.begin; x < columns.end; ++x) {
      const auto sx = static_cast<std::uint32_t>(map(std::int64_t{x} - rect.x, rect.width, image.width));
      const std::uint32_t colour = image.rgba_at(sx, sy);
      if ((colour >> 24) == 0) continue;
      blend_stored(static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x), menu_draw::store_colour(colour));
    }
  }
}

// An inactive button ignores the highlight when images are present. Without assets a one-pixel
// frame around a dark fill stands in, and there only the label colour shows whether the button is
// active.
void Canvas::draw_button(const GuiAssets* assets, PixelRect rect, bool active, bool highlighted,
                         std::string_view label) {
  constexpr std::uint32_t kActiveLabel = 0xFFFFFF;
  constexpr std::uint32_t kInactiveLabel = 0xA0A0A0;
  if (assets != nullptr) {
    const GuiImage& image = !active       ? assets->button_disabled
                            : highlighted ? assets->button_highlighted
                                          : assets->button;
    draw_widget_sprite(image, rect);
  } else {
    fill_rect(rect, highlighted ? 0xFFE6E6E6u : 0xFF787878u);
    fill_rect({saturating_add(rect.x, 1), saturating_add(rect.y, 1), saturating_add(rect.width, -2),
               saturating_add(rect.height, -2)},
              0xFF373737u);
  }
  draw_centered_text(assets, saturating_add(rect.x, rect.width / 2),
                     saturating_add(rect.y, (std::int64_t{rect.height} - 8) / 2),
                     menu_draw::widget_label(assets, label, rect.width), active ? kActiveLabel : kInactiveLabel);
}

// For each visible icon pixel, stores texture coordinates, a flag and a strength in the mask,
// overwriting an earlier mark there. Coordinates come from the map's entry if its flag is set,
// else from uv_rect, else from the pixel's place in the rectangle; only the last leaves the flag
// at 0.
void Canvas::mark_item_glint(const GuiImage& icon, PixelRect rect, const std::optional<GlintUvRect>& uv_rect,
                             const GlintUvMap* uv_map) {
  if (rect.width <= 0 || rect.height <= 0 || icon.empty()) return;
  std::vector<std::uint16_t>& mask = ensure_glint_mask();
  const Span columns = clip_columns(rect.x, rect.width);
  const Span rows = clip_rows(rect.y, rect.height);
  // The map is addressed as 16 rows of 16, so icons of another size can't use it.
  const bool use_map = uv_map != nullptr && icon.width == 16 && icon.height == 16;
  const auto to_unit = [](float value) {
    if (!(value == value)) return std::uint16_t{0};  // not-a-number would make the cast undefined
    return static_cast<std::uint16_t>(std::round(std::clamp(value, 0.0f, 1.0f) * 65535.0f));
  };
  for (std::int32_t y = rows.begin; y < rows.end; ++y) {
    const std::int64_t dy = std::int64_t{y} - rect.y;
    const auto iy = static_cast<std::uint32_t>(std::min<std::int64_t>(icon.height - 1, dy * icon.height / rect.height));
    for (std::int32_t x = columns.begin; x < columns.end; ++x) {
      const std::int64_t dx = std::int64_t{x} - rect.x;
      const auto ix = static_cast<std::uint32_t>(std::min<std::int64_t>(icon.width - 1, dx * icon.width / rect.width));
      const std::uint32_t ia = icon.alpha_at(ix, iy);
      const std::size_t index =
          static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
      const std::uint32_t ca = pixels[index] >> 24;
      // The test for canvas alpha 0 also guards the division that follows.
      if (ia < kMinGlintIconAlpha || ca == 0) continue;
      // The icon's share of the pixel's alpha, rounded and scaled to 255: icon alpha 128 gives 128
      // over a canvas alpha of 255, but 255 where the canvas also has 128.
      const auto strength = static_cast<std::uint16_t>(std::min<std::uint32_t>(255, (ia * 255 + ca / 2) / ca));
      std::uint16_t u = 0;
      std::uint16_t v = 0;
      std::uint16_t flag = 0;
      const GlintUvEntry* entry = use_map ? &(*uv_map)[iy * 16 + ix] : nullptr;
      if (entry != nullptr && entry->flag != 0) {
        u = entry->u;
        v = entry->v;
        flag = 1;
      } else {
        // Half a pixel is added to sample at the pixel's centre: the first of 16 columns gives 0.5
        // / 16 = 0.03125.
        const float tu = (static_cast<float>(dx) + 0.5f) / static_cast<float>(rect.width);
        const float tv = (static_cast<float>(dy) + 0.5f) / static_cast<float>(rect.height);
        if (uv_rect) {
          u = to_unit(uv_rect->u_min + tu * (uv_rect->u_max - uv_rect->u_min));
          v = to_unit(uv_rect->v_min + tv * (uv_rect->v_max - uv_rect->v_min));
          flag = 1;
        } else {
          u = to_unit(tu);
          v = to_unit(tv);
        }
      }
      std::uint16_t* target = &mask[index * kGlintValuesPerPixel];
      target[0] = u;
      target[1] = v;
      target[2] = flag;
      target[3] = strength;
    }
  }
}

}  // namespace loam
