// One frame of the inventory player preview: the skin, one armour layer in each slot and two held
// generated items, posed, projected and rasterised. Beside it, the same triangles handed straight to
// the rasteriser, already projected and shaded: posing and projection should keep the frame within
// 2x of that baseline in the same run.

#include <benchmark/benchmark.h>

#include <limits>
#include <vector>

#include "render/items/generated_item.h"
#include "render/items/item_models.h"
#include "render/items/player_model.h"
#include "render/items/player_preview.h"

namespace loam {
namespace {

// Shared by both benchmarks, so that they work on the same pose. The pointer and tick are
// constant, which keeps the pose the same from frame to frame.
constexpr std::int32_t kPanelX = 100, kPanelY = 40, kPointerX = 170, kPointerY = 60;
constexpr std::uint64_t kTick = 1234;

// The product wraps at 32 bits and is shifted down by 8, so it cannot reach the top byte, which
// stays 0xFF. At x 0, y 0 with seed 1 the value is 0xFF9E3779.
GuiImage patterned(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
  GuiImage image = GuiImage::blank(width, height);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      image.set_rgba(x, y, 0xFF000000u | ((x * 37 + y * 11 + seed) * 2654435761u >> 8));
  return image;
}

// A 16 by 16 sword-like sprite: a diagonal blade two pixels wide, the rest transparent.
Shared<ItemModel> generated_item_model() {
  RgbaImage sprite = RgbaImage::blank(16, 16);
  for (std::uint32_t i = 0; i < 16; ++i) {
    // Row 15 - i gets columns i and i + 1. The bound on i + w cuts the last step, i = 15, to the
    // single column 15.
    for (std::uint32_t w = 0; w < 2 && i + w < 16; ++w) {
      // Four bytes a pixel, row by row: i = 3 and w = 1 give row 12, column 4, at byte (12 * 16 +
      // 4) * 4 = 784.
      std::uint8_t* p = &sprite.pixels[((15 - i) * 16 + i + w) * 4];
      p[0] = 200, p[1] = 200, p[2] = 220, p[3] = 255;
    }
  }
  ItemModel model;
  model.quads = generated_item::extrude_layer(Shared<RgbaImage>::make(std::move(sprite)), {1, 1, 1}, 0).value();
  DisplayTransform hand;
  hand.rotation = {0, -90, 55};
  hand.translation = {0, 0.25f, 0.03125f};
  hand.scale = {0.85f, 0.85f, 0.85f};
  // preview_triangles indexes these by side, 0 for the right hand and 1 for the left.
  model.display[0] = hand;
  model.display[1] = hand;
  return Shared<ItemModel>::make(std::move(model));
}

// The input of both benchmarks. Both hands must hold an item, as preview_triangles dereferences
// them without asking.
struct Scene {
  PlayerSkin skin{patterned(64, 64, 1), false};
  PreviewHands hands;
  WornEquipment worn;

  Scene() {
    hands.right = generated_item_model();
    hands.left = generated_item_model();
    hands.right_raised = hands.left_raised = true;
    for (std::size_t slot = 0; slot < 4; ++slot) {
      // Seeds 7 to 10 give the four slots different images, none with the skin's seed.
      worn[slot].push_back(EquipmentLayer{Shared<GuiImage>::make(patterned(64, 32, 7 + slot)), Tint{0.8f, 0.9f, 1.0f}});
    }
  }
};

// What rasterize_triangle needs for one triangle, so the baseline loop does no posing or
// projection.
struct Triangle {
  TextureView texture;
  std::array<ScreenVertex, 3> corners;
  float shade;
  Tint tint;
};

// Splits along the diagonal from corner 0 to corner 2, which keeps the winding the same in both
// halves. The corners must come in order around the quad.
void push_quad(std::vector<Triangle>& out, TextureView texture, const std::array<ScreenVertex, 4>& c, float shade,
               Tint tint) {
  out.push_back({texture, {c[0], c[1], c[2]}, shade, tint});
  out.push_back({texture, {c[0], c[2], c[3]}, shade, tint});
}

// The preview's triangles in its draw order, projected and shaded once.
std::vector<Triangle> preview_triangles(const Scene& scene) {
  const auto pose = player_preview::preview_pose(kPanelX, kPanelY, kPointerX, kPointerY, kTick, true, true);
  std::vector<Triangle> out;
  const auto face_corners = [&](const PlayerModelFace& face, Quat part) {
    std::array<ScreenVertex, 4> c;
    for (std::size_t i = 0; i < 4; ++i) {
      const ModelVertex& m = face.corners[i];
      // Corners are relative to the part's pivot, so the rotation comes before the pivot is added;
      // swapped, the part would swing about the model's origin. The sum is in sixteenths: an
      // unrotated corner (4, 0, 0) at pivot (0, 24, 0) becomes (0.25, 1.5, 0).
      const Vec3 p = (projection::rotate_vector(part, {m.x, m.y, m.z}) + face.pivot) / 16.0f;
      const ProjectedPoint s = projection::screen_point(pose.view, p, 0, 0);
      c[i] = {s.x, s.y, m.u, m.v, s.depth};
    }
    return c;
  };
  // Only the head and the arms have a rotation in the pose; other parts take the default one.
  const auto part_rotation = [&](BodyPart part) {
    return part == BodyPart::Head       ? pose.head
           : part == BodyPart::RightArm ? pose.right_arm
           : part == BodyPart::LeftArm  ? pose.left_arm
                                        : Quat{};
  };
  // One pass over the model per layer, so that layer 0 is complete before layer 1 begins, however
  // the faces are ordered in the model.
  for (const std::uint8_t layer : {0, 1}) {
    for (const PlayerModelFace& face : player_model::skin_model(false)) {
      if (face.layer != layer) continue;
      const Quat q = part_rotation(face.part);
      push_quad(out, scene.skin.image, face_corners(face, q), player_preview::face_shade(pose.view, q, face.normal),
                {});
    }
  }
  // Slot 0 comes last. The slot picks both the worn layers and the model they are drawn on.
  for (const std::size_t slot : {1, 2, 3, 0}) {
    for (const EquipmentLayer& layer : scene.worn[slot]) {
      for (const PlayerModelFace& face : player_model::equipment_model()[slot]) {
        const Quat q = part_rotation(face.part);
        push_quad(out, *layer.image, face_corners(face, q), player_preview::face_shade(pose.view, q, face.normal),
                  layer.tint);
      }
    }
  }
  // The side selects the item, the arm it follows and the display transform together.
  for (const std::uint8_t side : {0, 1}) {
    const ItemModel& model = side == 0 ? **scene.hands.right : **scene.hands.left;
    const Quat arm = side == 0 ? pose.right_arm : pose.left_arm;
    for (const ItemQuad& quad : model.quads) {
      std::array<ScreenVertex, 4> c;
      for (std::size_t i = 0; i < 4; ++i)
        c[i] = player_preview::project_held_corner(pose.view, quad.corners[i], side, false, arm, model.display[side]);
      // Held quads take a fixed shade, where skin and armour faces compute theirs from the rotated
      // normal.
      push_quad(out, *quad.sprite, c, 0.8f, Tint{quad.tint.x, quad.tint.y, quad.tint.z});
    }
  }
  return out;
}

void BM_InventoryPreview(benchmark::State& state) {
  const Scene scene;
  Canvas canvas(427, 240);
  for (auto _ : state) {
    player_preview::draw_inventory_preview(canvas, scene.skin, kPanelX, kPanelY, kPointerX, kPointerY, kTick,
                                           scene.hands, scene.worn);
    benchmark::DoNotOptimize(canvas.pixels.data());
  }
  // Counted after the loop, so that building the list is not timed.
  state.counters["triangles"] = static_cast<double>(preview_triangles(scene).size());
}
BENCHMARK(BM_InventoryPreview)->Unit(benchmark::kMicrosecond);

void BM_RasterizeSameTriangles(benchmark::State& state) {
  const Scene scene;
  // Built once before the loop, which leaves the depth reset and the rasterising as the timed
  // work.
  const std::vector<Triangle> triangles = preview_triangles(scene);
  const ClipRect clip{kPanelX + 26, kPanelY + 8, 49, 70};
  Canvas canvas(427, 240);
  for (auto _ : state) {
    std::array<float, player_preview::kDepthValues> depth;
    // Starts below any finite depth, so the first triangle at a pixel passes and larger depths
    // win. It is refilled per frame, or a frame would be tested against the depths of the one
    // before.
    depth.fill(-std::numeric_limits<float>::infinity());
    for (const Triangle& t : triangles)
      player_preview::rasterize_triangle(canvas, t.texture, depth, clip, t.corners, t.shade, t.tint);
    benchmark::DoNotOptimize(canvas.pixels.data());
  }
}
BENCHMARK(BM_RasterizeSameTriangles)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace loam
