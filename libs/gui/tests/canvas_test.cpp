/*
 * Checks canvas drawing pixel by pixel: blending, filling, image scaling and tiling, and composing
 * one canvas onto another. Two colour layouts meet here: pixels are stored with red in bits 16-23,
 * while colour arguments and image pixels have red in bits 0-7, so the same red is 0xFFFF0000 in
 * one and 0xFF0000FF in the other. reference_blend restates the blend rule in plain integer steps,
 * and the exhaustive tests compare the canvas with it. Beside the colours runs an optional glint
 * mask of four values per pixel, the fourth being the strength that blending and filling change.
 */
#include "gui/canvas.h"

#include <gtest/gtest.h>

#include "gui/tests/canvas_png.h"

namespace loam {
namespace {

// (red, green, blue, alpha) of a stored pixel.
struct Rgba {
  // Kept as 32-bit numbers so that a stream prints them as numbers, which byte-sized fields would
  // not do.
  std::uint32_t r, g, b, a;
  bool operator==(const Rgba&) const = default;
};

// Shifts bind tighter than the mask, so no inner brackets are needed: 0x80FF0000 gives (255, 0, 0,
// 128).
Rgba rgba_of(std::uint32_t stored) { return {stored >> 16 & 0xFF, stored >> 8 & 0xFF, stored & 0xFF, stored >> 24}; }

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the namespace of Rgba.
void PrintTo(const Rgba& c, std::ostream* os) { *os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")"; }

TEST(CanvasBlend, FollowsTheIntegerRule) {
  struct Case {
    const char* name;
    std::uint32_t destination;  // stored
    std::uint32_t colour;       // colour value
    Rgba expected;
  };
  // White 128 over black 128, traced: e = 128 * 255 = 32640, h = 127 * 128 = 16256, l = 48896.
  // Each channel is 255 * 32640 / 48896 = 170 and the alpha is (48896 + 127) / 255 = 192.
  const Case cases[] = {
      {"red 128 over opaque black", 0xFF000000, 0x800000FF, {128, 0, 0, 255}},
      {"red 128 over transparent", 0x00000000, 0x800000FF, {255, 0, 0, 128}},
      {"white 128 over black 128", 0x80000000, 0x80FFFFFF, {170, 170, 170, 192}},
      {"green 127 over opaque blue", 0xFF0000FF, 0x7F00FF00, {0, 127, 128, 255}},
      {"opaque source replaces", 0x80123456, 0xFF563412, {0x12, 0x34, 0x56, 255}},
      {"alpha 0 changes nothing", 0x80123456, 0x00FFFFFF, {0x12, 0x34, 0x56, 0x80}},
  };
  for (const Case& c : cases) {
    Canvas canvas(1, 1);
    canvas.pixels[0] = c.destination;
    canvas.blend_pixel(0, 0, c.colour);
    EXPECT_EQ(rgba_of(canvas.pixels[0]), c.expected) << c.name;
  }
}

// Step by step as written: e, h, l, the strength share, the channels and the rounded alpha.
std::pair<std::uint32_t, std::uint16_t> reference_blend(std::uint32_t d, std::uint32_t s, std::uint16_t strength) {
  const std::uint32_t sa = s >> 24, da = d >> 24;
  // Returning here also avoids a division by zero: with both alphas 0, l would be 0.
  if (sa == 0) return {d, strength};
  const std::uint32_t e = sa * 255, h = (255 - sa) * da, l = e + h;
  // Rounded to nearest, unlike the colour channels below, which truncate. For a source alpha of
  // 255, h is 0 and the result is 0, so an opaque pixel wipes the strength.
  const auto kept = static_cast<std::uint16_t>((strength * h + l / 2) / l);
  if (sa == 255) return {s | 0xFF000000u, kept};
  std::uint32_t out = ((l + 127) / 255) << 24;
  for (int shift = 0; shift < 24; shift += 8) out |= (((s >> shift & 0xFF) * e + (d >> shift & 0xFF) * h) / l) << shift;
  return {out, kept};
}

TEST(CanvasBlend, EveryAlphaPairMatchesTheRule) {
  Canvas canvas(1, 1);
  canvas.ensure_glint_mask();
  // The destination alphas cover both ends, their neighbours and two middle values; each meets all
  // 256 source alphas.
  for (std::uint32_t da : {0u, 1u, 77u, 128u, 254u, 255u}) {
    for (std::uint32_t sa = 0; sa < 256; ++sa) {
      const std::uint32_t destination = da << 24 | 0x00F01080u;
      const std::uint32_t stored = sa << 24 | 0x0033CC07u;
      // Blending works in place, so pixel and strength are both set afresh for each pair.
      canvas.pixels[0] = destination;
      (*canvas.glint_mask)[3] = 201;
      // Takes a pixel index and a colour already in stored order, where blend_pixel takes
      // coordinates and a colour value.
      canvas.blend_stored(0, stored);
      const auto [pixel, strength] = reference_blend(destination, stored, 201);
      ASSERT_EQ(canvas.pixels[0], pixel) << "sa " << sa << " da " << da;
      ASSERT_EQ(canvas.glint_strength(0, 0), strength) << "sa " << sa << " da " << da;
    }
  }
}

TEST(CanvasBlend, GlintStrengthKeepsTheOldPixelsShare) {
  Canvas canvas(3, 1);
  canvas.fill_rect({0, 0, 3, 1}, 0xFF000000);
  auto& mask = canvas.ensure_glint_mask();
  for (int i = 0; i < 3; ++i) mask[i * 4 + 3] = 200;
  // Half covered: h = 127 * 255 = 32385 of l = 65025, so 200 becomes (200 * 32385 + 32512) / 65025
  // = 100.
  canvas.blend_pixel(0, 0, 0x800000FF);
  canvas.blend_pixel(1, 0, 0x000000FF);  // alpha 0: strength untouched
  canvas.blend_pixel(2, 0, 0xFF0000FF);  // opaque: strength cleared
  EXPECT_EQ(canvas.glint_strength(0, 0), 100);
  EXPECT_EQ(canvas.glint_strength(1, 0), 200);
  EXPECT_EQ(canvas.glint_strength(2, 0), 0);
}

TEST(CanvasFill, ClipsAndClearsGlintStrengthOnly) {
  Canvas canvas(4, 4);
  auto& mask = canvas.ensure_glint_mask();
  for (std::size_t i = 0; i < 16; ++i) {
    mask[i * 4] = 7;
    mask[i * 4 + 1] = 8;
    mask[i * 4 + 2] = 1;
    mask[i * 4 + 3] = 99;
  }
  canvas.fill_rect({-2, -1, 4, 3}, 0xFF0000FF);  // visible part: columns 0-1, rows 0-1
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const bool inside = x < 2 && y < 2;
      EXPECT_EQ(canvas.pixel(x, y), inside ? 0xFFFF0000u : 0u) << x << "," << y;
      EXPECT_EQ(canvas.glint_strength(x, y), inside ? 0 : 99);
    }
  }
  // Pixel 0 lies inside the fill, yet its other mask values survive; only the fourth was cleared.
  EXPECT_EQ((*canvas.glint_mask)[0], 7);
  EXPECT_EQ((*canvas.glint_mask)[2], 1);

  const std::vector<std::uint32_t> before = canvas.pixels;
  // Three fills that must change nothing: one starts just past the right edge, one ends just above
  // row 0, and one covers the canvas with alpha 0.
  canvas.fill_rect({4, 0, 3, 3}, 0xFF00FF00);
  canvas.fill_rect({0, -5, 3, 5}, 0xFF00FF00);
  canvas.fill_rect({0, 0, 4, 4}, 0x0000FF00);
  EXPECT_EQ(canvas.pixels, before);
}

TEST(CanvasFill, EmptyCanvasesIgnoreEveryOperation) {
  for (auto [w, h] : {std::pair{0u, 5u}, std::pair{5u, 0u}}) {
    Canvas canvas(w, h);
    canvas.fill_rect({0, 0, 5, 5}, 0xFFFFFFFF);
    canvas.blend_pixel(0, 0, 0xFFFFFFFF);
    canvas.draw_image(GuiImage::filled(2, 2, 0xFFFFFFFF), {0, 0, 5, 5}, 255);
    canvas.tile_image(GuiImage::filled(2, 2, 0xFFFFFFFF));
    // The null pointer must not matter here, as there is no pixel to draw on.
    canvas.draw_text(nullptr, 0, 0, "HI", 0xFFFFFF, 255);
    EXPECT_TRUE(canvas.pixels.empty());
  }
}

// Four different colours, so a sampled pixel tells which source column and row it came from.
GuiImage two_by_two() {
  GuiImage image = GuiImage::blank(2, 2);
  image.set_rgba(0, 0, 0xFF0000FF);  // red
  image.set_rgba(1, 0, 0xFF00FF00);  // green
  image.set_rgba(0, 1, 0xFFFF0000);  // blue
  image.set_rgba(1, 1, 0xFFFFFFFF);  // white
  return image;
}

TEST(CanvasImage, NearestSamplingRepeatsAndSkips) {
  Canvas large(4, 4);
  // At twice the size each source pixel covers a 2 by 2 block: column 1 still reads source column
  // 0, column 2 reads source column 1.
  large.draw_image(two_by_two(), {0, 0, 4, 4}, 255);
  EXPECT_EQ(large.pixel(1, 1), 0xFFFF0000u);
  EXPECT_EQ(large.pixel(2, 1), 0xFF00FF00u);
  EXPECT_EQ(large.pixel(1, 2), 0xFF0000FFu);
  EXPECT_EQ(large.pixel(3, 3), 0xFFFFFFFFu);

  GuiImage wide = GuiImage::blank(4, 1);
  // Red grows by 60 per column (0, 60, 120, 180), so the red value names the source column.
  for (std::uint32_t x = 0; x < 4; ++x) wide.set_rgba(x, 0, 0xFF000000 | (x * 60));
  Canvas small(2, 1);
  // Halving the width reads source columns 0 and 2, the left one of each pair, with no averaging;
  // hence 0 and 120.
  small.draw_image(wide, {0, 0, 2, 1}, 255);
  EXPECT_EQ(small.pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(small.pixel(1, 0), 0xFF000000u | 120u << 16);

  // Clipped at the left: the visible columns keep the samples of the unclipped rectangle.
  Canvas shifted(3, 1);
  shifted.draw_image(wide, {-1, 0, 4, 1}, 255);
  EXPECT_EQ(shifted.pixel(0, 0), 0xFF000000u | 60u << 16);
  EXPECT_EQ(shifted.pixel(2, 0), 0xFF000000u | 180u << 16);
}

TEST(CanvasImage, OpacityScalesAlpha) {
  GuiImage image = GuiImage::blank(2, 1);
  image.set_rgba(0, 0, 0xFFFFFFFF);
  image.set_rgba(1, 0, 0x01FFFFFF);
  Canvas canvas(2, 1);
  canvas.fill_rect({0, 0, 2, 1}, 0xFF000000);
  // White at opacity 128 gets alpha (255 * 128 + 127) / 255 = 128, which over opaque black leaves
  // 0x80 in each channel.
  canvas.draw_image(image, {0, 0, 2, 1}, 128);
  EXPECT_EQ(canvas.pixel(0, 0), 0xFF808080u);
  EXPECT_EQ(canvas.pixel(1, 0), 0xFF010101u);  // (1 * 128 + 127) / 255 is still 1

  Canvas faint(2, 1);
  faint.fill_rect({0, 0, 2, 1}, 0xFF000000);
  // One step lower the faint pixel is lost: (1 * 127 + 127) / 255 = 0.
  faint.draw_image(image, {0, 0, 2, 1}, 127);
  EXPECT_EQ(faint.pixel(1, 0), 0xFF000000u);  // rounds to alpha 0: skipped

  Canvas full(2, 1);
  full.fill_rect({0, 0, 2, 1}, 0xFF000000);
  full.draw_image(image, {0, 0, 2, 1}, 255);
  EXPECT_EQ(full.pixel(1, 0), 0xFF010101u);  // alpha 1 blends with alpha 1

  Canvas none(2, 1);
  none.draw_image(image, {0, 0, 2, 1}, 0);
  EXPECT_EQ(none.pixels, (std::vector<std::uint32_t>{0, 0}));
}

// Every image alpha over opaque, translucent and transparent pixels of several colours: the image
// path blends exactly as the rule does, with and without a glint mask.
TEST(CanvasImage, EveryAlphaOverEveryKindOfPixelMatchesTheRule) {
  GuiImage image = GuiImage::blank(256, 1);
  // Column a has alpha a, and its red, green and blue differ from one another, so swapped channels
  // would show.
  for (std::uint32_t a = 0; a < 256; ++a) image.set_rgba(a, 0, a << 24 | (a * 7 & 0xFF) << 16 | (255 - a) << 8 | a);
  const std::uint32_t destinations[] = {0xFF000000, 0xFFFFFFFF, 0xFF10E07F, 0x80F01080, 0x01FFFFFF, 0x00000000};
  // Scales 3 and 9 repeat each image column, so runs of equal source pixels are blended too.
  for (const auto& [with_mask, scale] :
       {std::pair{false, 1}, std::pair{true, 1}, std::pair{false, 3}, std::pair{false, 9}}) {
    const int w = 256 * scale;
    Canvas canvas(static_cast<std::uint32_t>(w), std::size(destinations));
    if (with_mask) canvas.ensure_glint_mask();
    for (std::size_t row = 0; row < std::size(destinations); ++row) {
      for (int x = 0; x < w; ++x)
        canvas.pixels[row * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = destinations[row];
    }
    // The image is one pixel high and is stretched over all rows, so each destination colour meets
    // the full alpha range.
    canvas.draw_image(image, {0, 0, w, static_cast<std::int32_t>(std::size(destinations))}, 255);
    for (std::size_t row = 0; row < std::size(destinations); ++row) {
      for (int x = 0; x < w; ++x) {
        const std::uint32_t c = image.rgba_at(static_cast<std::uint32_t>(x / scale), 0);
        // Swaps red and blue to get from image order to stored order: 0x80112233 becomes
        // 0x80332211.
        const std::uint32_t stored = (c & 0xFF00FF00u) | (c & 0xFFu) << 16 | (c >> 16 & 0xFFu);
        ASSERT_EQ(canvas.pixel(x, static_cast<std::int32_t>(row)), reference_blend(destinations[row], stored, 0).first)
            << "column " << x << " over " << std::hex << destinations[row] << " mask " << with_mask;
      }
    }
  }
}

TEST(CanvasImage, TileRepeatsFromTheTopLeft) {
  Canvas canvas(5, 3);
  // Coordinates wrap at the image size: (4, 0) reads (0, 0), and (3, 2) reads (1, 0).
  canvas.tile_image(two_by_two());
  EXPECT_EQ(canvas.pixel(4, 0), 0xFFFF0000u);
  EXPECT_EQ(canvas.pixel(3, 2), 0xFF00FF00u);
  EXPECT_EQ(canvas.pixel(1, 1), 0xFFFFFFFFu);
}

TEST(CanvasCompose, DrawCanvasCarriesGlintRelativeToTheSourceShare) {
  Canvas source(2, 1);
  // The half-transparent red pixel carries glint; the opaque green one has strength 0.
  source.pixels = {0x80FF0000, 0xFF00FF00};
  auto& mask = source.ensure_glint_mask();
  mask = {100, 200, 1, 255, 0, 0, 0, 0};

  Canvas opaque(3, 1);
  opaque.fill_rect({0, 0, 3, 1}, 0xFF000000);
  opaque.draw_canvas(source, 1, 0);
  // The target had no mask before; drawing a pixel with strength created one, and the source
  // pixel's first three values were copied to pixel 1, at index 4.
  ASSERT_TRUE(opaque.glint_mask.has_value());
  EXPECT_EQ(opaque.pixel(1, 0), 0xFF800000u);
  EXPECT_EQ((*opaque.glint_mask)[4], 100);
  EXPECT_EQ((*opaque.glint_mask)[5], 200);
  EXPECT_EQ((*opaque.glint_mask)[6], 1);
  EXPECT_EQ(opaque.glint_strength(1, 0), 128);  // (128*255 + 127) / 255
  EXPECT_EQ(opaque.glint_strength(2, 0), 0);

  Canvas missed(1, 1);
  missed.draw_canvas(source, 0, -1);  // nothing lands
  // At x -1 the source's second pixel falls on column 0. Its strength is 0, so no mask is
  // allocated.
  missed.draw_canvas(source, -1, 0);  // only the pixel without strength lands
  EXPECT_FALSE(missed.glint_mask.has_value());
  EXPECT_EQ(missed.pixel(0, 0), 0xFF00FF00u);
}

}  // namespace
}  // namespace loam
