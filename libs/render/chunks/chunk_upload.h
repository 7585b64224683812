#pragma once

// What a chunk's opaque vertex list goes up as, worked out where the list is made: the mesh worker's
// threads find it beside the mesh, so that the renderer's upload of a new mesh is only the GPU calls.
// The corners themselves are written by the upload straight into the GPU's memory: a copy of them
// beside the list would be a third of the mesh again in fresh memory.

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "core/position.h"
#include "core/shared.h"
#include "render/chunks/chunk_mesher.h"
#include "render/chunks/terrain_alpha.h"

namespace loam {

// The box a chunk's opaque vertices lie in, in mesh coordinates.
struct VertexBounds {
  std::array<float, 3> lower{};
  std::array<float, 3> upper{};
  friend bool operator==(const VertexBounds&, const VertexBounds&) = default;
};

// One opaque list as it goes up: whether as its quads' four distinct corners, and its box.
struct ChunkUpload {
  Shared<std::vector<ChunkVertex>> opaque;  // the list it was made from, by identity
  bool indexed = false;                     // see `repeats_corners`
  std::optional<VertexBounds> bounds;
  std::vector<VertexBounds> runs;  // see `run_bounds`
  // The list's `terrain_alpha::chunk_solid_runs` against `runs_floor`, the floor of the atlas it was
  // meshed with; none without a floor.
  std::optional<std::vector<gpu::Range>> solid_runs;
  Shared<terrain_alpha::AlphaFloor> runs_floor;
};

// The uploads of the lists a mesh step made, by chunk; only until the renderer has taken them up.
using ChunkUploads = std::map<ChunkPos, ChunkUpload>;

namespace chunk_upload {

// The smallest box holding `vertices`, grown to hold `bounds` when given; none for no vertices.
std::optional<VertexBounds> bounds_of(std::span<const ChunkVertex> vertices,
                                      std::optional<VertexBounds> bounds = std::nullopt);

// The quads of a list taken this many at a time, in list order, for a first look at the view.
inline constexpr std::size_t kQuadRun = 16;

// The box of each run of `kQuadRun` quads of a list of whole quads, the last run holding the rest.
std::vector<VertexBounds> run_bounds(std::span<const ChunkVertex> vertices);

// Corners 0, 1, 2 and 5 of each six vertices.
std::vector<ChunkVertex> corners_of(std::span<const ChunkVertex> vertices);
// The corners of the quads from `first_quad` on, as many as `out` holds whole.
void write_corners(std::span<const ChunkVertex> vertices, std::size_t first_quad, std::span<ChunkVertex> out);

// Whether the list is whole quads that each repeat corners 0 and 2 exactly, and every lid and flag
// range starts and ends between quads. Drawn through the quad index pattern 0, 1, 2, 0, 2, 3, such a
// list's corners make the same triangles in the same order as its six vertices, so the frame is the
// same while the GPU shades a third fewer vertices.
bool repeats_corners(std::span<const ChunkVertex> vertices, std::span<const ChestEntry> chests = {},
                     std::span<const BannerEntry> banners = {});

// Each quad of the list as its four distinct corners (0, 1, 2 and 5 of its six vertices) when it
// `repeats_corners`; none otherwise.
std::optional<std::vector<ChunkVertex>> quad_corners(std::span<const ChunkVertex> vertices,
                                                     std::span<const ChestEntry> chests = {},
                                                     std::span<const BannerEntry> banners = {});

// The upload of `opaque`, with the lids and flags that lie in it, and its solid runs against `floor`
// when one is given.
ChunkUpload upload_of(Shared<std::vector<ChunkVertex>> opaque, std::span<const ChestEntry> chests,
                      std::span<const BannerEntry> banners, Shared<terrain_alpha::AlphaFloor> floor = {});

}  // namespace chunk_upload
}  // namespace loam
