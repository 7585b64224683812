#include "render/world/terrain_cache.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

namespace loam::terrain_cache {

std::uint64_t grown_capacity(std::uint64_t bytes, std::uint64_t max_buffer_size) {
  if (bytes > (std::uint64_t{1} << 63)) return max_buffer_size;
  return std::min(std::bit_ceil(bytes), max_buffer_size);
}

std::uint32_t distance_key(const std::array<float, 3>& centre, const std::array<float, 3>& eye) {
  const float dx = centre[0] - eye[0];
  const float dy = centre[1] - eye[1];
  const float dz = centre[2] - eye[2];
  const float squared = dx * dx + dy * dy + dz * dz;
  const auto bits = std::bit_cast<std::uint32_t>(squared);
  // Negative patterns count down, the rest up above them: one unsigned comparison orders all.
  return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
}

bool back_to_front(std::span<const std::array<float, 3>> centres, const std::array<float, 3>& eye) {
  for (std::size_t i = 1; i < centres.size(); ++i) {
    if (distance_key(centres[i - 1], eye) <= distance_key(centres[i], eye)) return false;
  }
  return true;
}

Result<TranslucentOrder> sort_translucent(const WorldMesh& mesh, const std::array<float, 3>& eye,
                                          std::uint64_t max_buffer_size) {
  std::uint64_t quads = 0;
  for (const auto& [pos, chunk] : mesh.meshes) {
    const std::uint64_t count = chunk->translucent->size();
    if (quads > std::numeric_limits<std::uint64_t>::max() - count) return fail("translucent quad count overflow");
    quads += count;
  }
  if (quads > std::numeric_limits<std::uint64_t>::max() / 6) return fail("translucent vertex count overflow");
  const std::uint64_t vertices = quads * 6;
  if (vertices > std::numeric_limits<std::uint64_t>::max() / kVertexBytes)
    return fail("translucent buffer size overflow");
  if (max_buffer_size < vertices * kVertexBytes) return fail("translucent terrain buffer exceeds GPU limits");
  if (vertices >= (std::uint64_t{1} << 32)) return fail("too many translucent vertices");

  std::vector<const TranslucentQuad*> gathered;
  gathered.reserve(quads);
  for (const auto& [pos, chunk] : mesh.meshes)
    for (const TranslucentQuad& quad : *chunk->translucent) gathered.push_back(&quad);
  // Keys first, so the sort compares integers rather than recomputing distances.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> keyed(gathered.size());
  for (std::size_t i = 0; i < gathered.size(); ++i)
    keyed[i] = {distance_key(gathered[i]->centre, eye), static_cast<std::uint32_t>(i)};
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

  TranslucentOrder out;
  out.vertex_count = static_cast<std::uint32_t>(vertices);
  out.centres.reserve(keyed.size());
  out.vertices.resize(vertices);
  ChunkVertex* next = out.vertices.data();
  for (const auto& [key, index] : keyed) {
    const TranslucentQuad& quad = *gathered[index];
    out.centres.push_back(quad.centre);
    std::memcpy(next, quad.vertices.data(), sizeof(quad.vertices));
    next += 6;
  }
  return out;
}

}  // namespace loam::terrain_cache
