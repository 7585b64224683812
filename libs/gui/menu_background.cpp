#include "gui/menu_background.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

#include "gui/panorama.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace loam::menu_draw {
namespace {

// The title panorama turns by 2 degrees per unit of angle.
constexpr float kRadiansPerAngleUnit = 0.034906585f;
constexpr std::uint8_t kMaxBlurRadius = 10;
constexpr std::uint32_t kBlurIterations = 3;

// The blue, green and red bytes of a stored pixel spread into 16-bit lanes of one word, so that a
// running window sum of all three is one addition; no lane can exceed 21 * 255.
constexpr std::uint64_t spread(std::uint32_t pixel) {
  return (pixel & 0xFFu) | std::uint64_t{pixel & 0xFF00u} << 8 | std::uint64_t{pixel & 0xFF0000u} << 16;
}

// Exact division of a window sum (at most 21 * 255) by the odd window size n of 3 to 21:
// (sum * m) >> 17 with m = ceil(2^17 / n) is exact for every such sum, and m fits 16 bits, so the
// row loops can run it on 16-bit vector lanes.
struct LaneDivider {
  std::uint16_t multiplier;
  explicit LaneDivider(std::uint32_t n) : multiplier(static_cast<std::uint16_t>(((1u << 17) + n - 1) / n)) {}
  std::uint32_t operator()(std::uint16_t sum) const { return (std::uint32_t{sum} * multiplier) >> 17; }
};

// `spread` over a row. With SSE2, the bytes of two pixels widen into 16-bit lanes at once and the
// alpha lane is cleared.
void spread_pixels(const std::uint32_t* source, std::uint64_t* target, std::size_t width) {
  std::size_t x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i colour_lanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
  for (; x + 4 <= width; x += 4) {
    const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x),
                     _mm_and_si128(_mm_unpacklo_epi8(four, zero), colour_lanes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x + 2),
                     _mm_and_si128(_mm_unpackhi_epi8(four, zero), colour_lanes));
  }
#endif
  for (; x < width; ++x) target[x] = spread(source[x]);
}

// One row of averages from the window sums of the horizontal pass, each a `spread` word: stored
// pixels with alpha 0xFF. With SSE2, four columns at a time: (sum * m) >> 17 is the high half of
// the 16-bit product shifted once more, and the empty fourth lane of each word becomes the alpha.
void write_row_averages(const std::uint64_t* windows, std::uint32_t* target, std::size_t width,
                        const LaneDivider& divide) {
  std::size_t x = 0;
#if defined(__SSE2__)
  const __m128i multiplier = _mm_set1_epi16(static_cast<std::int16_t>(divide.multiplier));
  const __m128i alpha = _mm_set1_epi32(static_cast<std::int32_t>(0xFF000000u));
  const auto quotients = [&](const std::uint64_t* sums) {
    const __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums));
    return _mm_srli_epi16(_mm_mulhi_epu16(lanes, multiplier), 1);
  };
  for (; x + 4 <= width; x += 4) {
    const __m128i bytes = _mm_packus_epi16(quotients(windows + x), quotients(windows + x + 2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x), _mm_or_si128(bytes, alpha));
  }
#endif
  for (; x < width; ++x) {
    const std::uint64_t sums = windows[x];
    target[x] = divide(static_cast<std::uint16_t>(sums)) | divide(static_cast<std::uint16_t>(sums >> 16)) << 8 |
                divide(static_cast<std::uint16_t>(sums >> 32)) << 16 | 0xFF000000u;
  }
}

// The vertical pass keeps each column's sums as the 16-bit halves of the pixel words hold them:
// blue and red alternate in `blue_red`, green and alpha in `green_alpha` (two entries per column).
// Adds row `entering` to the sums and, when given, takes row `leaving` out.
void move_column_windows(std::uint16_t* blue_red, std::uint16_t* green_alpha, const std::uint32_t* entering,
                         const std::uint32_t* leaving, std::size_t width) {
  std::size_t x = 0;
#if defined(__SSE2__)
  const __m128i low_bytes = _mm_set1_epi16(0x00FF);
  const __m128i zero = _mm_setzero_si128();
  for (; x + 4 <= width; x += 4) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entering + x));
    const __m128i out = leaving != nullptr ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(leaving + x)) : zero;
    __m128i* br = reinterpret_cast<__m128i*>(blue_red + 2 * x);
    __m128i* ga = reinterpret_cast<__m128i*>(green_alpha + 2 * x);
    const __m128i br_sums = _mm_add_epi16(_mm_loadu_si128(br), _mm_and_si128(in, low_bytes));
    const __m128i ga_sums = _mm_add_epi16(_mm_loadu_si128(ga), _mm_srli_epi16(in, 8));
    _mm_storeu_si128(br, _mm_sub_epi16(br_sums, _mm_and_si128(out, low_bytes)));
    _mm_storeu_si128(ga, _mm_sub_epi16(ga_sums, _mm_srli_epi16(out, 8)));
  }
#endif
  for (; x < width; ++x) {
    const std::uint32_t in = entering[x];
    const std::uint32_t out = leaving != nullptr ? leaving[x] : 0;
    const auto lane = [](std::uint16_t sum, std::uint32_t add, std::uint32_t take) {
      return static_cast<std::uint16_t>(sum + (add & 0xFFu) - (take & 0xFFu));
    };
    blue_red[2 * x] = lane(blue_red[2 * x], in, out);
    blue_red[2 * x + 1] = lane(blue_red[2 * x + 1], in >> 16, out >> 16);
    green_alpha[2 * x] = lane(green_alpha[2 * x], in >> 8, out >> 8);
    green_alpha[2 * x + 1] = lane(green_alpha[2 * x + 1], in >> 24, out >> 24);
  }
}

// One row of averages from the interleaved column sums above; the alpha sums are ignored.
void write_column_averages(const std::uint16_t* blue_red, const std::uint16_t* green_alpha, std::uint32_t* target,
                           std::size_t width, const LaneDivider& divide) {
  std::size_t x = 0;
#if defined(__SSE2__)
  const __m128i multiplier = _mm_set1_epi16(static_cast<std::int16_t>(divide.multiplier));
  const __m128i alpha = _mm_set1_epi32(static_cast<std::int32_t>(0xFF000000u));
  const auto quotient = [&](const std::uint16_t* sums) {
    const __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums));
    return _mm_srli_epi16(_mm_mulhi_epu16(lanes, multiplier), 1);
  };
  for (; x + 4 <= width; x += 4) {
    const __m128i pixels =
        _mm_or_si128(_mm_or_si128(quotient(blue_red + 2 * x), _mm_slli_epi16(quotient(green_alpha + 2 * x), 8)), alpha);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x), pixels);
  }
#endif
  for (; x < width; ++x) {
    target[x] =
        divide(blue_red[2 * x]) | divide(green_alpha[2 * x]) << 8 | divide(blue_red[2 * x + 1]) << 16 | 0xFF000000u;
  }
}

std::int32_t clamp_index(std::int64_t index, std::int32_t size) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(index, 0, size - 1));
}

// The rows one thread takes at a time: few enough that a thread kept waiting holds up little. A
// vertical pass's item starts with the 2r + 1 rows of its first window, so its items are longer.
constexpr std::size_t kRowsPerItem = 16;
constexpr std::size_t kVerticalRowsPerItem = 68;

// A thread's scratch space for the blur: the horizontal pass's window sums and spread row, the
// vertical pass's column sums.
struct BlurScratch {
  std::vector<std::uint64_t> windows;
  std::vector<std::uint64_t> spread_row;
  std::vector<std::uint16_t> blue_red;
  std::vector<std::uint16_t> green_alpha;
};

// One round of the blur over a `width` x `height` canvas: the horizontal pass from the canvas into
// `temporary` and the vertical pass back, each over some rows. Each polls the
// cancel check before every row whose index is a multiple of 8 and returns false when cancelled.
struct BlurRound {
  std::uint32_t* pixels;
  std::uint32_t* temporary;
  std::size_t width;
  std::int32_t height;
  std::int32_t r;
  LaneDivider divide;
  const FrameCancelCheck* cancel;

  bool horizontal(frame_bands::Band rows, BlurScratch& scratch) const {
    const auto radius = static_cast<std::size_t>(r);
    // The row's pixels spread into lanes, with r clamped copies of the edge pixels on either side,
    // so that the running window needs no clamping: entry k holds column k - r.
    std::uint64_t* padded = scratch.spread_row.data();
    for (std::size_t y = rows.begin; y < rows.end; ++y) {
      if (y % panorama::kCancelPollRows == 0 && cancel->is_cancelled()) return false;
      const std::uint32_t* source = pixels + y * width;
      std::fill(padded, padded + radius, spread(source[0]));
      spread_pixels(source, padded + radius, width);
      std::fill(padded + radius + width, padded + scratch.spread_row.size(), spread(source[width - 1]));
      std::uint64_t sums = 0;
      for (std::size_t k = 0; k < 2 * radius + 1; ++k) sums += padded[k];
      // The serial running sum only records each window; the divisions then run on whole rows.
      for (std::size_t x = 0; x < width; ++x) {
        scratch.windows[x] = sums;
        sums += padded[x + 2 * radius + 1];
        sums -= padded[x];
      }
      write_row_averages(scratch.windows.data(), temporary + y * width, width, divide);
    }
    return true;
  }

  // Each row's window sums start from the rows around the first row of the band, so a band of rows
  // gives the same sums, and pixels, as the pass from the top.
  bool vertical(frame_bands::Band rows, BlurScratch& scratch) const {
    std::uint16_t* blue_red = scratch.blue_red.data();
    std::uint16_t* green_alpha = scratch.green_alpha.data();
    std::fill(scratch.blue_red.begin(), scratch.blue_red.end(), 0);
    std::fill(scratch.green_alpha.begin(), scratch.green_alpha.end(), 0);
    const auto row = [&](std::uint32_t* base, std::int64_t y) {
      return base + static_cast<std::size_t>(clamp_index(y, height)) * width;
    };
    const auto first = static_cast<std::int64_t>(rows.begin);
    for (std::int64_t i = first - r; i <= first + r; ++i)
      move_column_windows(blue_red, green_alpha, row(temporary, i), nullptr, width);
    for (std::int64_t y = first; y < static_cast<std::int64_t>(rows.end); ++y) {
      if (y % panorama::kCancelPollRows == 0 && cancel->is_cancelled()) return false;
      write_column_averages(blue_red, green_alpha, row(pixels, y), width, divide);
      move_column_windows(blue_red, green_alpha, row(temporary, y + r + 1), row(temporary, y - r), width);
    }
    return true;
  }
};

}  // namespace

std::uint32_t frame_threads_for(std::uint32_t width, std::uint32_t height, std::uint32_t threads) {
  if (std::uint64_t{width} * height < static_cast<std::uint64_t>(panorama::kBandThreadMinPixels)) return 1;
  return std::clamp<std::uint32_t>(threads, 1, frame_bands::kMaxFrameThreads);
}

Result<bool> draw_panorama(Canvas& canvas, std::span<const GuiImage> faces, const GuiImage& overlay, float angle,
                           const FrameCancelCheck& cancel, std::uint32_t threads) {
  if (!panorama::validate_faces(faces)) return !cancel.is_cancelled();
  const float yaw = angle * kRadiansPerAngleUnit;
  const std::int32_t w = canvas.width;
  const std::int32_t h = canvas.height;
  if (w != 0 && h != 0) {
    std::atomic<bool> abort{false};
    panorama::PanoramaView view;
    view.width = w;
    view.height = h;
    view.aspect = static_cast<float>(w) / static_cast<float>(std::max(h, 1));
    view.sin_yaw = std::sin(yaw);
    view.cos_yaw = std::cos(yaw);
    view.faces = faces;
    view.cancel = &cancel;
    view.abort = &abort;
    std::vector<float> px_cos;
    std::vector<float> px_sin;
    panorama::column_terms(view, px_cos, px_sin);
    view.px_cos = px_cos;
    view.px_sin = px_sin;
    const auto row_pixels = static_cast<std::size_t>(w);
    const auto draw_here = [&](bool clear_glint) {
      for (std::int32_t y = 0; y < h; ++y) {
        if (y % panorama::kCancelPollRows == 0 && cancel.is_cancelled()) return false;
        const std::size_t start = static_cast<std::size_t>(y) * row_pixels;
        panorama::draw_row(view, y, canvas.pixels.data() + start);
        if (clear_glint) {
          for (std::size_t i = start; i < start + row_pixels; ++i) {
            (*canvas.glint_mask)[i * Canvas::kGlintValuesPerPixel + 3] = 0;
          }
        }
      }
      return true;
    };
    if (canvas.glint_mask) {
      if (!draw_here(true)) return false;
    } else if (const auto rows = panorama::band_rows(w, h, panorama::band_thread_count())) {
      panorama::PanoramaView banded = view;
      banded.rows_per_band = *rows;
      LOAM_TRY(panorama::draw_bands(canvas.pixels, banded));
      if (abort.load(std::memory_order_acquire)) return false;
    } else if (!draw_here(false)) {
      return false;
    }
    if (cancel.is_cancelled()) return false;
  }
  // Rows blend the overlay image independently of one another.
  const auto height = static_cast<std::size_t>(h);
  const std::array<std::size_t, 1> items{frame_bands::items_over(height, kRowsPerItem)};
  frame_bands::run(frame_threads_for(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), threads), items,
                   [&](std::uint32_t, std::size_t item, std::uint32_t) {
                     const frame_bands::Band rows = frame_bands::item_of(height, kRowsPerItem, item);
                     canvas.draw_image_rows(overlay, {0, 0, w, h}, 255, static_cast<std::int32_t>(rows.begin),
                                            static_cast<std::int32_t>(rows.end));
                   });
  return !cancel.is_cancelled();
}

bool blur_canvas(Canvas& canvas, std::uint8_t amount, const FrameCancelCheck& cancel, std::uint32_t threads) {
  const std::int32_t w = canvas.width;
  const std::int32_t h = canvas.height;
  if (w == 0 || h == 0 || amount == 0) return !cancel.is_cancelled();
  const std::int32_t r = std::min(amount, kMaxBlurRadius);
  const auto width = static_cast<std::size_t>(w);
  const auto height = static_cast<std::size_t>(h);
  std::vector<std::uint32_t> temporary(canvas.pixels.size());
  const BlurRound round{
      canvas.pixels.data(), temporary.data(), width, h, r, LaneDivider(static_cast<std::uint32_t>(2 * r + 1)), &cancel};
  const std::uint32_t workers =
      frame_threads_for(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), threads);
  // Made before any item starts: a thread must not fail part-way.
  std::vector<BlurScratch> scratch(workers);
  for (BlurScratch& own : scratch) {
    own.windows.resize(width);
    own.spread_row.resize(width + 2 * static_cast<std::size_t>(r) + 1);
    own.blue_red.resize(2 * width);
    own.green_alpha.resize(2 * width);
  }
  // The rows of a pass are independent of one another, so each item computes what one thread would;
  // the passes themselves follow one another. Alone, a thread takes each vertical pass whole.
  const std::size_t vertical_rows = workers == 1 ? height : kVerticalRowsPerItem;
  const std::size_t row_items = frame_bands::items_over(height, kRowsPerItem);
  const std::size_t vertical_items = frame_bands::items_over(height, vertical_rows);
  std::array<std::size_t, 2 * kBlurIterations> items{};
  for (std::size_t i = 0; i < items.size(); ++i) items[i] = i % 2 == 0 ? row_items : vertical_items;
  std::atomic<bool> stopped{false};
  frame_bands::run(workers, items, [&](std::uint32_t phase, std::size_t item, std::uint32_t worker) {
    if (stopped.load(std::memory_order_relaxed)) return;
    const bool finished = phase % 2 == 0
                              ? round.horizontal(frame_bands::item_of(height, kRowsPerItem, item), scratch[worker])
                              : round.vertical(frame_bands::item_of(height, vertical_rows, item), scratch[worker]);
    if (!finished) stopped.store(true, std::memory_order_relaxed);
  });
  if (stopped.load(std::memory_order_relaxed)) return false;
  return !cancel.is_cancelled();
}

}  // namespace loam::menu_draw
