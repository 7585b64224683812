#include "gui/projection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace loam {
namespace {

TEST(Projection, SlotPointsOfAnUnturnedCube) {
  const ItemModelView view;
  EXPECT_EQ(projection::block_screen_point(view, {0.5f, 0.5f, 0.5f}, 7, 9), (ProjectedPoint{8, 8, 7, 9, 0}));
  const ProjectedPoint corner = projection::block_screen_point(view, {0, 1, 0}, 0, 0);
  EXPECT_EQ(corner.x, 0);
  EXPECT_EQ(corner.y, 0);
  const ProjectedPoint far = projection::block_screen_point(view, {1, 0, 1}, 0, 0);
  EXPECT_EQ(far.x, 16);
  EXPECT_EQ(far.y, 16);
  EXPECT_EQ(far.depth, 8);
}

TEST(Projection, SlotScaleTranslationAndRotation) {
  ItemModelView view;
  view.scale = {0.5f, 0.5f, 0.5f};
  view.translation = {0.25f, 0.25f, 0};
  EXPECT_EQ(projection::block_screen_point(view, {1, 1, 0.5f}, 0, 0), (ProjectedPoint{16, 0, 0, 0, 0}));
  // A quarter turn about y takes +x to -z.
  ItemModelView turned;
  turned.rotation = {0, std::sqrt(0.5f), 0, std::sqrt(0.5f)};
  const ProjectedPoint p = projection::block_screen_point(turned, {1, 0.5f, 0.5f}, 0, 0);
  EXPECT_NEAR(p.x, 8, 1e-5);
  EXPECT_NEAR(p.depth, -8, 1e-5);
}

TEST(Projection, PreviewPoints) {
  const PreviewView view;
  EXPECT_EQ(projection::screen_point(view, {0, 1.501f, 0}, 1, 2), (ProjectedPoint{0, 28.875f, 1, 2, 0}));
  // Mirrored in x, depth is the negated z, offset by the centre.
  PreviewView centred;
  centred.centre_x = 100;
  centred.centre_y = 50;
  const ProjectedPoint p = projection::screen_point(centred, {1, 1.501f, 2}, 0, 0);
  EXPECT_EQ(p.x, 70);
  EXPECT_EQ(p.depth, -2);
  // B turns first, then A: a half turn about z then a quarter turn about x.
  PreviewView turned;
  turned.b = {0, 0, 1, 0};
  turned.a = {std::sqrt(0.5f), 0, 0, std::sqrt(0.5f)};
  const ProjectedPoint q = projection::screen_point(turned, {0, 0.501f, 0}, 0, 0);
  // v = (0, 1, 0); B gives (0, -1, 0); A takes -y to -z.
  EXPECT_NEAR(q.x, 0, 1e-5);
  EXPECT_NEAR(q.y, 30 * 0.9625f, 1e-4);
  EXPECT_NEAR(q.depth, 1, 1e-5);
}

}  // namespace
}  // namespace loam
