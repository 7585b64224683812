#pragma once

// The first meshing of an opening, kept in a file of its own: the meshing library's headers and the
// dimension-type source of the environment data cannot meet in one translation unit.

#include <cstdint>
#include <memory>

#include "core/error.h"
#include "core/position.h"

namespace loam {

struct WorldMesh;
struct LoadedWorld;
class GameResources;

Result<std::shared_ptr<WorldMesh>> opening_mesh_world_snapshot(const LoadedWorld& world, const GameResources& resources,
                                                               IVec3 origin, std::int32_t texture_limit,
                                                               std::uint8_t biome_blend);

}  // namespace loam
