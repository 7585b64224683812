/*
 * Pins the box geometry of the player's skin and armour: which face sits at which index, where its
 * corners lie around the part's pivot and which texture rectangle it shows. Faces come in runs of
 * six per box, so the tests pick a box by its offset and reduce it to bounds with extent. Code
 * that draws a single arm finds it by the same offsets, so the order is part of the contract. The
 * last test checks that the shared tables are built once and equal freshly built ones.
 */
#include "render/items/player_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <thread>
#include <vector>

namespace loam {
namespace {

// The starting values are inverted so that the first corner replaces both ends. An empty span
// leaves each min above its max.
struct Extent {
  float min_x = 1e9f, max_x = -1e9f, min_y = 1e9f, max_y = -1e9f, min_z = 1e9f, max_z = -1e9f;
  float min_u = 1e9f, max_u = -1e9f, min_v = 1e9f, max_v = -1e9f;
};

// Bounds are in the part's own space, since the pivot is not added.
Extent extent(std::span<const PlayerModelFace> faces) {
  Extent e;
  for (const PlayerModelFace& face : faces) {
    for (const ModelVertex& c : face.corners) {
      e.min_x = std::min(e.min_x, c.x), e.max_x = std::max(e.max_x, c.x);
      e.min_y = std::min(e.min_y, c.y), e.max_y = std::max(e.max_y, c.y);
      e.min_z = std::min(e.min_z, c.z), e.max_z = std::max(e.max_z, c.z);
      e.min_u = std::min(e.min_u, c.u), e.max_u = std::max(e.max_u, c.u);
      e.min_v = std::min(e.min_v, c.v), e.max_v = std::max(e.max_v, c.v);
    }
  }
  return e;
}

TEST(PlayerModel, SkinModelListsTwelveFacesPerPartBaseThenOuter) {
  for (const bool slim : {false, true}) {
    const auto faces = player_model::build_skin_model(slim);
    ASSERT_EQ(faces.size(), 72u);
    for (std::size_t i = 0; i < faces.size(); ++i) {
      // Twelve faces per part, six per layer: face 31 is part 2, and 31 % 12 = 7 puts it in the
      // outer layer.
      EXPECT_EQ(faces[i].part, static_cast<BodyPart>(i / 12)) << i;
      EXPECT_EQ(faces[i].layer, (i % 12) / 6) << i;
    }
    EXPECT_EQ(faces[24].pivot, (Vec3{-5, 2, 0}));
    EXPECT_EQ(faces[60].pivot, (Vec3{1.9f, 12, 0}));
  }
}

TEST(PlayerModel, WideHeadFrontFaceIsCutFromTheFaceRegion) {
  // Copied out of the temporary vector, so the span below points at a live object.
  const PlayerModelFace front = player_model::build_skin_model(false)[3];
  EXPECT_EQ(front.normal, (Vec3{0, 0, -1}));
  const Extent e = extent(std::span(&front, 1));
  EXPECT_EQ(e.min_u * 64, 8);
  EXPECT_EQ(e.max_u * 64, 16);
  EXPECT_EQ(e.min_v * 64, 8);
  EXPECT_EQ(e.max_v * 64, 16);
  EXPECT_EQ(e.min_x, -4);
  EXPECT_EQ(e.max_x, 4);
  EXPECT_EQ(e.min_y, -8);
  EXPECT_EQ(e.max_y, 0);
  EXPECT_EQ(e.min_z, -4);
  EXPECT_EQ(e.max_z, -4);
  // Corner order: the texture's top right goes with the box's +x top.
  EXPECT_EQ(front.corners[0], (ModelVertex{16.0f / 64, 8.0f / 64, 4, -8, -4}));
}

TEST(PlayerModel, ArmWidthAndOuterLayerInflation) {
  const auto wide = player_model::build_skin_model(false);
  const auto slim = player_model::build_skin_model(true);
  // Offset 24 is the right arm's base box and 36 the left arm's. The slim arm loses its pixel on
  // the side away from the body: the right one at min x, the left one at max x.
  const Extent wide_arm = extent(std::span(wide).subspan(24, 6));
  const Extent slim_arm = extent(std::span(slim).subspan(24, 6));
  EXPECT_EQ(wide_arm.min_x, -3);
  EXPECT_EQ(wide_arm.max_x, 1);
  EXPECT_EQ(slim_arm.min_x, -2);
  EXPECT_EQ(slim_arm.max_x, 1);
  const Extent slim_left = extent(std::span(slim).subspan(36, 6));
  EXPECT_EQ(slim_left.min_x, -1);
  EXPECT_EQ(slim_left.max_x, 2);

  const Extent outer_head = extent(std::span(wide).subspan(6, 6));
  EXPECT_EQ(outer_head.min_x, -4.5f);
  EXPECT_EQ(outer_head.max_x, 4.5f);
  EXPECT_EQ(outer_head.min_z, -4.5f);
  EXPECT_EQ(outer_head.max_z, 4.5f);
  EXPECT_EQ(outer_head.min_y, -8.5f);
  EXPECT_EQ(outer_head.max_y, 0.5f);
  // The inflation moves corners, not the texture rectangle: the hat region starts at u 32.
  EXPECT_EQ(outer_head.min_u * 64, 32);
  EXPECT_EQ(outer_head.max_u * 64, 64);
}

TEST(PlayerModel, MirroredEquipmentBoxReflectsXAndReversesCorners) {
  const auto chest = player_model::build_equipment_model(1);
  ASSERT_EQ(chest.size(), 18u);
  std::vector<PlayerModelFace> plain;
  player_model::equipment_box(plain, BodyPart::LeftArm, {5, 2, 0}, {-1, -2, -2}, {4, 12, 4}, {40, 16}, 1.0f, false);
  const std::span<const PlayerModelFace> left_arm = std::span(chest).subspan(12, 6);
  EXPECT_EQ(left_arm[2].normal, (Vec3{1, 0, 0}));
  EXPECT_EQ(left_arm[4].normal, (Vec3{-1, 0, 0}));
  for (std::size_t f = 0; f < 6; ++f) {
    EXPECT_EQ(left_arm[f].part, BodyPart::LeftArm);
    EXPECT_EQ(left_arm[f].pivot, (Vec3{5, 2, 0}));
    for (std::size_t i = 0; i < 4; ++i) {
      const ModelVertex& m = left_arm[f].corners[i];
      // A reflection turns the winding round, so the mirrored box lists its corners backwards to
      // keep its faces outward.
      const ModelVertex& p = plain[f].corners[3 - i];
      EXPECT_EQ(m.u, p.u);
      EXPECT_EQ(m.v, p.v);
      // Reflection about the box's middle, x' = 2 - x. Inflated by 1 the box spans -2 to 4, and -2
      // maps to 4.
      EXPECT_EQ(m.x, 2 * -1 + 4 - p.x) << f << "," << i;
      EXPECT_EQ(m.y, p.y);
      EXPECT_EQ(m.z, p.z);
    }
  }
}

TEST(PlayerModel, EquipmentSlotsUseHalfHeightTextures) {
  // Boxes per slot, six faces each: 12, 18, 18 and 12 faces.
  const std::array<std::size_t, 4> boxes = {2, 3, 3, 2};
  float highest_v = 0;
  for (std::uint8_t slot = 0; slot < 4; ++slot) {
    const auto faces = player_model::build_equipment_model(slot);
    EXPECT_EQ(faces.size(), boxes[slot] * 6);
    for (const PlayerModelFace& face : faces) EXPECT_EQ(face.layer, 0);
    highest_v = std::max(highest_v, extent(faces).max_v);
  }
  // The body's sides end at texture row 16 + 4 + 12 = 32, the bottom of a 64 by 32 texture.
  EXPECT_EQ(highest_v, 1.0f);
  // Boots: inflation 0.9 on the leg boxes.
  const Extent feet = extent(player_model::build_equipment_model(3));
  EXPECT_FLOAT_EQ(feet.min_x, -2.9f);
  EXPECT_FLOAT_EQ(feet.max_y, 12.9f);
}

TEST(PlayerModel, SharedTablesAreBuiltOnceForAllThreads) {
  std::vector<const std::vector<PlayerModelFace>*> seen(8);
  std::vector<const void*> equipment(8);
  {
    // jthread joins in its destructor, so leaving this scope waits for all writes. Each thread
    // fills its own elements, and i is captured by copy because the loop changes it.
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      threads.emplace_back([&, i] {
        seen[i] = &player_model::skin_model(true);
        equipment[i] = &player_model::equipment_model();
      });
    }
  }
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // Addresses are compared, not contents: equal tables built twice would fail here.
    EXPECT_EQ(seen[i], seen[0]);
    EXPECT_EQ(equipment[i], equipment[0]);
  }
  EXPECT_EQ(*seen[0], player_model::build_skin_model(true));
  EXPECT_NE(&player_model::skin_model(false), seen[0]);
  EXPECT_EQ(player_model::skin_model(false), player_model::build_skin_model(false));
  EXPECT_EQ(player_model::equipment_model()[2], player_model::build_equipment_model(2));
}

}  // namespace
}  // namespace loam
