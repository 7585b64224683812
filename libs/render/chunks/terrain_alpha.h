#pragma once

// Which opaque terrain quads can never have a fragment cut away by the terrain shader's alpha test,
// so that they may be drawn by a pipeline without it. A cut-free shader lets a software rasteriser
// test depth before shading, which on a hilly world is most of the opaque terrain's cost.

#include <cstdint>
#include <span>
#include <vector>

#include "gpu/gpu.h"
#include "models/sprites.h"
#include "render/chunks/chunk_mesher.h"

namespace loam::terrain_alpha {

// The lowest alpha byte a sample keeps: 26 / 255 is the first at or above 0.1, in unorm and sRGB
// atlases alike (alpha is never sRGB-encoded).
inline constexpr std::uint8_t kKeptAlpha = 26;

// Where in the block atlas a texel may fall below `kKeptAlpha`: as stored, and for a sprite that can
// change, wherever any frame of its image (blends of two frames never go below the lower) is.
class AlphaFloor {
 public:
  AlphaFloor() = default;
  explicit AlphaFloor(const Atlas& atlas);

  // Whether every texel a nearest sample of a point in the rectangle [u0, u1] x [v0, v1] can read
  // keeps its fragment. The rectangle is widened by half a texel against the rounding of interpolated
  // coordinates; any reach beyond the atlas, or a coordinate that is not a number, answers false.
  bool never_cut(float u0, float v0, float u1, float v1) const;

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }

 private:
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  // Counts of texels that may be cut in the rectangle from (0, 0) to (x, y), exclusive; (width + 1)
  // by (height + 1).
  std::vector<std::uint32_t> cut_counts_;
};

// The vertex ranges (six vertices a quad) of the runs of quads of an opaque list that no sample can
// cut, in list order. Quads that overlap `moving` (posed lids and flags) and a list that is not whole
// quads are left out; runs shorter than `min_quads` are left out too, since each run drawn apart costs
// a draw.
std::vector<gpu::Range> solid_runs(const AlphaFloor& floor, std::span<const ChunkVertex> vertices,
                                   std::span<const gpu::Range> moving = {}, std::uint32_t min_quads = 1);

// Solid runs shorter than this many quads are drawn with their neighbours through the cutting
// pipeline: a pipeline change and a draw cost a software GPU more than a few quads shaded its way.
inline constexpr std::uint32_t kMinSolidQuads = 8;

// The vertex ranges of a list's lids and flags, which posing moves away from where the list has them.
std::vector<gpu::Range> moving_ranges(std::span<const ChestEntry> chests, std::span<const BannerEntry> banners);

// The runs a chunk's list is drawn by: `solid_runs` of at least `kMinSolidQuads`, its lids and flags left out.
std::vector<gpu::Range> chunk_solid_runs(const AlphaFloor& floor, std::span<const ChunkVertex> vertices,
                                         std::span<const ChestEntry> chests, std::span<const BannerEntry> banners);

// One piece of a draw split by `solid_runs`.
struct DrawPiece {
  gpu::Range vertices;
  bool solid = false;
};

// `draw` cut where it enters and leaves the solid runs (sorted, disjoint), the pieces in order and
// together exactly `draw`; a solid piece of fewer than `min_vertices` is drawn with its neighbours.
std::vector<DrawPiece> split_draw(gpu::Range draw, std::span<const gpu::Range> solid, std::uint32_t min_vertices = 0);

}  // namespace loam::terrain_alpha
