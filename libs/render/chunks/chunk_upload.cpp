#include "render/chunks/chunk_upload.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace loam::chunk_upload {
namespace {

// By words rather than through `memcmp`, which the compiler leaves a library call: it runs for every
// quad of every list meshed.
bool same_bytes(const ChunkVertex& a, const ChunkVertex& b) {
  static_assert(sizeof(ChunkVertex) % sizeof(std::uint64_t) == 0);
  constexpr std::size_t kWords = sizeof(ChunkVertex) / sizeof(std::uint64_t);
  std::array<std::uint64_t, kWords> x, y;
  std::memcpy(x.data(), &a, sizeof(ChunkVertex));
  std::memcpy(y.data(), &b, sizeof(ChunkVertex));
  std::uint64_t differ = 0;
  for (std::size_t i = 0; i < kWords; ++i) differ |= x[i] ^ y[i];
  return differ == 0;
}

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
  std::vector<ChunkVertex> out(vertices.size() / 6 * 4);
  write_corners(vertices, 0, out);
  return out;
}

void write_corners(std::span<const ChunkVertex> vertices, std::size_t first_quad, std::span<ChunkVertex> out) {
  const ChunkVertex* quad = vertices.data() + 6 * first_quad;
  for (std::size_t at = 0; at + 4 <= out.size(); at += 4, quad += 6) {
    std::memcpy(&out[at], quad, 3 * sizeof(ChunkVertex));
    std::memcpy(&out[at + 3], quad + 5, sizeof(ChunkVertex));
  }
}

bool repeats_corners(std::span<const ChunkVertex> vertices, std::span<const ChestEntry> chests,
                     std::span<const BannerEntry> banners) {
  if (vertices.size() % 6 != 0) return false;
  const auto between_quads = [](std::uint64_t first, std::uint64_t end) { return first % 6 == 0 && end % 6 == 0; };
  for (const ChestEntry& chest : chests)
    if (!between_quads(chest.lid_first, chest.lid_end)) return false;
  for (const BannerEntry& banner : banners)
    if (!between_quads(banner.flag_first, banner.flag_end)) return false;
  for (std::size_t i = 0; i < vertices.size(); i += 6) {
    // Bytes, not values: a corner whose copies differ in any bit (a zero's sign) keeps its six vertices.
    if (!same_bytes(vertices[i + 3], vertices[i]) || !same_bytes(vertices[i + 4], vertices[i + 2])) return false;
  }
  return true;
}

std::optional<std::vector<ChunkVertex>> quad_corners(std::span<const ChunkVertex> vertices,
                                                     std::span<const ChestEntry> chests,
                                                     std::span<const BannerEntry> banners) {
  if (!repeats_corners(vertices, chests, banners)) return std::nullopt;
  return corners_of(vertices);
}

ChunkUpload upload_of(Shared<std::vector<ChunkVertex>> opaque, std::span<const ChestEntry> chests,
                      std::span<const BannerEntry> banners, Shared<terrain_alpha::AlphaFloor> floor) {
  ChunkUpload out;
  if (!opaque) return out;
  // One pass over the list instead of four (the corner check, the box, the run boxes, the solid
  // runs): a chunk's list is larger than a core's cache, and the mesh threads spent a quarter of their
  // time reading it again. Each box is folded in list order, as `bounds_of` folds it, so every bound
  // keeps the bits the separate walks gave. The whole box takes each run's box rather than its
  // vertices: a fold keeps the first of the least (or greatest) values, which is the run box's own, so
  // the bits are the same, unless the run's box started from a coordinate that is not a number and
  // held it; such a run's vertices are folded in one by one.
  const std::span<const ChunkVertex> vertices = *opaque;
  const std::size_t quads = vertices.size() / 6;
  const auto between_quads = [](std::uint64_t first, std::uint64_t end) { return first % 6 == 0 && end % 6 == 0; };
  const auto lid_whole = [&](const ChestEntry& c) { return between_quads(c.lid_first, c.lid_end); };
  const auto flag_whole = [&](const BannerEntry& b) { return between_quads(b.flag_first, b.flag_end); };
  bool indexed = !vertices.empty() && vertices.size() % 6 == 0 && std::ranges::all_of(chests, lid_whole) &&
                 std::ranges::all_of(banners, flag_whole);
  const auto fold = [](VertexBounds& box, const ChunkVertex& v) {
    for (std::size_t i = 0; i < 3; ++i) {
      box.lower[i] = std::min(box.lower[i], v.position[i]);
      box.upper[i] = std::max(box.upper[i], v.position[i]);
    }
  };
  const auto has_nan = [](const VertexBounds& box) {
    for (std::size_t i = 0; i < 3; ++i)
      if (std::isnan(box.lower[i]) || std::isnan(box.upper[i])) return true;
    return false;
  };
  const auto fold_box = [](VertexBounds& box, const VertexBounds& run) {
    for (std::size_t i = 0; i < 3; ++i) {
      box.lower[i] = std::min(box.lower[i], run.lower[i]);
      box.upper[i] = std::max(box.upper[i], run.upper[i]);
    }
  };
  std::optional<VertexBounds> whole;
  if (!vertices.empty()) whole = VertexBounds{vertices[0].position, vertices[0].position};
  out.runs.reserve((quads + kQuadRun - 1) / kQuadRun);
  // Found here, on the thread that made the list, rather than by the frame that first draws it.
  std::optional<terrain_alpha::SolidRunScan> scan;
  if (floor)
    scan.emplace(*floor, vertices.size(), terrain_alpha::moving_ranges(chests, banners), terrain_alpha::kMinSolidQuads);
  for (std::size_t q = 0; q < quads; q += kQuadRun) {
    const std::size_t first = 6 * q;
    const std::size_t end = 6 * std::min(q + kQuadRun, quads);
    VertexBounds run{vertices[first].position, vertices[first].position};
    std::size_t i = first;
    // While every quad repeats its corners, the repeats are not folded again: a box only moves for a
    // value strictly beyond it, so a vertex's exact copy folded later leaves it as it was.
    for (; indexed && i < end; i += 6) {
      // Bytes, not values: a corner whose copies differ in any bit (a zero's sign) keeps its six vertices.
      if (!same_bytes(vertices[i + 3], vertices[i]) || !same_bytes(vertices[i + 4], vertices[i + 2])) {
        indexed = false;
        break;
      }
      for (const std::size_t k : {0, 1, 2, 5}) fold(run, vertices[i + k]);
      if (scan) scan->corners(&vertices[i]);
    }
    for (; i < end; i += 6) {
      for (std::size_t k = 0; k < 6; ++k) fold(run, vertices[i + k]);
      if (scan) scan->quad(&vertices[i]);
    }
    if (q == 0) {
      // Started from the same vertex and folded over the same ones.
      *whole = run;
    } else if (has_nan(run)) {
      for (std::size_t v = first; v < end; ++v) fold(*whole, vertices[v]);
    } else {
      fold_box(*whole, run);
    }
    out.runs.push_back(run);
  }
  // A list that is not whole quads ends in vertices no run holds; the box holds them too.
  for (std::size_t i = 6 * quads; i < vertices.size(); ++i) fold(*whole, vertices[i]);
  out.indexed = indexed;
  out.bounds = whole;
  if (scan) {
    out.solid_runs = scan->finish();
    out.runs_floor = std::move(floor);
  }
  out.opaque = std::move(opaque);
  return out;
}

}  // namespace loam::chunk_upload
