#pragma once

// The box model of the player: six parts, each a box cut from the skin in the fixed box layout, with
// a slightly larger outer box for the skin's second layer, and the inflated boxes that carry the
// worn equipment textures. The inventory preview and the first-person arm both draw from it.

#include <array>
#include <cstdint>
#include <vector>

#include "core/vector_math.h"
#include "models/geometry.h"

namespace loam {

// In the order of the skin model's boxes, which index the pivots and box tables; the preview turns the
// head and arms by their part.
enum class BodyPart : std::uint8_t { Head = 0, Body = 1, RightArm = 2, LeftArm = 3, RightLeg = 4, LeftLeg = 5 };

// One quad. Corners carry u, v as fractions of the texture and x, y, z in model pixels relative to
// the pivot of the face's part (x to the player's left, y down, z backwards).
struct PlayerModelFace {
  std::array<ModelVertex, 4> corners{};
  Vec3 pivot;
  Vec3 normal;
  BodyPart part = BodyPart::Head;
  std::uint8_t layer = 0;  // 1 only for the skin's outer layer

  friend bool operator==(const PlayerModelFace&, const PlayerModelFace&) = default;
};

namespace player_model {

inline constexpr std::size_t kSkinFaces = 72;
inline constexpr std::size_t kEquipmentSlots = 4;  // head, chest, legs, feet

// The twelve faces of one skin part: the base box, then the outer box.
void skin_box(std::vector<PlayerModelFace>& faces, BodyPart part, Vec3 pivot, Vec3 origin, Vec3 size, Vec2 texture,
              Vec2 outer_texture, float outer_inflation);
// The six faces of one equipment box; a mirrored box shows its texture reflected in x.
void equipment_box(std::vector<PlayerModelFace>& faces, BodyPart part, Vec3 pivot, Vec3 origin, Vec3 size, Vec2 texture,
                   float inflation, bool mirrored);

std::vector<PlayerModelFace> build_skin_model(bool slim);
std::vector<PlayerModelFace> build_equipment_model(std::uint8_t slot);

// Built once on first use, from any thread, and shared read-only for the rest of the run.
const std::vector<PlayerModelFace>& skin_model(bool slim);
const std::array<std::vector<PlayerModelFace>, kEquipmentSlots>& equipment_model();

}  // namespace player_model
}  // namespace loam
