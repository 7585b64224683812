/*
 * Builds the player's skin and equipment boxes from constant tables. Every box goes through
 * append_box, which works out texture coordinates and positions for six faces; skin_box calls it
 * twice per part, equipment_box once. The tables are indexed by the numeric value of BodyPart or
 * by slot, so their row order must match. skin_model and equipment_model keep the built lists,
 * while the build functions make a fresh one on each call.
 */
#include "render/items/player_model.h"

#include <utility>

#include "core/error.h"

namespace loam::player_model {
namespace {

constexpr float kTextureSide = 64.0f;
constexpr float kSkinHeight = 64.0f;
constexpr float kEquipmentHeight = 32.0f;

// Indexed by BodyPart, in pixels. Corners are stored relative to these points, so a part that is
// turned swings about its pivot.
constexpr std::array<Vec3, 6> kPivots = {{{0, 0, 0}, {0, 0, 0}, {-5, 2, 0}, {5, 2, 0}, {-1.9f, 12, 0}, {1.9f, 12, 0}}};

struct BoxSpec {
  BodyPart part = BodyPart::Head;
  Vec3 origin;
  Vec3 size;
  Vec2 texture;
  float inflation = 0;
  bool mirrored = false;
};

// The six faces of a box, in face order, with texture rows divided by `texture_height`.
void append_box(std::vector<PlayerModelFace>& faces, BodyPart part, Vec3 pivot, Vec3 origin, Vec3 size, Vec2 texture,
                float inflation, float texture_height, std::uint8_t layer, bool mirrored) {
  const float w = size.x, h = size.y, d = size.z;
  const float tu = texture.x, tv = texture.y;
  // Inflation pushes each side outwards but leaves w, h and d alone, so the same texture area is
  // stretched over a larger box. The outer head box (origin -4, size 8, inflation 0.5) spans -4.5
  // to 4.5 yet still samples 8 texels.
  const float x1 = origin.x + w + inflation, xa = origin.x - inflation;
  const float y1 = origin.y + h + inflation, ya = origin.y - inflation;
  const float z1 = origin.z + d + inflation, za = origin.z - inflation;
  struct Corner {
    float u, v, x, y, z;
  };
  struct Face {
    Vec3 normal;
    std::array<Corner, 4> corners;
  };
  // The y faces sit in the top strip, d rows tall, and the four sides below it in the order -x,
  // -z, +x, +z. For the head, with w and d both 8 and tu 0, those sides begin at u 0, 8, 16 and
  // 24. Corners go round each face in order, which splitting it along corners 0 and 2 relies on.
  const std::array<Face, 6> box = {{
      {{0, -1, 0},
       {{{tu + d + w, tv, x1, ya, z1},
         {tu + d, tv, xa, ya, z1},
         {tu + d, tv + d, xa, ya, za},
         {tu + d + w, tv + d, x1, ya, za}}}},
      {{0, 1, 0},
       {{{tu + d + 2 * w, tv + d, x1, y1, za},
         {tu + d + w, tv + d, xa, y1, za},
         {tu + d + w, tv, xa, y1, z1},
         {tu + d + 2 * w, tv, x1, y1, z1}}}},
      {{-1, 0, 0},
       {{{tu + d, tv + d, xa, ya, za},
         {tu, tv + d, xa, ya, z1},
         {tu, tv + d + h, xa, y1, z1},
         {tu + d, tv + d + h, xa, y1, za}}}},
      {{0, 0, -1},
       {{{tu + d + w, tv + d, x1, ya, za},
         {tu + d, tv + d, xa, ya, za},
         {tu + d, tv + d + h, xa, y1, za},
         {tu + d + w, tv + d + h, x1, y1, za}}}},
      {{1, 0, 0},
       {{{tu + 2 * d + w, tv + d, x1, ya, z1},
         {tu + d + w, tv + d, x1, ya, za},
         {tu + d + w, tv + d + h, x1, y1, za},
         {tu + 2 * d + w, tv + d + h, x1, y1, z1}}}},
      {{0, 0, 1},
       {{{tu + 2 * d + 2 * w, tv + d, xa, ya, z1},
         {tu + 2 * d + w, tv + d, x1, ya, z1},
         {tu + 2 * d + w, tv + d + h, x1, y1, z1},
         {tu + 2 * d + 2 * w, tv + d + h, xa, y1, z1}}}},
  }};
  // Reflecting x about the box's own middle keeps the box in place. The left arm of the chest slot
  // has origin -1 and width 4, so the sum is 2: its inflated edges 4 and -2 swap to -2 and 4.
  const float mirror_sum = 2 * origin.x + w;
  for (const Face& face : box) {
    PlayerModelFace out;
    out.pivot = pivot;
    out.normal = face.normal;
    out.part = part;
    out.layer = layer;
    for (std::size_t i = 0; i < 4; ++i) {
      // Reflection reverses the winding, so the corners are read backwards to restore it.
      const Corner& c = face.corners[mirrored ? 3 - i : i];
      out.corners[i] = {c.u / kTextureSide, c.v / texture_height, mirrored ? mirror_sum - c.x : c.x, c.y, c.z};
    }
    if (mirrored) out.normal.x = -out.normal.x;
    faces.push_back(out);
  }
}

struct SkinPart {
  Vec3 origin_wide;
  Vec3 origin_slim;
  Vec3 size_wide;
  Vec3 size_slim;
  Vec2 texture;
  Vec2 outer_texture;
  float outer_inflation;
};

// Rows follow BodyPart. Slim arms are 3 pixels wide and keep their inner edge: the right arm runs
// from -3 to 1 when wide and from -2 to 1 when slim, while the left starts at -1 in both.
constexpr std::array<SkinPart, 6> kSkinParts = {{
    {{-4, -8, -4}, {-4, -8, -4}, {8, 8, 8}, {8, 8, 8}, {0, 0}, {32, 0}, 0.5f},
    {{-4, 0, -2}, {-4, 0, -2}, {8, 12, 4}, {8, 12, 4}, {16, 16}, {16, 32}, 0.25f},
    {{-3, -2, -2}, {-2, -2, -2}, {4, 12, 4}, {3, 12, 4}, {40, 16}, {40, 32}, 0.25f},
    {{-1, -2, -2}, {-1, -2, -2}, {4, 12, 4}, {3, 12, 4}, {32, 48}, {48, 48}, 0.25f},
    {{-2, 0, -2}, {-2, 0, -2}, {4, 12, 4}, {4, 12, 4}, {0, 16}, {0, 32}, 0.25f},
    {{-2, 0, -2}, {-2, 0, -2}, {4, 12, 4}, {4, 12, 4}, {16, 48}, {0, 48}, 0.25f},
}};

struct SlotBoxes {
  // Entries of boxes from count onwards are unused defaults and must not be drawn.
  std::size_t count = 0;
  std::array<BoxSpec, 3> boxes{};
};

// Left limbs reuse the right limb's texture area, mirrored. Inflations differ where slots overlap,
// so the boxes nest: the body is 0.5 for legs and 1.0 for chest, the leg boxes 0.4 for legs and
// 0.9 for feet.
constexpr std::array<SlotBoxes, kEquipmentSlots> kEquipmentBoxes = {{
    {2,
     {{{BodyPart::Head, {-4, -8, -4}, {8, 8, 8}, {0, 0}, 1.0f, false},
       {BodyPart::Head, {-4, -8, -4}, {8, 8, 8}, {32, 0}, 1.5f, false}}}},
    {3,
     {{{BodyPart::Body, {-4, 0, -2}, {8, 12, 4}, {16, 16}, 1.0f, false},
       {BodyPart::RightArm, {-3, -2, -2}, {4, 12, 4}, {40, 16}, 1.0f, false},
       {BodyPart::LeftArm, {-1, -2, -2}, {4, 12, 4}, {40, 16}, 1.0f, true}}}},
    {3,
     {{{BodyPart::Body, {-4, 0, -2}, {8, 12, 4}, {16, 16}, 0.5f, false},
       {BodyPart::RightLeg, {-2, 0, -2}, {4, 12, 4}, {0, 16}, 0.4f, false},
       {BodyPart::LeftLeg, {-2, 0, -2}, {4, 12, 4}, {0, 16}, 0.4f, true}}}},
    {2,
     {{{BodyPart::RightLeg, {-2, 0, -2}, {4, 12, 4}, {0, 16}, 0.9f, false},
       {BodyPart::LeftLeg, {-2, 0, -2}, {4, 12, 4}, {0, 16}, 0.9f, true}}}},
}};

}  // namespace

void skin_box(std::vector<PlayerModelFace>& faces, BodyPart part, Vec3 pivot, Vec3 origin, Vec3 size, Vec2 texture,
              Vec2 outer_texture, float outer_inflation) {
  append_box(faces, part, pivot, origin, size, texture, 0.0f, kSkinHeight, 0, false);
  append_box(faces, part, pivot, origin, size, outer_texture, outer_inflation, kSkinHeight, 1, false);
}

void equipment_box(std::vector<PlayerModelFace>& faces, BodyPart part, Vec3 pivot, Vec3 origin, Vec3 size, Vec2 texture,
                   float inflation, bool mirrored) {
  append_box(faces, part, pivot, origin, size, texture, inflation, kEquipmentHeight, 0, mirrored);
}

std::vector<PlayerModelFace> build_skin_model(bool slim) {
  std::vector<PlayerModelFace> faces;
  faces.reserve(kSkinFaces);
  for (std::uint8_t part = 0; part < kSkinParts.size(); ++part) {
    const SkinPart& spec = kSkinParts[part];
    skin_box(faces, static_cast<BodyPart>(part), kPivots[part], slim ? spec.origin_slim : spec.origin_wide,
             slim ? spec.size_slim : spec.size_wide, spec.texture, spec.outer_texture, spec.outer_inflation);
  }
  return faces;
}

std::vector<PlayerModelFace> build_equipment_model(std::uint8_t slot) {
  if (slot >= kEquipmentSlots) fatal("build_equipment_model: slot out of range");
  std::vector<PlayerModelFace> faces;
  const SlotBoxes& slot_boxes = kEquipmentBoxes[slot];
  faces.reserve(slot_boxes.count * 6);
  for (std::size_t i = 0; i < slot_boxes.count; ++i) {
    const BoxSpec& box = slot_boxes.boxes[i];
    equipment_box(faces, box.part, kPivots[std::to_underlying(box.part)], box.origin, box.size, box.texture,
                  box.inflation, box.mirrored);
  }
  return faces;
}

const std::vector<PlayerModelFace>& skin_model(bool slim) {
  // Function-local statics: each table is built by its first user, once, whichever thread that is.
  if (slim) {
    // Each branch owns its static, so asking for one arm width does not build the other.
    static const std::vector<PlayerModelFace> narrow = build_skin_model(true);
    return narrow;
  }
  static const std::vector<PlayerModelFace> wide = build_skin_model(false);
  return wide;
}

const std::array<std::vector<PlayerModelFace>, kEquipmentSlots>& equipment_model() {
  static const std::array<std::vector<PlayerModelFace>, kEquipmentSlots> slots = {
      build_equipment_model(0), build_equipment_model(1), build_equipment_model(2), build_equipment_model(3)};
  return slots;
}

}  // namespace loam::player_model
