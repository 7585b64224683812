/*
 * Checks the software drawing of the player from the bottom up: single triangles with texture,
 * depth and clipping, then the pose, shading, armour and held items of the inventory preview, and
 * last the vertices of the first-person arm. Separate tests pin the numbers that preview_pose and
 * face_shade give; the drawing tests then use those functions to work out the pixel they expect,
 * so pose arguments there must match the draw call's. Larger depth is nearer and screen y runs
 * down. Rasterized triangles share a depth array, so the order of draws matters where depths are
 * equal.
 */
#include "render/items/player_preview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "render/items/item_models.h"
#include "render/items/player_model.h"

namespace loam {
namespace {

// Depth grows towards the viewer, so minus infinity is an empty pixel that any finite depth may
// cover.
constexpr float kFar = -std::numeric_limits<float>::infinity();

// The depth array has one value per pixel of clip, here 16 * 16 = 256. A test that changes clip
// must resize depth too.
struct Picture {
  Canvas canvas{16, 16};
  std::vector<float> depth = std::vector<float>(256, kFar);
  ClipRect clip{0, 0, 16, 16};

  void draw(const GuiImage& texture, const std::array<ScreenVertex, 3>& triangle, float shade = 1.0f, Tint tint = {}) {
    player_preview::rasterize_triangle(canvas, texture, depth, clip, triangle, shade, tint);
  }
  // The canvas keeps red in bits 16 to 23, while texture values keep it in the low byte: texture
  // 0xFF000010 reads back here as 0x10.
  std::uint32_t red(int x, int y) const { return (canvas.pixel(x, y) >> 16) & 0xFF; }
  std::uint32_t alpha(int x, int y) const { return canvas.pixel(x, y) >> 24; }
};

// Two triangles covering the whole 16 by 16 canvas at one depth.
std::array<std::array<ScreenVertex, 3>, 2> full_square(float depth) {
  // Each vertex is x, y, u, v, depth. The triangles share the diagonal from (16, 0) to (0, 16).
  return {{{{{0, 0, 0, 0, depth}, {16, 0, 1, 0, depth}, {0, 16, 0, 1, depth}}},
           {{{16, 0, 1, 0, depth}, {16, 16, 1, 1, depth}, {0, 16, 0, 1, depth}}}}};
}

TEST(RasterizeTriangle, HalfSquareCoversTheDiagonalAndAbove) {
  Picture picture;
  picture.draw(GuiImage::filled(1, 1, 0xFF0000FF), {{{0, 0, 0, 0, 0}, {16, 0, 0, 0, 0}, {0, 16, 0, 0, 0}}});
  for (int row = 0; row < 16; ++row) {
    for (int col = 0; col < 16; ++col) {
      // The centre of pixel (15, 0) is (15.5, 0.5), exactly on the long edge since the sum is 16,
      // and it is drawn. Pixel (15, 1) sums to 17 and stays empty.
      EXPECT_EQ(picture.alpha(col, row), col + row <= 15 ? 255u : 0u) << col << "," << row;
    }
  }
}

TEST(RasterizeTriangle, DegenerateTriangleDrawsNothing) {
  Picture picture;
  // The three points lie on one line, so the area is zero and there are no weights to interpolate
  // with.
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
  // On two texels, 0.49 gives 0.98 and texel 0, 0.5 gives exactly 1 and texel 1. 1.0 gives 2, past
  // the end, and is held at texel 1.
  for (const Case c : {Case{1.0f, 0x20}, Case{-0.2f, 0x10}, Case{0.49f, 0x10}, Case{0.5f, 0x20}}) {
    Picture picture;
    for (const auto& triangle : full_square(0.0f)) {
      auto flat = triangle;
      // One u at all three corners makes the interpolated value the same at whichever pixel is
      // read.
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
  // A hole that wrote its depth would hide whatever is drawn behind it later.
  for (float d : hole.depth) EXPECT_EQ(d, kFar);

  Picture drawn;
  // 0x1A is 26, the lowest alpha that is drawn; 0x19 above is 25.
  for (const auto& t : full_square(1.0f)) drawn.draw(GuiImage::filled(1, 1, 0x1A0000FF), t);
  EXPECT_NE(drawn.canvas.pixel(3, 3), 0u);
  EXPECT_EQ(drawn.depth[3 * 16 + 3], 1.0f);
}

TEST(RasterizeTriangle, EqualDepthDrawsOverAndFartherDoesNot) {
  Picture picture;
  for (const auto& t : full_square(0.5f)) picture.draw(GuiImage::filled(1, 1, 0xFF000010), t);
  // The later draw wins at equal depth. Armour layers rely on this, as layers of one slot share
  // the same boxes.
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
  // From a texture red of 200: doubled it is 400, held at 255; halved, 100; negated, held at 0.
  for (const Case c : {Case{1.0f, {2, 1, 1}, 255}, Case{0.5f, {1, 1, 1}, 100}, Case{1.0f, {-1, 1, 1}, 0}}) {
    Picture picture;
    for (const auto& t : full_square(0.0f)) picture.draw(GuiImage::filled(1, 1, 0xFF0000C8), t, c.shade, c.tint);
    EXPECT_EQ(picture.red(0, 0), c.red) << c.shade;
  }
}

TEST(RasterizeTriangle, ClipRectangleBoundsTheDrawnPixels) {
  Picture picture;
  picture.clip = {4, 2, 3, 5};
  // Depth is sized by the clip's width and height, 3 * 5, not by the canvas.
  picture.depth.assign(15, kFar);
  for (const auto& t : full_square(0.0f)) picture.draw(GuiImage::filled(1, 1, 0xFFFFFFFF), t);
  for (int row = 0; row < 16; ++row) {
    for (int col = 0; col < 16; ++col) {
      const bool inside = col >= 4 && col < 7 && row >= 2 && row < 7;
      EXPECT_EQ(picture.alpha(col, row), inside ? 255u : 0u) << col << "," << row;
    }
  }
}

// The inventory preview.

constexpr float kPi = 3.14159265358979323846f;

// A quaternion holds the sine and cosine of half the angle, w last.
Quat about_z(float a) { return {0, 0, std::sin(a / 2), std::cos(a / 2)}; }
Quat about_x(float a) { return {std::sin(a / 2), 0, 0, std::cos(a / 2)}; }

// Compares component by component, so a quaternion and its negative differ here although they
// stand for the same rotation.
void expect_quat_near(Quat a, Quat b) {
  EXPECT_NEAR(a.x, b.x, 1e-7f);
  EXPECT_NEAR(a.y, b.y, 1e-7f);
  EXPECT_NEAR(a.z, b.z, 1e-7f);
  EXPECT_NEAR(a.w, b.w, 1e-7f);
}

// Base-layer regions of the skin in distinct colours; the outer layer's regions stay transparent.
PlayerSkin region_skin(bool slim = false) {
  PlayerSkin skin{GuiImage::blank(64, 64), slim};
  const auto fill = [&](std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1, std::uint32_t rgba) {
    for (std::uint32_t y = y0; y < y1; ++y)
      for (std::uint32_t x = x0; x < x1; ++x) skin.image.set_rgba(x, y, rgba);
  };
  // Order matters: each front region overwrites part of the grey painted just before it.
  fill(0, 0, 32, 16, 0xFF404040);    // head
  fill(8, 8, 16, 16, 0xFF0000E6);    // head front: red 230
  fill(0, 16, 56, 32, 0xFF404040);   // legs, body, right arm
  fill(20, 20, 28, 32, 0xFF00C800);  // body front: green 200
  fill(16, 48, 48, 64, 0xFF404040);  // left leg and left arm
  return skin;
}

// These read canvas pixels; in texture values red and blue are the other way round.
std::uint32_t stored_red(std::uint32_t pixel) { return (pixel >> 16) & 0xFF; }
std::uint32_t stored_green(std::uint32_t pixel) { return (pixel >> 8) & 0xFF; }
std::uint32_t stored_blue(std::uint32_t pixel) { return pixel & 0xFF; }

TEST(InventoryPreview, PoseFollowsPointerAndTick) {
  const auto centre = player_preview::preview_pose(0, 0, 50, 43, 0, false, false);
  // The middle of the preview box, which spans x 26 to 75 and y 8 to 78 for a panel at the origin.
  EXPECT_EQ(centre.view.centre_x, 50.5f);
  EXPECT_EQ(centre.view.centre_y, 43.0f);
  // Half a turn about z, taken in 32-bit floats.
  EXPECT_EQ(centre.view.a.z, 1.0f);
  EXPECT_FLOAT_EQ(centre.view.a.w, -4.371139e-8f);
  // Tick 0: the arms swing out by 0.1 radians either way.
  expect_quat_near(centre.right_arm, about_z(0.1f));
  expect_quat_near(centre.left_arm, about_z(-0.1f));
  const auto raised = player_preview::preview_pose(0, 0, 50, 43, 0, true, false);
  // The first flag tilts the right arm by a tenth of pi about x and leaves the left arm alone. The
  // order of the two factors matters.
  expect_quat_near(raised.right_arm, about_z(0.1f) * about_x(-0.31415927f));
  expect_quat_near(raised.left_arm, about_z(-0.1f));

  // Far to one side, the body turns by nearly 20 degrees times a quarter turn; the head as much again.
  const auto aside = player_preview::preview_pose(0, 0, -100000, 43, 0, false, false);
  const float body = 2 * std::asin(aside.view.b.y);
  // About 0.548 radians, or 31 degrees. The quarter turn is approached but not reached, which the
  // tolerance allows for.
  EXPECT_NEAR(body, -0.34906584f * kPi / 2, 1e-3f);
  EXPECT_NEAR(2 * std::asin(aside.head.y), 0.34906584f * kPi / 2, 1e-3f);
}

// The pose with the pointer exactly at the centre, which whole pixels cannot reach in x: the pointer
// at pixel 50 is half a pixel left of the centre 50.5.
player_preview::PreviewPose centred_pose() {
  auto pose = player_preview::preview_pose(0, 0, 50, 43, 0, false, false);
  // view.b and head carry the turns that follow the pointer; the half turn in view.a stays.
  pose.view.b = Quat{};
  pose.head = Quat{};
  return pose;
}

TEST(InventoryPreview, HeadFacesAreShadedByTheTwoLights) {
  const auto pose = centred_pose();
  EXPECT_NEAR(player_preview::face_shade(pose.view, pose.head, {0, 0, -1}), 0.820084f, 1e-5f);
  // Model y runs down, so this is the top of the head, at full brightness. The underside below
  // gets 0.4, the same value expected further down for a face without a normal.
  EXPECT_EQ(player_preview::face_shade(pose.view, pose.head, {0, -1, 0}), 1.0f);
  EXPECT_NEAR(player_preview::face_shade(pose.view, pose.head, {0, 1, 0}), 0.4f, 1e-6f);
}

TEST(InventoryPreview, DrawsSkinInsideThePreviewBox) {
  Canvas canvas(120, 100);
  const PlayerSkin skin = region_skin();
  player_preview::draw_inventory_preview(canvas, skin, 0, 0, 50, 43, 0, {}, {});
  const auto pose = player_preview::preview_pose(0, 0, 50, 43, 0, false, false);
  // The head's front, about (50, 19), and the body's front, about (50, 38).
  const float head = player_preview::face_shade(pose.view, pose.head, {0, 0, -1});
  // The cast drops the fraction, and the exact comparison holds because drawing does so too.
  EXPECT_EQ(stored_red(canvas.pixel(50, 19)), static_cast<std::uint32_t>(230 * head));
  const float body = player_preview::face_shade(pose.view, Quat{}, {0, 0, -1});
  EXPECT_EQ(stored_green(canvas.pixel(50, 38)), static_cast<std::uint32_t>(200 * body));
  for (std::int32_t y = 0; y < canvas.height; ++y) {
    for (std::int32_t x = 0; x < canvas.width; ++x) {
      // A box of 49 by 70 pixels. The canvas is larger on all sides so that stray pixels would
      // show.
      const bool inside = x >= 26 && x < 75 && y >= 8 && y < 78;
      if (!inside) {
        ASSERT_EQ(canvas.pixel(x, y), 0u) << x << "," << y;
      }
    }
  }
  // A panel near the canvas edge clips at the canvas.
  Canvas small(40, 30);
  // The box moves to x 6 to 55 and y -2 to 68, past the canvas at the top, right and bottom. Pixel
  // (30, 9) is the head pixel (50, 19) moved by the same offset.
  player_preview::draw_inventory_preview(small, skin, -20, -10, 30, 33, 5, {}, {});
  EXPECT_NE(small.pixel(30, 9), 0u);
}

TEST(InventoryPreview, EquipmentLayersCoverTheSkinInListOrder) {
  const PlayerSkin skin = region_skin();
  const auto layer = [](std::uint32_t rgba, Tint tint) {
    return EquipmentLayer{Shared<GuiImage>::make(GuiImage::filled(64, 32, rgba)), tint};
  };
  const auto pose = player_preview::preview_pose(0, 0, 50, 43, 0, false, false);
  const float front = player_preview::face_shade(pose.view, Quat{}, {0, 0, -1});

  WornEquipment worn;
  // Slot 1 covers the body and arms. The tint halves the texture's red of 200, and no green of the
  // skin shows through.
  worn[1].push_back(layer(0xFF0000C8, {0.5f, 1, 1}));
  Canvas one(120, 100);
  player_preview::draw_inventory_preview(one, skin, 0, 0, 50, 43, 0, {}, worn);
  EXPECT_EQ(stored_red(one.pixel(50, 38)), static_cast<std::uint32_t>(200 * front * 0.5f));
  EXPECT_EQ(stored_green(one.pixel(50, 38)), 0u);

  // Same boxes and same depth as the first layer, so list order alone decides which is seen.
  worn[1].push_back(layer(0xFFC80000, {1, 1, 1}));
  Canvas two(120, 100);
  player_preview::draw_inventory_preview(two, skin, 0, 0, 50, 43, 0, {}, worn);
  EXPECT_EQ(stored_red(two.pixel(50, 38)), 0u);
  EXPECT_EQ(stored_blue(two.pixel(50, 38)), static_cast<std::uint32_t>(200 * front));

  // A helmet covers the head's front; an empty texture handle is passed over.
  WornEquipment helmet;
  // The empty layer comes first, so skipping it must not end the walk over the list.
  helmet[0].push_back(EquipmentLayer{});
  helmet[0].push_back(layer(0xFFC80000, {1, 1, 1}));
  Canvas head(120, 100);
  player_preview::draw_inventory_preview(head, skin, 0, 0, 50, 43, 0, {}, helmet);
  EXPECT_EQ(stored_red(head.pixel(50, 19)), 0u);
  EXPECT_NE(stored_blue(head.pixel(50, 19)), 0u);
}

// One quad over the whole item at z = 0.5, facing +z, in one colour.
ItemModel square_item(std::uint32_t rgba, const DisplayTransform& right) {
  ItemModel model;
  ItemQuad quad;
  RgbaImage image = RgbaImage::blank(1, 1);
  // Bytes are stored low first, red to alpha: 0xFF0000C8 becomes C8, 00, 00, FF.
  for (int i = 0; i < 4; ++i) image.pixels[i] = static_cast<std::uint8_t>(rgba >> (8 * i));
  quad.sprite = Shared<RgbaImage>::make(std::move(image));
  // Model corners are u, v, x, y, z, unlike screen vertices, which start with x and y.
  quad.corners = {{{0, 0, 0, 0, 0.5f}, {1, 0, 1, 0, 0.5f}, {1, 1, 1, 1, 0.5f}, {0, 1, 0, 1, 0.5f}}};
  quad.normal = {0, 0, 1};
  model.quads.push_back(quad);
  model.display[0] = right;
  model.display[1] = right;
  return model;
}

TEST(InventoryPreview, HeldItemPointsFollowTheHand) {
  const DisplayTransform plain;
  const Vec3 centre{0.5f, 0.5f, 0.5f};
  // With the arm unturned the centre of the item sits at the hand offset turned by the hand rotation.
  const Quat hand{3.090862e-8f, 0.70710677f, -0.70710677f, -3.090862e-8f};
  // The hand rotation is a half turn about (0, 1, -1), which takes the offset to (-0.0625, 0.625,
  // -0.125). Adding the arm's pivot (-5, 2, 0) / 16 gives (-0.375, 0.75, -0.125).
  const Vec3 expected = projection::rotate_vector(hand, {1.0f / 16, 0.125f, -0.625f}) + Vec3{-0.3125f, 0.125f, 0};
  const Vec3 right = player_preview::held_item_point(centre, 0, false, Quat{}, plain);
  EXPECT_NEAR(right.x, expected.x, 1e-6f);
  EXPECT_NEAR(right.y, expected.y, 1e-6f);
  EXPECT_NEAR(right.z, expected.z, 1e-6f);
  // A slim arm moves the item 1/32 block towards the body on either side.
  for (const std::uint8_t side : {0, 1}) {
    const Vec3 wide = player_preview::held_item_point(centre, side, false, about_z(0.1f), plain);
    const Vec3 slim = player_preview::held_item_point(centre, side, true, about_z(0.1f), plain);
    // The slim arm is a pixel narrower on one side, so its middle moves by half a pixel, 1/32
    // block. The equal y shows that the shift is not turned by the arm's swing.
    EXPECT_FLOAT_EQ(slim.x - wide.x, side == 0 ? 1.0f / 32 : -1.0f / 32);
    EXPECT_EQ(slim.y, wide.y);
  }
  // The projection keeps the texture coordinates.
  const auto pose = centred_pose();
  const ScreenVertex v =
      player_preview::project_held_corner(pose.view, {0.25f, 0.75f, 0.5f, 0.5f, 0.5f}, 0, false, Quat{}, plain);
  EXPECT_EQ(v.u, 0.25f);
  EXPECT_EQ(v.v, 0.75f);
  EXPECT_NEAR(v.x, pose.view.centre_x + 30 * right.x, 1e-4f);
  // 30 pixels to a block. With right.y at 0.75 the point lands 30 * 0.2115, about 6.3 pixels,
  // below the centre.
  EXPECT_NEAR(v.y, pose.view.centre_y + 30 * (right.y - 1.501f + 0.9625f), 1e-4f);
  EXPECT_NEAR(v.depth, -right.z, 1e-6f);
}

TEST(InventoryPreview, HeldItemIsShadedFromItsCornersAndScale) {
  const auto pose = player_preview::preview_pose(0, 0, 50, 43, 0, false, false);
  // Turned to face the viewer.
  DisplayTransform facing;
  facing.rotation = {90, 0, 0};
  struct Case {
    std::array<float, 3> scale;
    bool flat;
  };
  // A z scale of 0 leaves the square visible but without a normal, so it must come out at 0.4: a
  // red of 80.
  for (const Case c : {Case{{0.5f, 0.5f, 0.5f}, false}, Case{{0.5f, 0.5f, 0.0f}, true}}) {
    DisplayTransform transform = facing;
    transform.scale = c.scale;
    const ItemModel model = square_item(0xFF0000C8, transform);
    Canvas canvas(120, 100);
    // A std::array of floats starts with indeterminate values, so it must be filled before
    // drawing.
    std::array<float, player_preview::kDepthValues> depth;
    depth.fill(-std::numeric_limits<float>::infinity());
    const ClipRect clip{26, 8, 49, 70};
    player_preview::draw_held_item(canvas, depth, clip, pose.view, false, 0, pose.right_arm, model);
    float sx = 0, sy = 0;
    for (const ModelVertex& corner : model.quads[0].corners) {
      const ScreenVertex v =
          player_preview::project_held_corner(pose.view, corner, 0, false, pose.right_arm, transform);
      // The mean of the four corners is the square's middle on screen, well inside its edges.
      sx += v.x / 4;
      sy += v.y / 4;
    }
    // The normal: the quad's +z turned like the item, or none for an item flattened along it.
    float shade = 0.4f;
    if (!c.flat) {
      // Two points one unit apart along z: their difference drops the offsets and leaves the
      // turned normal. The arm's rotation is already in it, hence the plain Quat{} below.
      const Vec3 a = player_preview::held_item_point({0.5f, 0.5f, 0.5f}, 0, false, pose.right_arm, facing);
      const Vec3 b = player_preview::held_item_point({0.5f, 0.5f, 1.5f}, 0, false, pose.right_arm, facing);
      shade = player_preview::face_shade(pose.view, Quat{}, normalized(b - a));
    }
    const std::uint32_t pixel = canvas.pixel(static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy));
    EXPECT_EQ(stored_red(pixel), static_cast<std::uint32_t>(200 * shade)) << c.flat;
  }
}

TEST(InventoryPreview, HeldItemsAreDrawnOverTheSkin) {
  const PlayerSkin skin = region_skin();
  DisplayTransform facing;
  facing.rotation = {90, 0, 0};
  const auto model = Shared<ItemModel>::make(square_item(0xFFC80000, facing));
  PreviewHands hands;
  hands.right = model;
  Canvas with(120, 100), without(120, 100);
  player_preview::draw_inventory_preview(with, skin, 0, 0, 50, 43, 0, hands, {});
  player_preview::draw_inventory_preview(without, skin, 0, 0, 50, 43, 0, {}, {});
  std::size_t blue = 0;
  for (std::size_t i = 0; i < with.pixels.size(); ++i) {
    if (with.pixels[i] != without.pixels[i]) {
      EXPECT_NE(stored_blue(with.pixels[i]), 0u);
      ++blue;
    }
  }
  // Without this the loop would pass if no item were drawn at all.
  EXPECT_GT(blue, 0u);
}

// The first-person arm.

TEST(ArmVertices, EachArmIsTwelveFacesOfItsPart) {
  for (const bool slim : {false, true}) {
    const auto& faces = player_model::skin_model(slim);
    for (const std::uint8_t side : {0, 1}) {
      const auto vertices = player_preview::pose_vertices(slim, side);
      ASSERT_EQ(vertices.size(), 72u);
      const float c = side == 0 ? 0.05f : -0.05f;
      // Half of 0.1 radians, the arm swing of the preview at tick 0, with the sign changed for the
      // left arm.
      const Quat tilt{0, 0, std::sin(c), std::cos(c)};
      // Parts 2 and 3 are the arms, so the runs start at faces 24 and 36.
      const std::size_t first = (2 + side) * 12;
      for (std::size_t f = 0; f < 12; ++f) {
        const PlayerModelFace& face = faces[first + f];
        // Each face is split into two triangles along the diagonal from corner 0 to corner 2.
        const std::array<std::size_t, 6> order = {0, 1, 2, 0, 2, 3};
        for (std::size_t k = 0; k < 6; ++k) {
          const ArmVertex& v = vertices[f * 6 + k];
          const ModelVertex& corner = face.corners[order[k]];
          // The tilt turns about the pivot, so the pivot is added afterwards; 16 pixels make a
          // block.
          const Vec3 p = (face.pivot + projection::rotate_vector(tilt, {corner.x, corner.y, corner.z})) / 16.0f;
          EXPECT_EQ(v.uv, (std::array<float, 2>{corner.u, corner.v}));
          EXPECT_FLOAT_EQ(v.position[0], p.x);
          EXPECT_FLOAT_EQ(v.position[1], p.y);
          EXPECT_FLOAT_EQ(v.position[2], p.z);
          EXPECT_EQ(v.tint, (std::array<float, 3>{1, 1, 1}));
          EXPECT_EQ(v.light, 0xFFFFFFFFu);
        }
      }
    }
  }
}

TEST(ArmVertices, ShadeOfTheTiltedFaces) {
  const auto right = player_preview::pose_vertices(false, 0);
  // The face's normal is the y axis tilted by 0.1. The sum is about 0.8206, giving 0.6 + 0.3282 =
  // 0.9282. The absolute value is why opposite faces match.
  const float expected = 0.6f + 0.4f * std::fabs(0.16169041f * std::sin(0.1f) + 0.80845207f * std::cos(0.1f));
  EXPECT_NEAR(right[0].shade, expected, 1e-6f);
  EXPECT_NEAR(right[0].shade, 0.928f, 1e-3f);
  // Opposite faces are equally bright; each face's six vertices share one shade.
  EXPECT_EQ(right[0].shade, right[6].shade);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(right[i].shade, right[0].shade);
  // The wide right arm's base box spans x -8/16 to -4/16 before the tilt; the tilt moves it by
  // less than a pixel at the hand.
  float lo = 1, hi = -1;
  // The first 36 vertices are the base box. The limits come from pivot -5 with corners at -3 and
  // 1; the inflated outer layer would widen them.
  for (std::size_t i = 0; i < 36; ++i) lo = std::min(lo, right[i].position[0]), hi = std::max(hi, right[i].position[0]);
  EXPECT_NEAR(lo, -8.0f / 16, 0.1f);
  EXPECT_NEAR(hi, -4.0f / 16, 0.1f);
}

}  // namespace
}  // namespace loam
