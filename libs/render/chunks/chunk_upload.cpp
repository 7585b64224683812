#include "render/chunks/chunk_upload.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace loam::chunk_upload {
namespace {

bool same_bytes(const ChunkVertex& a, const ChunkVertex& b) { return std::memcmp(&a, &b, sizeof(ChunkVertex)) == 0; }

}  // namespace

std::optional<VertexBounds> bounds_of(std::span<const ChunkVertex> vertices, std::optional<VertexBounds> bounds) {
  if (vertices.empty()) return bounds;
  // Started from the first vertex when there is no box yet: folding it in again changes nothing.
  VertexBounds box = bounds ? *bounds : VertexBounds{vertices[0].position, vertices[0].position};
  for (const ChunkVertex& v : vertices) {
    for (std::size_t i = 0; i < 3; ++i) {
      box.lower[i] = std::min(box.lower[i], v.position[i]);
      box.upper[i] = std::max(box.upper[i], v.position[i]);
    }
  }
  return box;
}

std::vector<VertexBounds> run_bounds(std::span<const ChunkVertex> vertices) {
  std::vector<VertexBounds> out;
  const std::size_t quads = vertices.size() / 6;
  out.reserve((quads + kQuadRun - 1) / kQuadRun);
  for (std::size_t q = 0; q < quads; q += kQuadRun)
    out.push_back(*bounds_of(vertices.subspan(6 * q, 6 * std::min(kQuadRun, quads - q))));
  return out;
}

std::vector<ChunkVertex> corners_of(std::span<const ChunkVertex> vertices) {
  std::vector<ChunkVertex> out;
  out.reserve(vertices.size() / 6 * 4);
  for (std::size_t i = 0; i + 6 <= vertices.size(); i += 6) {
    out.insert(out.end(), vertices.begin() + static_cast<std::ptrdiff_t>(i),
               vertices.begin() + static_cast<std::ptrdiff_t>(i + 3));
    out.push_back(vertices[i + 5]);
  }
  return out;
}

std::optional<std::vector<ChunkVertex>> quad_corners(std::span<const ChunkVertex> vertices,
                                                     std::span<const ChestEntry> chests,
                                                     std::span<const BannerEntry> banners) {
  if (vertices.size() % 6 != 0) return std::nullopt;
  const auto between_quads = [](std::uint64_t first, std::uint64_t end) { return first % 6 == 0 && end % 6 == 0; };
  for (const ChestEntry& chest : chests)
    if (!between_quads(chest.lid_first, chest.lid_end)) return std::nullopt;
  for (const BannerEntry& banner : banners)
    if (!between_quads(banner.flag_first, banner.flag_end)) return std::nullopt;
  for (std::size_t i = 0; i < vertices.size(); i += 6) {
    // Bytes, not values: a corner whose copies differ in any bit (a zero's sign) keeps its six vertices.
    if (!same_bytes(vertices[i + 3], vertices[i]) || !same_bytes(vertices[i + 4], vertices[i + 2])) return std::nullopt;
  }
  return corners_of(vertices);
}

ChunkUpload upload_of(Shared<std::vector<ChunkVertex>> opaque, std::span<const ChestEntry> chests,
                      std::span<const BannerEntry> banners) {
  ChunkUpload out;
  if (!opaque) return out;
  if (!opaque->empty()) out.corners = quad_corners(*opaque, chests, banners);
  out.bounds = bounds_of(*opaque);
  // The chunks on the edge of the view take these for their first look at it.
  out.runs = run_bounds(*opaque);
  out.opaque = std::move(opaque);
  return out;
}

}  // namespace loam::chunk_upload
