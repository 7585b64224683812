/*
 * Draws the posed player, worn equipment and held items into the canvas in software. preview_pose
 * turns the pointer and tick into rotations; draw_inventory_preview passes them to draw_face and
 * draw_held_item, which project corners with to_screen, compute one shade per face and hand two
 * triangles to rasterize_triangle. These draws share one depth buffer the size of the clip
 * rectangle, which must be reset before the first and kept until the last. pose_vertices stands
 * apart: it returns arm triangles and draws nothing.
 */
#include "render/items/player_preview.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "core/error.h"
#include "render/items/item_models.h"
#include "render/items/player_model.h"

namespace loam::player_preview {
namespace {

constexpr float kMinDoubleArea = 1e-6f;
// Slightly below zero, so rounding cannot leave a gap along an edge that two triangles share.
constexpr float kInsideTolerance = -1e-6f;

std::uint32_t texel_index(float fraction, std::uint32_t size) {
  const float scaled = fraction * static_cast<float>(size);
  // The negated test sends NaN to texel 0 along with zero and negative values. The bounds are
  // handled before the cast because converting an out-of-range float is undefined: with size 64,
  // fraction 1.0 scales to 64 and gives 63.
  if (!(scaled > 0.0f)) return 0;
  if (scaled >= static_cast<float>(size)) return size - 1;
  return std::min(static_cast<std::uint32_t>(scaled), size - 1);
}

std::uint32_t shaded_channel(std::uint8_t texel, float shade, float tint) {
  const float value = static_cast<float>(texel) * shade * tint;
  if (!(value > 0.0f)) return 0;
  if (value >= 255.0f) return 255;
  return static_cast<std::uint32_t>(value);
}

// The range [begin, end) of pixel indices along one axis that a span of coordinates can touch.
std::pair<std::int64_t, std::int64_t> pixel_range(float lo, float hi, std::int32_t clip_start, std::int32_t clip_size,
                                                  std::int32_t canvas_size) {
  // Doubles hold every 32-bit integer exactly, and the sum of clip start and size cannot overflow
  // in them. A span from 3.2 to 6.7 gives [3, 7); one that misses the clip or canvas gives the
  // empty range {0, 0}.
  const double first = std::max({0.0, static_cast<double>(clip_start), std::floor(static_cast<double>(lo))});
  const double last =
      std::min({static_cast<double>(canvas_size), static_cast<double>(clip_start) + static_cast<double>(clip_size),
                std::ceil(static_cast<double>(hi))});
  if (!(first < last)) return {0, 0};
  return {static_cast<std::int64_t>(first), static_cast<std::int64_t>(last)};
}

}  // namespace

void rasterize_triangle(Canvas& canvas, TextureView texture, std::span<float> depth, const ClipRect& clip,
                        const std::array<ScreenVertex, 3>& triangle, float shade, const Tint& tint, PixelHook* hook) {
  if (texture.width == 0 || texture.height == 0 ||
      texture.pixels.size() < static_cast<std::size_t>(texture.width) * texture.height * 4)
    fatal("rasterize_triangle: empty texture");
  if (clip.width > 0 && clip.height > 0 &&
      depth.size() < static_cast<std::size_t>(clip.width) * static_cast<std::size_t>(clip.height)) {
    fatal("rasterize_triangle: depth buffer shorter than the clip rectangle");
  }
  const auto& [x0, y0, u0, v0, d0] = triangle[0];
  const auto& [x1, y1, u1, v1, d1] = triangle[1];
  const auto& [x2, y2, u2, v2, d2] = triangle[2];
  // Twice the signed area. The weights below divide by it, sign included, so both windings are
  // drawn, and the negated test drops slivers as well as NaN coordinates.
  const float area = (y2 - y0) * (x1 - x0) - (x2 - x0) * (y1 - y0);
  if (!(std::fabs(area) >= kMinDoubleArea)) return;

  const auto [row_begin, row_end] =
      pixel_range(std::min({y0, y1, y2}), std::max({y0, y1, y2}), clip.top, clip.height, canvas.height);
  const auto [col_begin, col_end] =
      pixel_range(std::min({x0, x1, x2}), std::max({x0, x1, x2}), clip.left, clip.width, canvas.width);
  if (row_begin >= row_end || col_begin >= col_end) return;

  for (std::int64_t row = row_begin; row < row_end; ++row) {
    const float py = static_cast<float>(row) + 0.5f;
    for (std::int64_t col = col_begin; col < col_end; ++col) {
      const float px = static_cast<float>(col) + 0.5f;
      // Barycentric weights at the pixel centre. For corners (0, 0), (4, 0), (0, 4) the area is
      // 16, and pixel (1, 1), sampled at 1.5, gets 0.25, 0.375 and 0.375.
      const float b0 = ((py - y1) * (x2 - x1) - (px - x1) * (y2 - y1)) / area;
      const float b1 = ((py - y2) * (x0 - x2) - (px - x2) * (y0 - y2)) / area;
      const float b2 = 1.0f - b0 - b1;
      if (b0 < kInsideTolerance || b1 < kInsideTolerance || b2 < kInsideTolerance) continue;
      const float z = b0 * d0 + b1 * d1 + b2 * d2;
      // Depth is addressed relative to the clip; pixel_range starts no earlier than the clip's
      // edge, so neither difference is negative.
      const std::size_t slot = static_cast<std::size_t>(row - clip.top) * static_cast<std::size_t>(clip.width) +
                               static_cast<std::size_t>(col - clip.left);
      if (depth[slot] > z) continue;
      const float u = b0 * u0 + b1 * u1 + b2 * u2;
      const float v = b0 * v0 + b1 * v1 + b2 * v2;
      const std::uint32_t texel = texture.rgba_at(texel_index(u, texture.width), texel_index(v, texture.height));
      const std::uint32_t alpha = texel >> 24;
      if (alpha < kMinDrawnAlpha) continue;
      if (hook != nullptr)
        hook->on_pixel(static_cast<std::int32_t>(col), static_cast<std::int32_t>(row), u, v,
                       static_cast<std::uint8_t>(alpha));
      const std::uint32_t red = shaded_channel(static_cast<std::uint8_t>(texel), shade, tint.red);
      const std::uint32_t green = shaded_channel(static_cast<std::uint8_t>(texel >> 8), shade, tint.green);
      const std::uint32_t blue = shaded_channel(static_cast<std::uint8_t>(texel >> 16), shade, tint.blue);
      canvas.blend_pixel(static_cast<std::int32_t>(col), static_cast<std::int32_t>(row),
                         alpha << 24 | blue << 16 | green << 8 | red);
      // Translucent texels claim the depth too, so whatever should show through them has to be
      // drawn earlier.
      depth[slot] = z;
    }
  }
}

}  // namespace loam::player_preview

namespace loam::player_preview {
namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTurn = 0.34906584f;  // 20 degrees
constexpr float kDegrees = 0.017453292f;
constexpr float kRaisedArm = 0.31415927f;
constexpr float kPointerReach = 40.0f;
// The middle of the preview box relative to the panel: 26 + 49 / 2 and 8 + 70 / 2.
constexpr float kCentreX = 50.5f;
constexpr float kCentreY = 43.0f;
constexpr float kPixelsPerBlock = 16.0f;
constexpr Vec3 kLight0{0.140028f, -0.70014f, -0.70014f};
constexpr Vec3 kLight1{-0.19611613f, -0.9805807f, 0.0f};
constexpr float kArmTilt = 0.05f;  // half the outward tilt of the first-person arm
constexpr Vec3 kArmLight{0.16169041f, -0.80845207f, 0.5659164f};

// Components run x, y, z, w. In a product the right-hand factor turns first.
Quat q_x(float a) { return {std::sin(a / 2.0f), 0.0f, 0.0f, std::cos(a / 2.0f)}; }
Quat q_y(float a) { return {0.0f, std::sin(a / 2.0f), 0.0f, std::cos(a / 2.0f)}; }
Quat q_z(float a) { return {0.0f, 0.0f, std::sin(a / 2.0f), std::cos(a / 2.0f)}; }

Vec3 turn(Quat q, Vec3 v) { return projection::rotate_vector(q, v); }

// The turn from the arm to the item held in it: a quarter turn down about x after a half turn about y.
Quat hand_rotation() {
  static const Quat hand = q_x(-kPi / 2.0f) * q_y(kPi);
  return hand;
}

float lit_shade(const PreviewView& view, Vec3 n) {
  // With the pointer at the centre this flip cancels the half turn about z in view.a, so m equals
  // the model normal. A front face (0, 0, -1) then meets only kLight0 and gets 0.4 + 0.6 *
  // 0.70014, about 0.82; the top face would exceed 1 and is capped.
  const Vec3 flipped{-n.x, -n.y, n.z};
  const Vec3 m = turn(view.a, turn(view.b, flipped));
  return std::min(1.0f, 0.4f + 0.6f * (std::max(0.0f, dot(m, kLight0)) + std::max(0.0f, dot(m, kLight1))));
}

ScreenVertex to_screen(const PreviewView& view, Vec3 point, float u, float v) {
  // The projection takes its extra values as 32-bit integers. bit_cast moves the exact bits there
  // and back, where a numeric conversion would cut 0.5 down to 0.
  const ProjectedPoint p =
      projection::screen_point(view, point, std::bit_cast<std::uint32_t>(u), std::bit_cast<std::uint32_t>(v));
  return {p.x, p.y, std::bit_cast<float>(p.carried_a), std::bit_cast<float>(p.carried_b), p.depth};
}

void draw_quad(Canvas& canvas, TextureView texture, std::span<float> depth, const ClipRect& clip,
               const std::array<ScreenVertex, 4>& corners, float shade, const Tint& tint) {
  rasterize_triangle(canvas, texture, depth, clip, {corners[0], corners[1], corners[2]}, shade, tint);
  rasterize_triangle(canvas, texture, depth, clip, {corners[0], corners[2], corners[3]}, shade, tint);
}

void draw_face(Canvas& canvas, TextureView texture, std::span<float> depth, const ClipRect& clip,
               const PreviewView& view, const PreviewPose& pose, const PlayerModelFace& face, const Tint& tint) {
  Quat part;
  switch (face.part) {
    case BodyPart::Head: part = pose.head; break;
    case BodyPart::RightArm: part = pose.right_arm; break;
    case BodyPart::LeftArm: part = pose.left_arm; break;
    default: break;
  }
  std::array<ScreenVertex, 4> corners;
  for (std::size_t i = 0; i < 4; ++i) {
    const ModelVertex& c = face.corners[i];
    // Corners are relative to the pivot, so turning comes first; adding the pivot earlier would
    // swing the part about the model origin.
    const Vec3 a = turn(part, Vec3{c.x, c.y, c.z}) + face.pivot;
    corners[i] = to_screen(view, a / kPixelsPerBlock, c.u, c.v);
  }
  draw_quad(canvas, texture, depth, clip, corners, face_shade(view, part, face.normal), tint);
}

const DisplayTransform& hand_transform(const ItemModel& model, std::uint8_t side) {
  return model.display[side == 0 ? 0 : 1];  // thirdperson right, thirdperson left
}

// What places the corners of one held item: computed once per item, not per corner.
struct HeldFrame {
  Quat item;
  Quat arm;
  Vec3 scale;
  Vec3 offset;  // the item's place in the hand
  Vec3 pivot;   // the arm's pivot, in blocks

  HeldFrame(std::uint8_t side, bool slim, Quat arm_rotation, const DisplayTransform& transform) : arm(arm_rotation) {
    // The left hand mirrors the right: the x translation and the y and z rotations change sign,
    // while the x rotation stays.
    const float c = side == 0 ? 1.0f : -1.0f;
    const auto& [tx, ty, tz] = transform.translation;
    const auto& [rx, ry, rz] = transform.rotation;
    item = q_x(rx * kDegrees) * q_y(c * ry * kDegrees) * q_z(c * rz * kDegrees);
    scale = {transform.scale[0], transform.scale[1], transform.scale[2]};
    offset = {c * tx + c / 16.0f, ty + 0.125f, tz - 0.625f};
    // The arm's entry in kPivots, in blocks: -5 / 16 and 2 / 16 on the right. Slim arms move half
    // a pixel towards the body, to -0.28125.
    pivot = {-0.3125f * c + (slim ? c / 32.0f : 0.0f), 0.125f, 0.0f};
  }

  Vec3 point(Vec3 corner) const {
    // Centring on 0.5 makes scale and rotation act about the item's middle. The offset is added
    // before the hand turn, so it is in the hand's axes: with no translation the right hand's
    // (0.0625, 0.125, -0.625) becomes (-0.0625, 0.625, -0.125), 10 pixels down the arm, where its
    // box ends.
    const Vec3 p1{(corner.x - 0.5f) * scale.x, (corner.y - 0.5f) * scale.y, (corner.z - 0.5f) * scale.z};
    const Vec3 p2 = turn(item, p1) + offset;
    const Vec3 p3 = turn(hand_rotation(), p2);
    return turn(arm, p3) + pivot;
  }
};

}  // namespace

PreviewPose preview_pose(std::int32_t panel_x, std::int32_t panel_y, std::int32_t pointer_x, std::int32_t pointer_y,
                         std::uint64_t tick, bool right_raised, bool left_raised) {
  PreviewPose pose;
  const float cx = static_cast<float>(panel_x) + kCentreX;
  const float cy = static_cast<float>(panel_y) + kCentreY;
  // atan limits the turn: 40 pixels from the centre gives 20 * 0.785, about 15.7 degrees, and no
  // distance reaches 31.5. The head takes the same angles as the view with opposite signs.
  const float w = std::atan((cx - static_cast<float>(pointer_x)) / kPointerReach);
  const float x = std::atan((cy - static_cast<float>(pointer_y)) / kPointerReach);
  pose.view.b = q_y(-kTurn * w);
  pose.view.a = q_z(kPi) * q_x(kTurn * x);
  pose.view.centre_x = cx;
  pose.view.centre_y = cy;
  pose.head = q_y(kTurn * w) * q_x(-kTurn * x);
  const float t = static_cast<float>(tick);
  // s stays between 0 and 0.1, so the arms, turned by s and -s, sway outwards rather than into the
  // body.
  const float s = 0.05f * std::cos(0.09f * t) + 0.05f;
  const float r = 0.05f * std::sin(0.067f * t);
  pose.right_arm = q_z(s) * q_x(r - (right_raised ? kRaisedArm : 0.0f));
  pose.left_arm = q_z(-s) * q_x(-r - (left_raised ? kRaisedArm : 0.0f));
  return pose;
}

float face_shade(const PreviewView& view, Quat part_rotation, Vec3 normal) {
  return lit_shade(view, turn(part_rotation, normal));
}

Vec3 held_item_point(Vec3 corner, std::uint8_t side, bool slim, Quat arm, const DisplayTransform& transform) {
  return HeldFrame(side, slim, arm, transform).point(corner);
}

ScreenVertex project_held_corner(const PreviewView& view, const ModelVertex& corner, std::uint8_t side, bool slim,
                                 Quat arm, const DisplayTransform& transform) {
  return to_screen(view, held_item_point({corner.x, corner.y, corner.z}, side, slim, arm, transform), corner.u,
                   corner.v);
}

void draw_held_item(Canvas& canvas, std::span<float> depth, const ClipRect& clip, const PreviewView& view, bool slim,
                    std::uint8_t side, Quat arm, const ItemModel& model) {
  const HeldFrame frame(side, slim, arm, hand_transform(model, side));
  // Normals under uneven scaling are divided by the scale: scale (2, 1, 1) takes (1, 1, 0) to
  // (0.5, 1, 0). An axis scaled to zero gives 0 in place of a division by zero.
  const auto unscale = [](float g, float s) { return s == 0.0f ? 0.0f : g / s; };
  for (const ItemQuad& quad : model.quads) {
    // rasterize_triangle treats an empty texture as fatal, so such quads are skipped here.
    if (!quad.sprite || quad.sprite->width == 0 || quad.sprite->height == 0) continue;
    std::array<ScreenVertex, 4> corners;
    for (std::size_t i = 0; i < 4; ++i) {
      const ModelVertex& c = quad.corners[i];
      corners[i] = to_screen(view, frame.point({c.x, c.y, c.z}), c.u, c.v);
    }
    const auto position = [&](std::size_t i) { return Vec3{quad.corners[i].x, quad.corners[i].y, quad.corners[i].z}; };
    const Vec3 g = cross(position(1) - position(0), position(2) - position(0));
    const Vec3 n = normalized({unscale(g.x, frame.scale.x), unscale(g.y, frame.scale.y), unscale(g.z, frame.scale.z)});
    // The same turns in the same order as HeldFrame::point, without the offsets, which do not
    // affect a direction.
    const float shade = lit_shade(view, turn(arm, turn(hand_rotation(), turn(frame.item, n))));
    draw_quad(canvas, *quad.sprite, depth, clip, corners, shade, Tint{quad.tint.x, quad.tint.y, quad.tint.z});
  }
}

void draw_inventory_preview(Canvas& canvas, const PlayerSkin& skin, std::int32_t panel_x, std::int32_t panel_y,
                            std::int32_t pointer_x, std::int32_t pointer_y, std::uint64_t tick,
                            const PreviewHands& hands, const WornEquipment& equipment) {
  const PreviewPose pose =
      preview_pose(panel_x, panel_y, pointer_x, pointer_y, tick, hands.right_raised, hands.left_raised);
  const ClipRect clip{menu_draw::saturating_add(panel_x, kBoxLeft), menu_draw::saturating_add(panel_y, kBoxTop),
                      kBoxWidth, kBoxHeight};
  std::array<float, kDepthValues> depth;
  depth.fill(-std::numeric_limits<float>::infinity());
  if (!skin.image.empty()) {
    const std::vector<PlayerModelFace>& faces = player_model::skin_model(skin.slim);
    // All base boxes go first, so translucent parts of the outer layer blend over them.
    for (const std::uint8_t layer : {0, 1}) {
      for (const PlayerModelFace& face : faces) {
        if (face.layer == layer) draw_face(canvas, skin.image, depth, clip, pose.view, pose, face, Tint{});
      }
    }
  }
  const auto& slots = player_model::equipment_model();
  for (const std::size_t slot : {1, 2, 3, 0}) {
    // Layers of one slot use the same boxes and so land at equal depths; the rasterizer draws over
    // equal depth, which leaves the later layer on top.
    for (const EquipmentLayer& layer : equipment[slot]) {
      if (!layer.image || layer.image->empty()) continue;
      for (const PlayerModelFace& face : slots[slot])
        draw_face(canvas, *layer.image, depth, clip, pose.view, pose, face, layer.tint);
    }
  }
  // The optional may be empty and the pointer inside it null, so both are tested.
  if (hands.right && *hands.right)
    draw_held_item(canvas, depth, clip, pose.view, skin.slim, 0, pose.right_arm, **hands.right);
  if (hands.left && *hands.left)
    draw_held_item(canvas, depth, clip, pose.view, skin.slim, 1, pose.left_arm, **hands.left);
}

std::vector<ArmVertex> pose_vertices(bool slim, std::uint8_t side) {
  // Already half the angle, so sin and cos take it directly: the arm tilts by 0.1 radians in
  // total.
  const float c = side == 0 ? kArmTilt : -kArmTilt;
  const Quat tilt{0.0f, 0.0f, std::sin(c), std::cos(c)};
  const BodyPart part = side == 0 ? BodyPart::RightArm : BodyPart::LeftArm;
  std::vector<ArmVertex> vertices;
  vertices.reserve(kArmVertices);
  for (const PlayerModelFace& face : player_model::skin_model(slim)) {
    if (face.part != part) continue;
    const Vec3 n = turn(tilt, face.normal);
    // The absolute value lights opposite normals alike, so shade runs from 0.6 to 1.
    const float shade =
        std::min(1.0f, 0.6f + 0.4f * std::fabs(kArmLight.x * n.x + kArmLight.y * n.y + kArmLight.z * n.z));
    for (const std::size_t i : {0, 1, 2, 0, 2, 3}) {
      const ModelVertex& corner = face.corners[i];
      const Vec3 p = (face.pivot + turn(tilt, Vec3{corner.x, corner.y, corner.z})) / kPixelsPerBlock;
      vertices.push_back({{p.x, p.y, p.z}, {corner.u, corner.v}, shade, {1, 1, 1}, 0xFFFFFFFF});
    }
  }
  return vertices;
}

}  // namespace loam::player_preview
