#pragma once

// The cracks over the block the player is breaking: a unit cube textured with the current stage,
// multiplied into the terrain already drawn.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "gpu/gpu.h"
#include "render/chunks/chunk_mesher.h"
#include "render/world/renderer.h"

namespace loam::breaking_render {

inline constexpr std::size_t kDecalVertices = 36;
inline constexpr std::uint8_t kLastStage = 9;

// The block being broken and its stage (0..9), as the game publishes it.
struct BreakingState {
  IVec3 block;
  std::uint8_t stage = 0;
};

// 36 vertices of the cube at `block`, relative to `origin`, textured with `stage` (held at 9).
std::vector<ChunkVertex> build_breaking_decal_geometry(const IVec3& block, const IVec3& origin, std::uint8_t stage);

// Brings the decal's buffer in step with the breaking state; writes it only when the key changed.
Result<void> update_breaking_decals(BreakingOverlay& overlay, const gpu::Queue& queue,
                                    const std::optional<BreakingState>& state, const IVec3& origin);

// Records the decal into the open terrain pass; nothing while no block is being broken.
void draw_breaking_decals(const BreakingOverlay& overlay, const gpu::RenderPass& pass);

}  // namespace loam::breaking_render
