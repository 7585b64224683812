#include "render/items/generated_item.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "testing/result_text.h"

namespace loam {
namespace {

using testing::error_of;

Shared<RgbaImage> generated_item_image_of(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& alphas) {
  RgbaImage image = RgbaImage::blank(width, height);
  for (std::size_t i = 0; i < alphas.size(); ++i) image.pixels[i * 4 + 3] = alphas[i];
  return make_shared_value<RgbaImage>(std::move(image));
}

std::vector<std::uint8_t> directions(const std::vector<ItemQuad>& quads) {
  std::vector<std::uint8_t> out;
  for (const ItemQuad& quad : quads) {
    const Vec3 n = quad.normal;
    out.push_back(n.y < 0 ? 0 : n.y > 0 ? 1 : n.z < 0 ? 2 : n.z > 0 ? 3 : n.x < 0 ? 4 : 5);
  }
  return out;
}

TEST(GeneratedItem, OnePixelGivesSixQuadsOverTheWholeItem) {
  const auto sprite = generated_item_image_of(1, 1, {1});  // alpha 1 is opaque
  const auto quads = generated_item::extrude_layer(sprite, {0.5f, 1, 0.25f}, 3);
  ASSERT_TRUE(quads);
  EXPECT_EQ(directions(*quads), (std::vector<std::uint8_t>{3, 2, 1, 0, 5, 4}));
  EXPECT_EQ(sprite.use_count(), 7u);  // each quad holds its own handle
  for (const ItemQuad& quad : *quads) {
    EXPECT_EQ(quad.tint, (Vec3{0.5f, 1, 0.25f}));
    EXPECT_EQ(quad.layer, 3);
  }
  // Front: the south face of the slab 7.5 to 8.5, corners in the face builder's order.
  EXPECT_EQ((*quads)[0].corners,
            geometry::box_face_vertices(Direction::South, {0, 0, 7.5f}, {16, 16, 8.5f}, {0, 0, 16, 16}));
  EXPECT_EQ((*quads)[1].corners,
            geometry::box_face_vertices(Direction::North, {0, 0, 7.5f}, {16, 16, 8.5f}, {16, 0, 0, 16}));
  // East side at x 0, west side at x 16 (one block unit), spanning the whole height.
  for (const ModelVertex& corner : (*quads)[4].corners) EXPECT_EQ(corner.x, 0.0f);
  for (const ModelVertex& corner : (*quads)[5].corners) EXPECT_EQ(corner.x, 1.0f);
  EXPECT_EQ((*quads)[4].normal, (Vec3{1, 0, 0}));
  EXPECT_EQ((*quads)[2].corners[0].y, 1.0f);
  EXPECT_EQ((*quads)[3].corners[0].y, 0.0f);
  // The side strip is inset by a tenth of a pixel.
  EXPECT_FLOAT_EQ((*quads)[2].corners[0].u, 0.1f);
}

TEST(GeneratedItem, SideQuadsFollowPixelOrderAndSize) {
  const auto row = generated_item::extrude_layer(generated_item_image_of(2, 1, {255, 255}), {1, 1, 1}, 0);
  ASSERT_TRUE(row);
  EXPECT_EQ(directions(*row), (std::vector<std::uint8_t>{3, 2, 1, 0, 5, 1, 0, 4}));

  EXPECT_EQ(generated_item::extrude_layer(generated_item_image_of(16, 16, {}), {1, 1, 1}, 0)->size(), 2u);

  // 16 x 32: side quads one model unit wide and half a unit high.
  const auto tall = generated_item::extrude_layer(generated_item_image_of(16, 32, {255}), {1, 1, 1}, 0);
  ASSERT_TRUE(tall);
  ASSERT_EQ(tall->size(), 6u);
  const auto& east = (*tall)[4].corners;  // x 0, from top 16 down to 15.5
  EXPECT_FLOAT_EQ(std::fabs(east[0].y - east[1].y), 0.5f / 16);
  const auto& up = (*tall)[2].corners;
  EXPECT_FLOAT_EQ(up[2].x - up[0].x, 1.0f / 16);
}

TEST(GeneratedItem, Failures) {
  EXPECT_EQ(error_of(generated_item::extrude_layer(generated_item_image_of(0, 16, {}), {1, 1, 1}, 0)), "empty generated item sprite");

  // 32,768 isolated pixels give 131,072 side quads: past the bound, and every handle is given back.
  std::vector<std::uint8_t> checker(256 * 256);
  for (std::size_t y = 0; y < 256; ++y)
    for (std::size_t x = 0; x < 256; ++x) checker[y * 256 + x] = (x + y) % 2 == 0 ? 255 : 0;
  const auto sprite = generated_item_image_of(256, 256, checker);
  EXPECT_EQ(error_of(generated_item::extrude_layer(sprite, {1, 1, 1}, 0)),
            "generated item sprite has too many boundary faces");
  EXPECT_EQ(sprite.use_count(), 1u);

  // Exactly 65,536 side quads pass: 16,384 isolated pixels in a 256 x 128 checkerboard.
  std::vector<std::uint8_t> half(checker.begin(), checker.begin() + 256 * 128);
  const auto fits = generated_item::extrude_layer(generated_item_image_of(256, 128, half), {1, 1, 1}, 0);
  ASSERT_TRUE(fits);
  EXPECT_EQ(fits->size(), 2u + 65536u);
}

}  // namespace
}  // namespace loam
