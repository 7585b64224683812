/*
 * Builds a crack-textured cube around one block, uploads it and draws it. The update step compares
 * block, stage and origin with the key of the last upload, and the draw step reads whatever that
 * upload left in the buffer, so the update has to come first in a frame.
 */
#include "render/world/breaking_render.h"

#include <algorithm>
#include <array>

namespace loam::breaking_render {
namespace {

using Corner = std::array<float, 3>;

// Faces up, down, east, west, south, north, as the demo world's mesher emits them.
constexpr std::array<std::array<Corner, 4>, 6> kCorners = {{
    {{{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}}},
    {{{0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}}},
    {{{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}},
    {{{0, 0, 1}, {0, 1, 1}, {0, 1, 0}, {0, 0, 0}}},
    {{{1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0, 0, 1}}},
    {{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}},
}};
// Two triangles sharing the diagonal from corner 0 to corner 2; six faces of six vertices make
// kDecalVertices.
constexpr std::array<int, 6> kEmitOrder = {0, 1, 2, 0, 2, 3};

// The stage atlas is five tiles across and two down.
constexpr int kStageColumns = 5;

}  // namespace

std::vector<ChunkVertex> build_breaking_decal_geometry(const IVec3& block, const IVec3& origin, std::uint8_t stage) {
  const int s = std::min<int>(stage, kLastStage);
  const float column = static_cast<float>(s % kStageColumns), row = static_cast<float>(s / kStageColumns);
  // The small inset keeps sampling off the neighbouring tiles. Stage 7 is column 2, row 1, so u
  // runs from about 0.4 to 0.6 and v from about 0.5 to 1.
  const float u0 = column / 5.0f + 1e-5f, u1 = (column + 1.0f) / 5.0f - 1e-5f;
  const float v0 = row / 2.0f + 1e-5f, v1 = (row + 1.0f) / 2.0f - 1e-5f;
  const std::array<std::array<float, 2>, 4> uvs = {{{u0, v1}, {u0, v0}, {u1, v0}, {u1, v1}}};
  // Subtracting in 64 bits avoids integer overflow and keeps the small difference exact even when
  // both coordinates are large.
  const std::array<float, 3> offset = {static_cast<float>(std::int64_t{block.x} - origin.x),
                                       static_cast<float>(std::int64_t{block.y} - origin.y),
                                       static_cast<float>(std::int64_t{block.z} - origin.z)};
  std::vector<ChunkVertex> out;
  out.reserve(kDecalVertices);
  for (const auto& face : kCorners) {
    for (int k : kEmitOrder) {
      const Corner& c = face[static_cast<std::size_t>(k)];
      ChunkVertex v;
      v.position = {c[0] + offset[0], c[1] + offset[1], c[2] + offset[2]};
      v.uv = uvs[static_cast<std::size_t>(k)];
      v.shade = 1.0f;
      v.tint = {1.0f, 1.0f, 1.0f};
      v.light = kUnlitVertex;
      out.push_back(v);
    }
  }
  return out;
}

Result<void> update_breaking_decals(BreakingOverlay& overlay, const gpu::Queue& queue,
                                    const std::optional<BreakingState>& state, const IVec3& origin) {
  if (!state) {
    overlay.visible = false;
    // Dropping the key makes the next break upload again, even for the same block and stage.
    overlay.cached_key.reset();
    return {};
  }
  overlay.visible = true;
  const BreakingOverlay::Key key{state->block, state->stage, origin};
  if (overlay.cached_key == key) return {};
  const std::vector<ChunkVertex> geometry = build_breaking_decal_geometry(state->block, origin, state->stage);
  if (geometry.size() != kDecalVertices) return fail("invalid breaking decal geometry");
  queue.write_buffer(overlay.vertices, 0,
                     {reinterpret_cast<const std::uint8_t*>(geometry.data()), geometry.size() * sizeof(ChunkVertex)});
  // Stored only after the write, so a failed update does not pass for an uploaded one.
  overlay.cached_key = key;
  return {};
}

void draw_breaking_decals(const BreakingOverlay& overlay, const gpu::RenderPass& pass) {
  if (!overlay.visible) return;
  pass.set_pipeline(overlay.pipeline);
  pass.set_bind_group(0, overlay.bind_group);
  pass.set_vertex_buffer(0, overlay.vertices);
  pass.draw({0, static_cast<std::uint32_t>(kDecalVertices)}, {0, 1});
}

}  // namespace loam::breaking_render
