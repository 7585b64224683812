/*
 * A software canvas that blends colours, images and other canvases onto 32-bit pixels stored row
 * by row with alpha in the top byte. Drawing calls clip to the canvas first and then blend through
 * one general rule, or through shortcuts for opaque cases that give the same result. An optional
 * glint mask runs parallel to the pixels and holds a strength that fades as later drawing covers
 * it. Copying one canvas onto another carries the mask along, and the mask is created only once a
 * glint needs it.
 */
#include "gui/canvas.h"

#include <algorithm>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace loam {
namespace {

// Nearest sampling along one axis, stepped without a division per pixel: offset * source / extent.
struct NearestStep {
  // The source coordinate for the current offset. Together with the remainder it keeps quotient *
  // extent + remainder equal to offset * source, with the remainder below extent.
  std::uint64_t quotient;
  std::uint64_t remainder;
  std::uint64_t step_quotient;
  std::uint64_t step_remainder;
  std::uint64_t extent;

  // The offset must not be negative and the extent must be positive, because both are converted to
  // unsigned and the extent is a divisor.
  NearestStep(std::int64_t offset, std::uint32_t source, std::int32_t extent_)
      : extent(static_cast<std::uint64_t>(extent_)) {
    const std::uint64_t numerator = static_cast<std::uint64_t>(offset) * source;
    quotient = numerator / extent;
    remainder = numerator % extent;
    step_quotient = source / extent;
    step_remainder = source % extent;
  }
  void advance() {
    quotient += step_quotient;
    remainder += step_remainder;
    // One subtraction is enough, as both parts of the sum were below extent. With source 16 and
    // extent 40 the remainder goes 16, 32, 48; the third step leaves 8 and moves to source
    // coordinate 1.
    if (remainder >= extent) {
      remainder -= extent;
      ++quotient;
    }
  }
};

// A translucent source (alpha 1 to 254) over an opaque pixel. With l = 255 * 255 the blend rule's
// (sc * sa * 255 + dc * (255 - sa) * 255) / l equals (sc * sa + dc * (255 - sa)) / 255, and
// (x + 1 + (x >> 8)) >> 8 is that division for every x up to 255 * 255. The source's share is
// computed once, so that a run of pixels under one image texel reuses it.
struct TranslucentSource {
  std::array<std::uint32_t, 3> scaled{};  // each stored channel times the alpha, blue first
  std::uint32_t keep = 0;                 // 255 - alpha

  TranslucentSource() = default;
  TranslucentSource(std::uint32_t source, std::uint32_t sa) : keep(255 - sa) {
    // A product is at most 255 * 255 = 65025, which fits 16 bits; the vector code in
    // blend_run_over relies on that.
    for (std::size_t i = 0; i < 3; ++i) scaled[i] = (source >> (8 * i) & 0xFFu) * sa;
  }

  // The destination's alpha is not looked at: it must be 255, and the result is opaque as well.
  std::uint32_t over(std::uint32_t destination) const {
    std::uint32_t result = 0xFF000000u;
    for (std::size_t i = 0; i < 3; ++i) {
      const std::uint32_t mixed = scaled[i] + (destination >> (8 * i) & 0xFFu) * keep;
      // For example, 200 at alpha 128 over 100 gives 25600 + 12700 = 38300, and (38300 + 1 + 149)
      // >> 8 = 150, the whole part of 38300 / 255.
      result |= ((mixed + 1 + (mixed >> 8)) >> 8) << (8 * i);
    }
    return result;
  }
};

}  // namespace

bool FrameCancelCheck::is_cancelled() const {
  if (cancelled == nullptr) return false;
  // Work is also stale once a newer generation has been published. Whenever the flag pointer is
  // set, latest_generation must be set too, since it is read without a check.
  return cancelled->load(std::memory_order_acquire) || latest_generation->load(std::memory_order_acquire) != generation;
}

Canvas::Canvas(std::uint32_t width_, std::uint32_t height_) {
  // Multiplied in 64 bits so that an oversized product is seen by the check instead of wrapping to
  // a small one.
  const std::uint64_t count = std::uint64_t{width_} * height_;
  // Each side is limited separately as well, because sizes are kept as signed 32-bit values and a
  // zero side would hide a huge other one.
  if (count > std::numeric_limits<std::uint32_t>::max() || width_ > INT32_MAX || height_ > INT32_MAX) {
    fatal("canvas pixel count exceeds 32 bits");
  }
  pixels.assign(static_cast<std::size_t>(count), 0);
  width = static_cast<std::int32_t>(width_);
  height = static_cast<std::int32_t>(height_);
}

Canvas Canvas::from_pixels(std::vector<std::uint32_t> pixels_, std::uint32_t width_, std::uint32_t height_) {
  if (pixels_.size() != std::uint64_t{width_} * height_ || width_ > INT32_MAX || height_ > INT32_MAX) {
    fatal("canvas pixel vector does not match its size");
  }
  Canvas canvas;
  canvas.pixels = std::move(pixels_);
  canvas.width = static_cast<std::int32_t>(width_);
  canvas.height = static_cast<std::int32_t>(height_);
  return canvas;
}

// The strength is the value at offset 3 of a pixel's entry, and 0 when there is no mask. The
// coordinates are not checked, so they must lie on the canvas.
std::uint16_t Canvas::glint_strength(std::int32_t x, std::int32_t y) const {
  if (!glint_mask) return 0;
  return (*glint_mask)[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
                           kGlintValuesPerPixel +
                       3];
}

std::vector<std::uint16_t>& Canvas::ensure_glint_mask() {
  // A new mask starts with zero strength everywhere, so creating it does not alter what
  // glint_strength reports.
  if (!glint_mask) glint_mask.emplace(pixels.size() * kGlintValuesPerPixel, 0);
  return *glint_mask;
}

void Canvas::blend_stored(std::size_t index, std::uint32_t source) {
  const std::uint32_t sa = source >> 24;
  // Besides saving work, this keeps the divisor l above zero: an alpha of at least 1 makes e at
  // least 255.
  if (sa == 0) return;
  const std::uint32_t destination = pixels[index];
  const std::uint32_t da = destination >> 24;
  if (da == 255) {
    blend_over_opaque(index, source, sa, destination);
    return;
  }
  // The weights of source and destination, both scaled by 255. With both alphas at 128, e = 32640,
  // h = 16256 and l = 48896, which gives a resulting alpha of 192.
  const std::uint32_t e = sa * 255;
  const std::uint32_t h = (255 - sa) * da;
  const std::uint32_t l = e + h;
  // The glint belongs to what lies beneath, so it keeps only the destination's share h / l. In the
  // example above a strength of 200 drops to 66.
  if (glint_mask) {
    std::uint16_t& strength = (*glint_mask)[index * kGlintValuesPerPixel + 3];
    strength = static_cast<std::uint16_t>((std::uint32_t{strength} * h + l / 2) / l);
  }
  // Comes after the mask update on purpose: an opaque source has h = 0 and so wipes out the glint
  // it covers.
  if (sa == 255) {
    pixels[index] = source;
    return;
  }
  std::uint32_t result = ((l + 127) / 255) << 24;
  for (std::uint32_t shift = 0; shift < 24; shift += 8) {
    const std::uint32_t sc = source >> shift & 0xFFu;
    const std::uint32_t dc = destination >> shift & 0xFFu;
    // Channels are stored without being multiplied by alpha, so the weighted sum is divided by l
    // to bring it back to 0 to 255.
    result |= ((sc * e + dc * h) / l) << shift;
  }
  pixels[index] = result;
}

// The common case of blending over an opaque pixel, where l is the constant 255 * 255: the same
// arithmetic as the general rule, with divisions the compiler turns into multiplications.
void Canvas::blend_over_opaque(std::size_t index, std::uint32_t source, std::uint32_t sa, std::uint32_t destination) {
  constexpr std::uint32_t kOpaqueTotal = 255 * 255;
  // The strength fades here as in the general rule, and again before the opaque shortcut, so full
  // cover sets it to 0.
  if (glint_mask) {
    const std::uint32_t h = (255 - sa) * 255;
    std::uint16_t& strength = (*glint_mask)[index * kGlintValuesPerPixel + 3];
    strength = static_cast<std::uint16_t>((std::uint32_t{strength} * h + kOpaqueTotal / 2) / kOpaqueTotal);
  }
  if (sa == 255) {
    pixels[index] = source;
    return;
  }
  pixels[index] = TranslucentSource(source, sa).over(destination);
}

Canvas::Span Canvas::clip_columns(std::int32_t x, std::int32_t w) const {
  // The end is computed in 64 bits because x + w may overflow. On a canvas 100 wide, x = -10 with
  // w = 30 gives columns 0 to 20, the end not included. A rectangle wholly outside yields begin >=
  // end, which callers must test before using the span.
  const std::int64_t end = std::min<std::int64_t>(width, std::int64_t{x} + w);
  return {std::max(x, 0), static_cast<std::int32_t>(std::max<std::int64_t>(end, 0))};
}

Canvas::Span Canvas::clip_rows(std::int32_t y, std::int32_t h) const {
  const std::int64_t end = std::min<std::int64_t>(height, std::int64_t{y} + h);
  return {std::max(y, 0), static_cast<std::int32_t>(std::max<std::int64_t>(end, 0))};
}

void Canvas::blend_pixel(std::int32_t x, std::int32_t y, std::uint32_t colour) {
  // Points off the canvas are dropped silently, so callers need not clip.
  if ((colour >> 24) == 0 || x < 0 || y < 0 || x >= width || y >= height) return;
  blend_stored(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x),
               menu_draw::store_colour(colour));
}

void Canvas::fill_rect(PixelRect rect, std::uint32_t colour) {
  const std::uint32_t alpha = colour >> 24;
  if (alpha == 0) return;
  const Span columns = clip_columns(rect.x, rect.width);
  const Span rows = clip_rows(rect.y, rect.height);
  if (columns.begin >= columns.end || rows.begin >= rows.end) return;
  const std::uint32_t stored = menu_draw::store_colour(colour);
  const auto w = static_cast<std::size_t>(width);
  for (std::int32_t y = rows.begin; y < rows.end; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * w;
    // An opaque colour replaces what is there, so whole rows can be filled without blending.
    if (alpha == 255) {
      std::fill(pixels.begin() + static_cast<std::ptrdiff_t>(row + static_cast<std::size_t>(columns.begin)),
                pixels.begin() + static_cast<std::ptrdiff_t>(row + static_cast<std::size_t>(columns.end)), stored);
      // The fill bypasses blend_stored, so the covered glint has to be cleared by hand to match
      // what blending an opaque pixel does.
      if (glint_mask) {
        for (std::int32_t x = columns.begin; x < columns.end; ++x) {
          (*glint_mask)[(row + static_cast<std::size_t>(x)) * kGlintValuesPerPixel + 3] = 0;
        }
      }
    } else {
      for (std::int32_t x = columns.begin; x < columns.end; ++x)
        blend_stored(row + static_cast<std::size_t>(x), stored);
    }
  }
}

void Canvas::draw_image(const GuiImage& image, PixelRect rect, std::uint8_t opacity) {
  draw_image_rows(image, rect, opacity, 0, height);
}

// Draws only the part of the image that falls in the given canvas rows. Sampling is still measured
// from the whole rectangle, so an image drawn in several bands matches one drawn at once.
void Canvas::draw_image_rows(const GuiImage& image, PixelRect rect, std::uint8_t opacity, std::int32_t first_row,
                             std::int32_t end_row) {
  // The positive size also matters further down, where the rectangle's width and height are
  // divisors.
  if (rect.width <= 0 || rect.height <= 0 || image.empty()) return;
  const Span columns = clip_columns(rect.x, rect.width);
  Span rows = clip_rows(rect.y, rect.height);
  rows.begin = std::max(rows.begin, first_row);
  rows.end = std::min(rows.end, end_row);
  if (columns.begin >= columns.end || rows.begin >= rows.end) return;
  const auto w = static_cast<std::size_t>(width);
  const bool has_mask = glint_mask.has_value();
  NearestStep source_row(std::int64_t{rows.begin} - rect.y, image.height, rect.height);
  const auto image_width = std::uint64_t{image.width};
  const auto extent = static_cast<std::uint64_t>(rect.width);
  // Image column sx covers the rectangle offsets o with floor(o * image width / extent) = sx, that
  // is o from ceil(sx * extent / image width) on: the runs of one texel, found once per run.
  const auto run_start = [&](std::uint64_t sx) { return (sx * extent + image_width - 1) / image_width; };
  // Offsets count from the rectangle's own left edge, so clipping on the left starts partway into
  // the image instead of shifting it.
  const auto first_offset = static_cast<std::uint64_t>(std::int64_t{columns.begin} - rect.x);
  const auto end_offset = static_cast<std::uint64_t>(std::int64_t{columns.end} - rect.x);
  const std::uint64_t first_texel = first_offset * image_width / extent;
  for (std::int32_t y = rows.begin; y < rows.end; ++y, source_row.advance()) {
    const std::uint32_t sy = static_cast<std::uint32_t>(std::min<std::uint64_t>(image.height - 1, source_row.quotient));
    const std::uint8_t* source = &image.pixels[std::size_t{sy} * image.width * 4];
    std::uint32_t* first = pixels.data() + static_cast<std::size_t>(y) * w + static_cast<std::size_t>(columns.begin);
    for (std::uint64_t sx = first_texel, begin = first_offset; begin < end_offset; ++sx) {
      // For an image 4 wide in a rectangle 10 wide the runs start at offsets 0, 3, 5 and 8. When
      // the image is wider than the rectangle, texels that are skipped get empty runs. The last
      // texel extends to the end.
      const std::uint64_t end = std::min(end_offset, sx + 1 >= image_width ? end_offset : run_start(sx + 1));
      const std::uint8_t* p = source + std::min<std::uint64_t>(sx, image_width - 1) * 4;
      std::uint32_t a = p[3];
      // Scales alpha by the opacity with rounding: 200 at opacity 128 becomes 100.
      if (opacity != 255) a = (a * opacity + 127) / 255;
      const std::uint32_t colour = a << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]};
      std::uint32_t* run = first + (begin - first_offset);
      const std::size_t count = end - begin;
      // The common case of a translucent image over an opaque picture without glint: the run at once.
      std::uint32_t below = 0xFF000000u;
      // The top byte of the combined value stays 255 only if every pixel in the run is opaque, as
      // the run blend requires.
      if (!has_mask && a != 0 && a != 255)
        for (std::size_t i = 0; i < count; ++i) below &= run[i];
      if (!has_mask && a != 0 && a != 255 && (below >> 24) == 255) {
        menu_draw::blend_run_over(run, count, colour, a);
      } else if (a != 0) {
        // Opaque texels, canvases with a mask and pixels that are not opaque take the general rule
        // one at a time. A texel whose alpha came to 0 is skipped.
        const std::size_t index = static_cast<std::size_t>(run - pixels.data());
        for (std::size_t i = 0; i < count; ++i) blend_stored(index + i, colour);
      }
      begin = end;
    }
  }
}

void Canvas::tile_image(const GuiImage& image) {
  if (image.empty() || width == 0 || height == 0) return;
  const auto w = static_cast<std::size_t>(width);
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* source =
        &image.pixels[(static_cast<std::uint32_t>(y) % image.height) * std::size_t{image.width} * 4];
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint8_t* p = source + (static_cast<std::uint32_t>(x) % image.width) * 4;
      if (p[3] == 0) continue;
      blend_stored(
          static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x),
          std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]});
    }
  }
}

void Canvas::draw_canvas(const Canvas& source, std::int32_t x, std::int32_t y) {
  for (std::int32_t sy = 0; sy < source.height; ++sy) {
    const std::int64_t dy = std::int64_t{y} + sy;
    // Pixels that land outside are skipped one by one, so the source may overlap any edge.
    if (dy < 0 || dy >= height) continue;
    for (std::int32_t sx = 0; sx < source.width; ++sx) {
      const std::int64_t dx = std::int64_t{x} + sx;
      if (dx < 0 || dx >= width) continue;
      const std::size_t source_index =
          static_cast<std::size_t>(sy) * static_cast<std::size_t>(source.width) + static_cast<std::size_t>(sx);
      const std::size_t index =
          static_cast<std::size_t>(dy) * static_cast<std::size_t>(width) + static_cast<std::size_t>(dx);
      const std::uint32_t pixel = source.pixels[source_index];
      // Must come before the mask work: it fades the glint already there, and the alpha read below
      // has to be that of the blended pixel.
      blend_stored(index, pixel);
      if (!source.glint_mask) continue;
      const std::uint16_t* entry = &(*source.glint_mask)[source_index * kGlintValuesPerPixel];
      // Leaves the target's own faded glint in place where the source has none, and avoids
      // creating a mask for a source without glint.
      if (entry[3] == 0) continue;
      std::uint16_t* target = &ensure_glint_mask()[index * kGlintValuesPerPixel];
      const std::uint32_t sa = pixel >> 24;
      const std::uint32_t da = pixels[index] >> 24;
      target[0] = entry[0];
      target[1] = entry[1];
      target[2] = entry[2];
      // The source's glint replaces the target's, scaled by the source's share of the final alpha:
      // strength 200 at alpha 128 on an opaque result becomes 100. The zero case avoids dividing
      // by 0 when both pixels are fully transparent.
      target[3] = da == 0 ? 0 : static_cast<std::uint16_t>(std::min<std::uint32_t>(255, (sa * entry[3] + da / 2) / da));
    }
  }
}

namespace menu_draw {

// Blends one colour over a run of opaque pixels, with results equal to TranslucentSource::over for
// each. The caller checks opacity first, since the destination's alpha is ignored.
void blend_run_over(std::uint32_t* pixels, std::size_t count, std::uint32_t stored, std::uint32_t alpha) {
  const TranslucentSource translucent(stored, alpha);
  std::size_t i = 0;
#if defined(__SSE2__)
  // Every product and sum of the rule fits a 16-bit lane: two pixels' channels per vector half.
  const __m128i zero = _mm_setzero_si128();
  const __m128i one = _mm_set1_epi16(1);
  const __m128i keep = _mm_set1_epi16(static_cast<std::int16_t>(translucent.keep));
  // Large products turn negative in this cast, but only their bits matter: the additions wrap and
  // the shifts are logical, so lanes behave as unsigned.
  const auto lane = [&](std::size_t channel) { return static_cast<std::int16_t>(translucent.scaled[channel]); };
  const __m128i scaled = _mm_set_epi16(0, lane(2), lane(1), lane(0), 0, lane(2), lane(1), lane(0));
  const __m128i opaque = _mm_set1_epi32(static_cast<std::int32_t>(0xFF000000u));
  const auto blend = [&](__m128i half) {
    const __m128i mixed = _mm_add_epi16(scaled, _mm_mullo_epi16(half, keep));
    // The largest sum is 65025 + 1 + 254 = 65280, still within 16 bits, and shifts down to 255.
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(mixed, one), _mm_srli_epi16(mixed, 8)), 8);
  };
  // Four pixels at a time, with unaligned access because a run may begin at any column. The alpha
  // lanes hold no useful result and are forced to 255 afterwards.
  for (; i + 4 <= count; i += 4) {
    const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
    const __m128i bytes = _mm_packus_epi16(blend(_mm_unpacklo_epi8(four, zero)), blend(_mm_unpackhi_epi8(four, zero)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), _mm_or_si128(bytes, opaque));
  }
#endif
  // Finishes the last one to three pixels, or the whole run where SSE2 is not available.
  for (; i < count; ++i) pixels[i] = translucent.over(pixels[i]);
}

}  // namespace menu_draw
}  // namespace loam
