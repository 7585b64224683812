/*
 * Runs the preview mesher once over a loaded world and moves the finished mesh into shared
 * ownership, so that callers need only a forward declaration of the mesh type; a meshing error
 * passes through unchanged.
 */
#include "app/opening_mesh.h"

#include "render/chunks/preview_snapshot.h"

namespace loam {

Result<std::shared_ptr<WorldMesh>> opening_mesh_world_snapshot(const LoadedWorld& world, const GameResources& resources,
                                                               IVec3 origin, std::int32_t texture_limit,
                                                               std::uint8_t biome_blend) {
  Result<WorldMesh> mesh = preview::mesh_world_snapshot(world, resources, origin, texture_limit, biome_blend);
  if (!mesh) return std::unexpected(std::move(mesh).error());
  return std::make_shared<WorldMesh>(std::move(*mesh));
}

}  // namespace loam
