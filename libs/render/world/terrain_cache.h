#pragma once

// The parts of the terrain GPU cache that need no device: how chunk and translucent vertex buffers
// grow, whether the translucent quads last uploaded are still back to front from a new eye, and the
// stable back-to-front rebuild of every chunk's translucent quads.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/error.h"
#include "render/chunks/preview_snapshot.h"

namespace loam::terrain_cache {

inline constexpr std::uint64_t kVertexBytes = sizeof(ChunkVertex);

// The next power of two of `bytes`, capped at the device's largest buffer.
std::uint64_t grown_capacity(std::uint64_t bytes, std::uint64_t max_buffer_size);

// The squared distance's place in the total order of f32 bit patterns, as an unsigned key.
std::uint32_t distance_key(const std::array<float, 3>& centre, const std::array<float, 3>& eye);

// Strictly decreasing distances from `eye`; equal neighbours break the order.
bool back_to_front(std::span<const std::array<float, 3>> centres, const std::array<float, 3>& eye);

struct TranslucentOrder {
  std::vector<std::array<float, 3>> centres;  // in upload order
  std::vector<ChunkVertex> vertices;
  std::uint32_t vertex_count = 0;
};

// Every translucent quad of the mesh (chunks in key order, quads in list order), sorted stably by
// decreasing distance from `eye`.
Result<TranslucentOrder> sort_translucent(const WorldMesh& mesh, const std::array<float, 3>& eye,
                                          std::uint64_t max_buffer_size);

}  // namespace loam::terrain_cache
