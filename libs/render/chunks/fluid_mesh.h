#pragma once

// The vertex record of all world geometry, which the terrain pipelines read straight from vertex
// buffers: plain 32-bit fields, no padding, so a list is uploaded with one buffer write.

#include <array>
#include <cstddef>
#include <cstdint>

namespace loam {

struct ChunkVertex {
  std::array<float, 3> position{};   // block units, relative to the mesh origin
  std::array<float, 2> uv{};         // block atlas, 0..1
  float shade = 1.0f;                // directional brightness of the face
  std::array<float, 3> tint{1, 1, 1};
  std::uint32_t light = 0xFFFFFFFF;  // 16 * sky + block; 256 and above: unlit

  friend bool operator==(const ChunkVertex&, const ChunkVertex&) = default;
};

static_assert(sizeof(ChunkVertex) == 40);
static_assert(offsetof(ChunkVertex, position) == 0);
static_assert(offsetof(ChunkVertex, uv) == 12);
static_assert(offsetof(ChunkVertex, shade) == 20);
static_assert(offsetof(ChunkVertex, tint) == 24);
static_assert(offsetof(ChunkVertex, light) == 36);

// Light value of vertices the shader leaves unlit.
inline constexpr std::uint32_t kUnlitVertex = 0xFFFFFFFF;

}  // namespace loam
