#include "render/items/player_preview.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace loam {
namespace {

constexpr float kFar = -std::numeric_limits<float>::infinity();

struct Picture {
  Canvas canvas{16, 16};
  std::vector<float> depth = std::vector<float>(256, kFar);
  ClipRect clip{0, 0, 16, 16};

  void draw(const GuiImage& texture, const std::array<ScreenVertex, 3>& triangle, float shade = 1.0f, Tint tint = {}) {
    player_preview::rasterize_triangle(canvas, texture, depth, clip, triangle, shade, tint);
  }
  std::uint32_t red(int x, int y) const { return (canvas.pixel(x, y) >> 16) & 0xFF; }
  std::uint32_t alpha(int x, int y) const { return canvas.pixel(x, y) >> 24; }
};

// Two triangles covering the whole 16 by 16 canvas at one depth.
std::array<std::array<ScreenVertex, 3>, 2> full_square(float depth) {
  return {{{{{0, 0, 0, 0, depth}, {16, 0, 1, 0, depth}, {0, 16, 0, 1, depth}}},
           {{{16, 0, 1, 0, depth}, {16, 16, 1, 1, depth}, {0, 16, 0, 1, depth}}}}};
}

TEST(RasterizeTriangle, HalfSquareCoversTheDiagonalAndAbove) {
  Picture picture;
  picture.draw(GuiImage::filled(1, 1, 0xFF0000FF), {{{0, 0, 0, 0, 0}, {16, 0, 0, 0, 0}, {0, 16, 0, 0, 0}}});
  for (int row = 0; row < 16; ++row) {
    for (int col = 0; col < 16; ++col) {
      EXPECT_EQ(picture.alpha(col, row), col + row <= 15 ? 255u : 0u) << col << "," << row;
    }
  }
}

TEST(RasterizeTriangle, DegenerateTriangleDrawsNothing) {
  Picture picture;
  picture.draw(GuiImage::filled(1, 1, 0xFFFFFFFF), {{{0, 0, 0, 0, 0}, {8, 8, 0, 0, 0}, {16, 16, 0, 0, 0}}});
  for (int i = 0; i < 256; ++i) EXPECT_EQ(picture.canvas.pixels[i], 0u);
  for (float d : picture.depth) EXPECT_EQ(d, kFar);
}

TEST(RasterizeTriangle, TexelColumnsClampAtBothEnds) {
  // Texels 0 and 1 of a 2-wide texture differ in red; u beyond either end takes the end texel.
  GuiImage texture = GuiImage::blank(2, 1);
  texture.set_rgba(0, 0, 0xFF000010);
  texture.set_rgba(1, 0, 0xFF000020);
  struct Case {
    float u;
    std::uint32_t red;
  };
  for (const Case c : {Case{1.0f, 0x20}, Case{-0.2f, 0x10}, Case{0.49f, 0x10}, Case{0.5f, 0x20}}) {
    Picture picture;
    for (const auto& triangle : full_square(0.0f)) {
      auto flat = triangle;
      for (auto& v : flat) v.u = c.u;
      picture.draw(texture, flat);
    }
    EXPECT_EQ(picture.red(5, 5), c.red) << c.u;
  }
}

TEST(RasterizeTriangle, AlphaBelow26IsAHoleInCanvasAndDepth) {
  Picture hole;
  for (const auto& t : full_square(1.0f)) hole.draw(GuiImage::filled(1, 1, 0x190000FF), t);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(hole.canvas.pixels[i], 0u);
  for (float d : hole.depth) EXPECT_EQ(d, kFar);

  Picture drawn;
  for (const auto& t : full_square(1.0f)) drawn.draw(GuiImage::filled(1, 1, 0x1A0000FF), t);
  EXPECT_NE(drawn.canvas.pixel(3, 3), 0u);
  EXPECT_EQ(drawn.depth[3 * 16 + 3], 1.0f);
}

TEST(RasterizeTriangle, EqualDepthDrawsOverAndFartherDoesNot) {
  Picture picture;
  for (const auto& t : full_square(0.5f)) picture.draw(GuiImage::filled(1, 1, 0xFF000010), t);
  for (const auto& t : full_square(0.5f)) picture.draw(GuiImage::filled(1, 1, 0xFF000020), t);
  EXPECT_EQ(picture.red(7, 9), 0x20u);
  for (const auto& t : full_square(0.25f)) picture.draw(GuiImage::filled(1, 1, 0xFF000030), t);
  EXPECT_EQ(picture.red(7, 9), 0x20u);
}

TEST(RasterizeTriangle, ShadeAndTintScaleThenClamp) {
  struct Case {
    float shade;
    Tint tint;
    std::uint32_t red;
  };
  for (const Case c : {Case{1.0f, {2, 1, 1}, 255}, Case{0.5f, {1, 1, 1}, 100}, Case{1.0f, {-1, 1, 1}, 0}}) {
    Picture picture;
    for (const auto& t : full_square(0.0f)) picture.draw(GuiImage::filled(1, 1, 0xFF0000C8), t, c.shade, c.tint);
    EXPECT_EQ(picture.red(0, 0), c.red) << c.shade;
  }
}

TEST(RasterizeTriangle, ClipRectangleBoundsTheDrawnPixels) {
  Picture picture;
  picture.clip = {4, 2, 3, 5};
  picture.depth.assign(15, kFar);
  for (const auto& t : full_square(0.0f)) picture.draw(GuiImage::filled(1, 1, 0xFFFFFFFF), t);
  for (int row = 0; row < 16; ++row) {
    for (int col = 0; col < 16; ++col) {
      const bool inside = col >= 4 && col < 7 && row >= 2 && row < 7;
      EXPECT_EQ(picture.alpha(col, row), inside ? 255u : 0u) << col << "," << row;
    }
  }
}

}  // namespace
}  // namespace loam
