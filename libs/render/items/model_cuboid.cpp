/*
 * Carries the six faces of a cuboid from model pixels to block units: each corner is turned, then
 * offset, then divided by 16, before the given transformation maps it.
 */
#include "render/items/model_cuboid.h"

namespace loam::model_cuboid {

void transform_faces(const std::array<CuboidFace, 6>& faces, Quat part_rotation, Vec3 part_offset,
                     const SpecialTransformation& transformation, std::vector<ModelFace>& out) {
  for (const CuboidFace& face : faces) {
    ModelFace& result = out.emplace_back();
    for (std::size_t i = 0; i < 4; ++i) {
      const Vec3 r = (special_transformation::rotate(part_rotation, face.positions[i]) + part_offset) * 0.0625f;
      const Vec3 p = transformation.map_point(r);
      result.corners[i] = ModelVertex{face.uv[i].x * 0.015625f, face.uv[i].y * 0.015625f, p.x, p.y, p.z};
    }
    // A normal is a direction, so the part's offset must not touch it.
    result.normal = transformation.map_normal(special_transformation::rotate(part_rotation, face.normal));
  }
}

}  // namespace loam::model_cuboid
