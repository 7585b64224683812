/*
 * Finds the quads of an opaque list that the alpha test cannot cut, and splits draws along them.
 * AlphaFloor turns the atlas into a table of running counts, so a rectangle of texture coordinates
 * is answered with four lookups. SolidRunScan asks it quad by quad and joins neighbouring solid
 * quads into vertex ranges, which split_draw lays over a draw. The scan holds only a reference to
 * the floor, which must outlive it.
 */
#include "render/chunks/terrain_alpha.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace loam::terrain_alpha {
namespace {

// Marks the texels of a changing sprite's rectangle (its one-texel border included, which repeats the
// frame's edge) that some frame it can show holds below the kept alpha.
void mark_changing_sprite(std::vector<std::uint8_t>& cut, std::uint32_t atlas_width, std::uint32_t atlas_height,
                          const AtlasSprite& sprite) {
  // The rectangle starts one texel early, at the border. For x or y of 0 the subtraction wraps, so
  // the next check tests those first.
  const std::uint64_t x0 = std::uint64_t{sprite.x} - 1, y0 = std::uint64_t{sprite.y} - 1;
  const std::uint64_t w = sprite.width, h = sprite.height;
  if (sprite.x == 0 || sprite.y == 0 || x0 + w + 2 > atlas_width || y0 + h + 2 > atlas_height) return;
  const RgbaImage* image = sprite.image.get();
  // Frames per row of the image; 0 when there is no image, no width, or an image narrower than one
  // frame. The whole rectangle is then marked.
  const std::uint32_t per_row = image && w != 0 ? image->width / static_cast<std::uint32_t>(w) : 0;
  const auto mark_all = [&] {
    for (std::uint64_t j = 0; j < h + 2; ++j) std::fill_n(&cut[(y0 + j) * atlas_width + x0], w + 2, std::uint8_t{1});
  };
  if (per_row == 0 || h == 0) return mark_all();
  std::vector<std::uint8_t> low(w * h, 0);
  for (const AnimationFrame& frame : sprite.frames) {
    // Frames are numbered row by row: with 2 per row, frame 5 is at column 1, row 2.
    const std::uint64_t fx = w * (frame.index % per_row), fy = h * (frame.index / per_row);
    // A frame outside its image is never shown as such; nothing is vouched for then.
    if (fx + w > image->width || fy + h > image->height) return mark_all();
    for (std::uint64_t j = 0; j < h; ++j)
      for (std::uint64_t i = 0; i < w; ++i)
        if (image->pixels[((fy + j) * image->width + fx + i) * 4 + 3] < kKeptAlpha) low[j * w + i] = 1;
  }
  for (std::uint64_t j = 0; j < h + 2; ++j) {
    // Maps border texels to the nearest frame texel: for h = 16, j = 0 and 1 both read row 0, and
    // j = 16 and 17 both read row 15.
    const std::uint64_t cj = std::clamp<std::uint64_t>(j, 1, h) - 1;
    for (std::uint64_t i = 0; i < w + 2; ++i) {
      const std::uint64_t ci = std::clamp<std::uint64_t>(i, 1, w) - 1;
      if (low[cj * w + ci]) cut[(y0 + j) * atlas_width + x0 + i] = 1;
    }
  }
}

// The texel column (or row) range a nearest sample of coordinates in [a, b] may read, widened by half
// a texel; false when it reaches beyond the `size` texels or is not a number.
bool texel_span(float a, float b, std::uint32_t size, std::uint32_t& first, std::uint32_t& last) {
  // With 1024 texels, 0.25 gives floor(255.5) = 255 and 0.265625 gives floor(272.5) = 272, so the
  // span 256..271 gains a texel on each side.
  const double lo = std::floor(static_cast<double>(a) * size - 0.5);
  const double hi = std::floor(static_cast<double>(b) * size + 0.5);
  // The comparisons are negated so that a NaN, for which each comparison is false, also ends here.
  // A coordinate of exactly 1.0 gives hi = size and is refused too.
  if (!(lo >= 0.0) || !(hi < static_cast<double>(size)) || lo > hi) return false;
  first = static_cast<std::uint32_t>(lo);
  last = static_cast<std::uint32_t>(hi);
  return true;
}

}  // namespace

AlphaFloor::AlphaFloor(const Atlas& atlas) : width_(atlas.width), height_(atlas.height) {
  const std::uint64_t texels = std::uint64_t{width_} * height_;
  if (texels == 0 || atlas.pixels.size() < texels * 4) {
    // With a width of 0 `never_cut` answers false, so nothing drawn from such an atlas counts as
    // solid.
    width_ = height_ = 0;
    return;
  }
  std::vector<std::uint8_t> cut(texels);
  for (std::uint64_t t = 0; t < texels; ++t) cut[t] = atlas.pixels[t * 4 + 3] < kKeptAlpha ? 1 : 0;
  for (const auto& [id, sprite] : atlas.sprites())
    if (sprite.can_change()) mark_changing_sprite(cut, width_, height_, sprite);
  const std::uint64_t stride = std::uint64_t{width_} + 1;
  // The extra row and column stay zero, so rectangles that touch the left or top edge need no
  // special case.
  cut_counts_.assign(stride * (std::uint64_t{height_} + 1), 0);
  for (std::uint64_t y = 0; y < height_; ++y) {
    std::uint32_t row = 0;
    for (std::uint64_t x = 0; x < width_; ++x) {
      row += cut[y * width_ + x];
      cut_counts_[(y + 1) * stride + x + 1] = cut_counts_[y * stride + x + 1] + row;
    }
  }
}

bool AlphaFloor::never_cut(float u0, float v0, float u1, float v1) const {
  std::uint32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  if (width_ == 0 || !texel_span(u0, u1, width_, x0, x1) || !texel_span(v0, v1, height_, y0, y1)) return false;
  const std::uint64_t stride = std::uint64_t{width_} + 1;
  const auto at = [&](std::uint64_t x, std::uint64_t y) { return std::uint64_t{cut_counts_[y * stride + x]}; };
  // The count inside is zero when both sums agree; adding instead of subtracting avoids unsigned
  // wrap. With one cut texel at (2, 3), the rectangle x 1..2, y 3..4 gives 1 + 0 against 0 + 0, so
  // false.
  return at(x1 + 1, y1 + 1) + at(x0, y0) == at(x0, y1 + 1) + at(x1 + 1, y0);
}

// A list is refused when it has a partial quad or so many that six times a quad index might not
// fit 32 bits. A `min_quads` of 0 counts as 1.
SolidRunScan::SolidRunScan(const AlphaFloor& floor, std::size_t vertex_count, std::span<const gpu::Range> moving,
                           std::uint32_t min_quads)
    : floor_(floor),
      whole_(vertex_count % 6 == 0 && vertex_count / 6 < (std::uint64_t{1} << 32) / 6),
      min_quads_(std::max<std::uint32_t>(min_quads, 1)) {
  if (!whole_ || moving.empty()) return;
  const auto quads = static_cast<std::uint32_t>(vertex_count / 6);
  moves_.assign(quads, false);
  for (const gpu::Range& range : moving)
    for (std::uint32_t q = range.start / 6; q < quads && 6 * std::uint64_t{q} < range.end; ++q) moves_[q] = true;
}

// Closes a run that reaches the end of the list, which no later quad would do. The result is moved
// out, so call it once.
std::vector<gpu::Range> SolidRunScan::finish() {
  if (!whole_) return {};
  if (in_run_ && at_ - run_start_ >= min_quads_) out_.push_back({6 * run_start_, 6 * at_});
  in_run_ = false;
  return std::move(out_);
}

std::vector<gpu::Range> solid_runs(const AlphaFloor& floor, std::span<const ChunkVertex> vertices,
                                   std::span<const gpu::Range> moving, std::uint32_t min_quads) {
  SolidRunScan scan(floor, vertices.size(), moving, min_quads);
  for (std::size_t first = 0; first + 6 <= vertices.size(); first += 6) scan.quad(&vertices[first]);
  return scan.finish();
}

std::vector<gpu::Range> moving_ranges(std::span<const ChestEntry> chests, std::span<const BannerEntry> banners) {
  std::vector<gpu::Range> out;
  out.reserve(chests.size() + banners.size());
  // A position too large for 32 bits stops at the maximum instead of wrapping round to vertices
  // near the start.
  const auto clamp = [](std::uint64_t v) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::uint32_t>::max()));
  };
  for (const ChestEntry& chest : chests) out.push_back({clamp(chest.lid_first), clamp(chest.lid_end)});
  for (const BannerEntry& banner : banners) out.push_back({clamp(banner.flag_first), clamp(banner.flag_end)});
  return out;
}

std::vector<gpu::Range> chunk_solid_runs(const AlphaFloor& floor, std::span<const ChunkVertex> vertices,
                                         std::span<const ChestEntry> chests, std::span<const BannerEntry> banners) {
  return solid_runs(floor, vertices, moving_ranges(chests, banners), kMinSolidQuads);
}

std::vector<DrawPiece> split_draw(gpu::Range draw, std::span<const gpu::Range> solid, std::uint32_t min_vertices) {
  std::vector<DrawPiece> out;
  const auto add = [&](std::uint32_t start, std::uint32_t end, bool is_solid) {
    if (start >= end) return;
    // Must come before the merge test, so a short solid piece joins its neighbours. With a minimum
    // of 48, a run 30..60 in a draw 0..100 leaves one piece, 0..100. The length is measured after
    // clipping to the draw.
    if (end - start < min_vertices) is_solid = false;
    if (!out.empty() && out.back().solid == is_solid && out.back().vertices.end == start) {
      out.back().vertices.end = end;
      return;
    }
    out.push_back({{start, end}, is_solid});
  };
  // The first run that ends after the draw starts; the binary search relies on the runs being
  // sorted. A run ending exactly at the start is skipped.
  const auto first = std::ranges::upper_bound(solid, draw.start, {}, &gpu::Range::end);
  std::uint32_t at = draw.start;
  for (auto it = first; it != solid.end() && it->start < draw.end; ++it) {
    const std::uint32_t start = std::max(it->start, at);
    const std::uint32_t end = std::min(it->end, draw.end);
    // The gap before the run; when the run starts at or before `at` it is empty, and `add` drops
    // it.
    add(at, start, false);
    add(start, end, true);
    at = end;
  }
  // The rest after the last run, or the whole draw when no run meets it.
  add(at, draw.end, false);
  return out;
}

}  // namespace loam::terrain_alpha
