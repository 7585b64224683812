/*
 * Exercises the client's geometry helpers with small inputs whose results can be worked out by
 * hand, from slot hit tests and tooltip widths to sky meshes and the player preview. Several
 * helpers take a layout, a glyph advance or an id lookup as a callback, so the tests supply simple
 * ones of their own. Tolerances appear where an angle goes through floating-point trigonometry.
 */
#include "gamedata/client/client_geometry.h"

#include <gtest/gtest.h>

#include <numbers>

namespace loam {
namespace {

using namespace client_geometry;

// Slots in a row 18 pixels apart, from (8, 10) in the panel.
std::optional<GuiPoint> row_layout(ItemSlotKind, std::uint32_t index) {
  if (index == 2) return std::nullopt;  // a slot the layout does not place
  return GuiPoint{8 + 18 * static_cast<std::int32_t>(index), 10};
}

TEST(ClientGeometryTest, SlotHitTest) {
  const GuiPoint panel{100, 50};
  const auto at = [&](std::int32_t x, std::int32_t y) {
    return slot_at({x, y}, panel, ItemSlotKind::Container, 0, 9, row_layout);
  };
  // Slot 0 starts at panel plus layout, (100 + 8, 50 + 10) = (108, 60), and covers 16 pixels each
  // way, so x = 123 and y = 75 are its last. The spacing of 18 leaves a gap of 2 before slot 1 at
  // 126.
  EXPECT_EQ(at(108, 60), 0u);  // left and top edges are inside
  EXPECT_EQ(at(123, 75), 0u);
  EXPECT_EQ(at(124, 60), std::nullopt);  // left + 16
  EXPECT_EQ(at(108, 76), std::nullopt);  // top + 16
  EXPECT_EQ(at(126, 60), 1u);
  EXPECT_EQ(at(144, 60), std::nullopt);  // where slot 2 would be
  // An unplaced slot is passed over without ending the search, so slot 3 at 108 + 3 * 18 = 162 is
  // still found.
  EXPECT_EQ(at(162, 60), 3u);
  // The crafting grid index 4 exists only on a crafting table's screen.
  EXPECT_EQ(crafting_slot_at({180, 60}, panel, false, row_layout), std::nullopt);
  EXPECT_EQ(crafting_slot_at({180, 60}, panel, true, row_layout), 4u);
  EXPECT_EQ(crafting_slot_at({162, 60}, panel, false, row_layout), 3u);
}

TEST(ClientGeometryTest, TooltipWidth) {
  // é takes two bytes in UTF-8 but has one advance of 7, so the widths below hold only if text is
  // measured by code point.
  const auto advance = [](char32_t ch) { return ch == U'é' ? 7 : 6; };
  const std::vector<TooltipLine> plain{std::string("ab"), std::string("abc")};
  // The widest line decides, 3 * 6 = 18 against 2 * 6 = 12, and the second argument is a lower
  // bound on the result.
  EXPECT_EQ(tooltip_width(plain, 0, advance), 18);
  EXPECT_EQ(tooltip_width(plain, 200, advance), 200);
  const std::vector<TooltipLine> spans{std::vector<TooltipSpan>{{"abc", 1}, {"é", 0}}};
  // A span's number is added to the advance of each character: 3 * (6 + 1) + 7 = 28.
  EXPECT_EQ(tooltip_width(spans, 0, advance), 18 + 3 + 7);
  const std::vector<TooltipLine> wide{std::vector<TooltipSpan>{{"abc", 2147483647}}};
  // The sum is 6442450959, which would overflow 32-bit arithmetic.
  EXPECT_EQ(tooltip_width(wide, 0, advance), 3 * (6 + std::int64_t{2147483647}));
  EXPECT_EQ(tooltip_width({}, 12, advance), 12);
}

TEST(ClientGeometryTest, FallingBlockModels) {
  const std::vector<FallingBlockKind> kinds{FallingBlockKind::Gravel, FallingBlockKind::Sand,
                                            FallingBlockKind::RedSand};
  const auto models = falling_block_models(kinds, [](std::string_view id) { return std::string(id); });
  EXPECT_EQ(models, (std::vector<std::string>{"voxelmoor:gravel", "voxelmoor:sand", "voxelmoor:red_sand"}));
}

TEST(ClientGeometryTest, SunriseFanAndEndSky) {
  const Vec4 centre{0, 100, 0, 1};
  const std::vector<Vec4> fan = sunrise_fan(centre, 0, kFanSegments);
  ASSERT_EQ(fan.size(), 48u);
  EXPECT_EQ(fan[0], centre);
  EXPECT_EQ(fan[1], (Vec4{0, 120, -40, 0}));
  EXPECT_EQ(fan[4], fan[2]);  // each segment starts where the last ended
  // Index 13 is the first rim point of segment 4, a quarter of the way round the 16 segments.
  const Vec4 quarter = fan[4 * 3 + 1];
  EXPECT_NEAR(quarter.x, 120, 1e-3);
  EXPECT_NEAR(quarter.y, 0, 1e-2);
  EXPECT_NEAR(quarter.z, 0, 1e-2);
  EXPECT_EQ(sunrise_fan(centre, 4, 1)[1], quarter);

  const std::array<Vec3, 4> corners{{{-100, -100, -100}, {-100, -100, 100}, {100, -100, 100}, {100, -100, -100}}};
  const std::array<Vec2, 4> uvs{{{0, 0}, {0, 16}, {16, 16}, {16, 0}}};
  std::vector<Mat4> faces(6, Mat4::identity());
  faces[1] = Mat4::translation({1, 2, 3});
  const std::vector<SkyVertex> box = end_sky_box(faces, corners, uvs);
  ASSERT_EQ(box.size(), 36u);
  // box[2] and box[5] end the two triangles of face 0. box[9] opens the second triangle of face 1:
  // corner 0 at (-100, -100, -100), moved by (1, 2, 3).
  EXPECT_EQ(box[2], (SkyVertex{corners[2], uvs[2]}));
  EXPECT_EQ(box[5], (SkyVertex{corners[3], uvs[3]}));
  EXPECT_EQ(box[6 + 3].position, (Vec3{-99, -98, -97}));
}

TEST(ClientGeometryTest, GroundItemMatrices) {
  Mat4 a = Mat4::identity();
  a.m[0][0] = 2;  // scales x
  Mat4 c = Mat4::translation({0, 1, 0});
  const std::vector<Vec3> offsets{{0, 0, 0}, {1, 0, 0}};
  const std::vector<Mat4> matrices = ground_item_matrices(a, c, offsets);
  ASSERT_EQ(matrices.size(), 2u);
  // C first, then T(p), then A: the offset is scaled too.
  EXPECT_EQ(transform_point(matrices[1], {0, 0, 0}), (Vec3{2, 1, 0}));
  EXPECT_EQ(transform_point(matrices[0], {1, 0, 0}), (Vec3{2, 1, 0}));
}

TEST(ClientGeometryTest, PlayerPreview) {
  ModelPart part;
  part.pivot = {0, 16, 0};
  part.faces.push_back(
      {{{{0, 0, 0}, {16, 0, 0}, {16, 16, 0}, {0, 16, 0}}}, {{{8, 8}, {16, 8}, {16, 16}, {8, 16}}}, {0, 0, 1}});
  // A zero normal must come out as zero; dividing it by its own length would give NaN.
  part.faces.push_back({{}, {}, {0, 0, 0}});
  PreviewPose pose;
  pose.scale = {2, 2, 2};
  pose.translation = {0, 0, 5};
  pose.second = axis_angle({0, 1, 0}, std::numbers::pi_v<float>);  // half a turn about y
  const std::vector<PreviewVertex> vertices = preview_vertices(part, pose);
  ASSERT_EQ(vertices.size(), 8u);
  EXPECT_EQ(vertices[0].uv, (Vec2{0.125f, 0.125f}));
  // Corner (16, 0, 0) plus the pivot is (16, 16, 0), or (1, 1, 0) at 16 units to one. Scaling
  // gives (2, 2, 0), the half turn (-2, 2, 0), and the translation, applied last, (-2, 2, 5).
  EXPECT_NEAR(vertices[1].position.x, -2, 1e-6);
  EXPECT_NEAR(vertices[1].position.y, 2, 1e-6);
  EXPECT_NEAR(vertices[1].position.z, 5, 1e-6);
  EXPECT_NEAR(vertices[0].normal.z, -1, 1e-6);
  EXPECT_NEAR(vertices[0].normal.x, 0, 1e-6);
  EXPECT_EQ(vertices[4].normal, (Vec3{0, 0, 0}));
}

}  // namespace
}  // namespace loam
