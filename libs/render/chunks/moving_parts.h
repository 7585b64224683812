#pragma once

// The moving parts of chunk meshes, posed without re-meshing: a chest lid turned about its hinge and a
// banner flag swung with the game time. The renderer writes the result over the same vertex range.

#include <cstdint>
#include <vector>

#include "render/chunks/chunk_mesher.h"

namespace loam::moving_parts {

// The lid vertices of `chest`, turned by `angle` radians about the hinge; a negative angle raises the
// front. An angle of exactly 0 returns the stored vertices unchanged.
std::vector<ChunkVertex> copy_face_vertices(const ChestEntry& chest, const std::vector<ChunkVertex>& opaque,
                                            float angle);

// The 36 flag vertices of `banner` at `game_time` ticks plus `partial` of a tick.
std::vector<ChunkVertex> banner_flag_quads(const BannerEntry& banner, const std::vector<ChunkVertex>& opaque,
                                           std::int64_t game_time, float partial);

}  // namespace loam::moving_parts
