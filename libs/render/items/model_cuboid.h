#pragma once

// Faces of entity-style cuboids, folded through a part's own rotation and offset and then a special
// transformation into the item's or block's space.

#include <array>
#include <vector>

#include "core/vector_math.h"
#include "models/geometry.h"
#include "models/special_transformation.h"

namespace loam {

// One face: corners as u, v (texture pixels / 64) and x, y, z (block units), then its unit normal (or
// zero when the transformation leaves it no length).
struct ModelFace {
  std::array<ModelVertex, 4> corners{};
  Vec3 normal{0, 0, 0};
  friend bool operator==(const ModelFace&, const ModelFace&) = default;
};

// A face before the transformation: texture pixels, model pixels and its normal.
struct CuboidFace {
  std::array<Vec2, 4> uv{};
  std::array<Vec3, 4> positions{};
  Vec3 normal{0, 0, 0};
};

namespace model_cuboid {

// Appends one `ModelFace` per descriptor, in order.
void transform_faces(const std::array<CuboidFace, 6>& faces, Quat part_rotation, Vec3 part_offset,
                     const SpecialTransformation& transformation, std::vector<ModelFace>& out);

}  // namespace model_cuboid
}  // namespace loam
