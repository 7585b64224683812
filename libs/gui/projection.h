#pragma once

// Model points to GUI pixels: the player model of the inventory preview and the item and block
// models drawn into a 16 by 16 slot. Called for every model vertex the GUI draws, so both are plain
// arithmetic in 32-bit floats, the same bits on every machine.

#include <cstdint>

#include "core/vector_math.h"

namespace loam {

struct ProjectedPoint {
  float x = 0;
  float y = 0;
  // Passed through untouched: what the caller needs of the vertex beside its position.
  std::uint32_t carried_a = 0;
  std::uint32_t carried_b = 0;
  float depth = 0;
  friend bool operator==(const ProjectedPoint&, const ProjectedPoint&) = default;
};

// The preview's turn: B is applied first, then A, about the centre in GUI pixels.
struct PreviewView {
  Quat a;
  Quat b;
  float centre_x = 0;
  float centre_y = 0;
};

// What the slot projection reads of an item model's display transform.
struct ItemModelView {
  Quat rotation;
  Vec3 translation;
  Vec3 scale{1, 1, 1};
};

namespace projection {

// One model unit spans 30 GUI pixels; the model is mirrored in x and y.
ProjectedPoint screen_point(const PreviewView& view, Vec3 point, std::uint32_t carried_a, std::uint32_t carried_b);
// The unit cube of an unturned, unscaled model fills the slot from (0, 0) to (16, 16), y up.
ProjectedPoint block_screen_point(const ItemModelView& view, Vec3 point, std::uint32_t carried_a,
                                  std::uint32_t carried_b);
// v rotated by q in the form 2 (u · v) u + (w² − u · u) v + 2 w (u × v), u the vector part of q.
Vec3 rotate_vector(Quat q, Vec3 v);

}  // namespace projection
}  // namespace loam
