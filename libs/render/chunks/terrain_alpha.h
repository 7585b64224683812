#pragma once

// Which opaque terrain quads can never have a fragment cut away by the terrain shader's alpha test,
// so that they may be drawn by a pipeline without it. A cut-free shader lets a software rasteriser
// test depth before shading, which on a hilly world is most of the opaque terrain's cost.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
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

// `solid_runs` found quad by quad, so that a walk over the list made for something else finds them
// too and the list is read once.
class SolidRunScan {
 public:
  // For a list of `vertex_count` vertices; see `solid_runs` for the rest.
  SolidRunScan(const AlphaFloor& floor, std::size_t vertex_count, std::span<const gpu::Range> moving = {},
               std::uint32_t min_quads = 1);

  // The next quad, its six vertices from `quad`.
  void quad(const ChunkVertex* quad) { next(quad, std::array<std::uint8_t, 6>{0, 1, 2, 3, 4, 5}); }
  // The next quad, from a list whose vertices 3 and 4 of it are byte copies of 0 and 2: only its four
  // distinct corners are read, which span the same coordinates.
  void corners(const ChunkVertex* quad) { next(quad, std::array<std::uint8_t, 4>{0, 1, 2, 5}); }

  // The runs of the quads given, which must be all of the list's, in order.
  std::vector<gpu::Range> finish();

 private:
  // Inline, as the walk that calls it is: it runs for every quad of every list meshed.
  template <std::size_t N>
  [[gnu::always_inline]] void next(const ChunkVertex* quad, const std::array<std::uint8_t, N>& read) {
    if (!whole_) return;
    const std::uint32_t q = at_++;
    if (!moves_.empty() && moves_[q]) return cut(q);
    float u0 = quad[0].uv[0], v0 = quad[0].uv[1], u1 = u0, v1 = v0;
    bool numbers = !std::isnan(u0) && !std::isnan(v0);
    for (std::size_t k = 1; k < N; ++k) {
      const float u = quad[read[k]].uv[0], v = quad[read[k]].uv[1];
      numbers = numbers && !std::isnan(u) && !std::isnan(v);
      u0 = std::min(u0, u);
      u1 = std::max(u1, u);
      v0 = std::min(v0, v);
      v1 = std::max(v1, v);
    }
    if (!numbers) return cut(q);
    // Neighbouring quads mostly show the same face of the same sprite: the same box gives the same answer.
    // Compared as two words: an array's comparison is a library call.
    const std::uint64_t lower =
        std::uint64_t{std::bit_cast<std::uint32_t>(u0)} << 32 | std::bit_cast<std::uint32_t>(v0);
    const std::uint64_t upper =
        std::uint64_t{std::bit_cast<std::uint32_t>(u1)} << 32 | std::bit_cast<std::uint32_t>(v1);
    if (!has_box_ || lower != last_lower_ || upper != last_upper_) {
      last_lower_ = lower;
      last_upper_ = upper;
      has_box_ = true;
      last_answer_ = floor_.never_cut(u0, v0, u1, v1);
    }
    if (!last_answer_) return cut(q);
    if (!in_run_) {
      run_start_ = q;
      in_run_ = true;
    }
  }
  // Quad `q` is not solid: the run before it, if any, ends there.
  void cut(std::uint32_t q) {
    if (!in_run_) return;
    if (q - run_start_ >= min_quads_) out_.push_back({6 * run_start_, 6 * q});
    in_run_ = false;
  }

  const AlphaFloor& floor_;
  bool whole_ = false;  // a list of whole quads, few enough to name by vertex
  std::uint32_t min_quads_ = 1;
  std::vector<bool> moves_;
  std::uint32_t at_ = 0;
  std::uint32_t run_start_ = 0;
  bool in_run_ = false;
  bool has_box_ = false;
  std::uint64_t last_lower_ = 0;
  std::uint64_t last_upper_ = 0;
  bool last_answer_ = false;
  std::vector<gpu::Range> out_;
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
