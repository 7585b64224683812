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
#if defined(__x86_64__)
#include <immintrin.h>
#define LOAM_BLUR_AVX2 1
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

// The running totals below from entry k on, the ones before it done: lane by lane, so that no lane
// carries into the next.
void finish_totals(std::uint64_t* lanes, std::size_t k, std::size_t count) {
  std::uint64_t total = k == 0 ? 0 : lanes[k - 1];
  for (; k < count; ++k) {
    std::uint64_t sum = 0;
    for (std::uint32_t shift = 0; shift < 64; shift += 16) {
      sum |= std::uint64_t{static_cast<std::uint16_t>((total >> shift) + (lanes[k] >> shift))} << shift;
    }
    lanes[k] = total = sum;
  }
}

// `spread_pixels` turned into running totals in place: entry k becomes the sum of entries 0 to k,
// each 16-bit lane modulo 2^16. A window's sum is then the difference of two totals, exact because
// no window's lane exceeds 21 * 255.
void running_totals(std::uint64_t* lanes, std::size_t count) {
  std::size_t k = 0;
#if defined(__SSE2__)
  __m128i carry = _mm_setzero_si128();  // the total so far, in both halves
  for (; k + 4 <= count; k += 4) {
    __m128i* first = reinterpret_cast<__m128i*>(lanes + k);
    __m128i* second = reinterpret_cast<__m128i*>(lanes + k + 2);
    __m128i a = _mm_loadu_si128(first);
    __m128i b = _mm_loadu_si128(second);
    a = _mm_add_epi16(a, _mm_slli_si128(a, 8));
    b = _mm_add_epi16(b, _mm_slli_si128(b, 8));
    a = _mm_add_epi16(a, carry);
    b = _mm_add_epi16(b, _mm_shuffle_epi32(a, 0xEE));
    _mm_storeu_si128(first, a);
    _mm_storeu_si128(second, b);
    carry = _mm_shuffle_epi32(b, 0xEE);
  }
#endif
  finish_totals(lanes, k, count);
}

// One row of averages from running totals: the window of column x is totals[x + n] - totals[x],
// written as stored pixels with alpha 0xFF. With SSE2, four columns at a time: (sum * m) >> 17 is
// the high half of the 16-bit product shifted once more.
void write_row_averages(const std::uint64_t* totals, std::size_t n, std::uint32_t* target, std::size_t width,
                        const LaneDivider& divide) {
  std::size_t x = 0;
#if defined(__SSE2__)
  const __m128i multiplier = _mm_set1_epi16(static_cast<std::int16_t>(divide.multiplier));
  const __m128i alpha = _mm_set1_epi32(static_cast<std::int32_t>(0xFF000000u));
  const auto quotients = [&](std::size_t column) {
    const __m128i sums = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(totals + column + n)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(totals + column)));
    return _mm_srli_epi16(_mm_mulhi_epu16(sums, multiplier), 1);
  };
  for (; x + 4 <= width; x += 4) {
    const __m128i bytes = _mm_packus_epi16(quotients(x), quotients(x + 2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x), _mm_or_si128(bytes, alpha));
  }
#endif
  for (; x < width; ++x) {
    const auto lane = [&](std::uint32_t shift) {
      return divide(static_cast<std::uint16_t>((totals[x + n] >> shift) - (totals[x] >> shift)));
    };
    target[x] = lane(0) | lane(16) << 8 | lane(32) << 16 | 0xFF000000u;
  }
}

// The vertical pass keeps each column's sums as the 16-bit halves of the pixel words hold them:
// blue and red alternate in `blue_red`, green and alpha in `green_alpha` (two entries per column).
// Adds row `entering` to the sums and, when given, takes row `leaving` out; when `target` is given,
// first writes the averages of the sums as they were into it (the alpha sums are ignored).
void move_column_windows(std::uint16_t* blue_red, std::uint16_t* green_alpha, const std::uint32_t* entering,
                         const std::uint32_t* leaving, std::uint32_t* target, std::size_t width,
                         const LaneDivider& divide) {
  std::size_t x = 0;
#if defined(__SSE2__)
  const __m128i low_bytes = _mm_set1_epi16(0x00FF);
  const __m128i zero = _mm_setzero_si128();
  const __m128i multiplier = _mm_set1_epi16(static_cast<std::int16_t>(divide.multiplier));
  const __m128i alpha = _mm_set1_epi32(static_cast<std::int32_t>(0xFF000000u));
  const auto quotient = [&](__m128i sums) { return _mm_srli_epi16(_mm_mulhi_epu16(sums, multiplier), 1); };
  for (; x + 4 <= width; x += 4) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entering + x));
    const __m128i out = leaving != nullptr ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(leaving + x)) : zero;
    __m128i* br = reinterpret_cast<__m128i*>(blue_red + 2 * x);
    __m128i* ga = reinterpret_cast<__m128i*>(green_alpha + 2 * x);
    const __m128i br_old = _mm_loadu_si128(br);
    const __m128i ga_old = _mm_loadu_si128(ga);
    if (target != nullptr) {
      const __m128i pixels = _mm_or_si128(_mm_or_si128(quotient(br_old), _mm_slli_epi16(quotient(ga_old), 8)), alpha);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x), pixels);
    }
    const __m128i br_sums = _mm_add_epi16(br_old, _mm_and_si128(in, low_bytes));
    const __m128i ga_sums = _mm_add_epi16(ga_old, _mm_srli_epi16(in, 8));
    _mm_storeu_si128(br, _mm_sub_epi16(br_sums, _mm_and_si128(out, low_bytes)));
    _mm_storeu_si128(ga, _mm_sub_epi16(ga_sums, _mm_srli_epi16(out, 8)));
  }
#endif
  for (; x < width; ++x) {
    if (target != nullptr) {
      target[x] =
          divide(blue_red[2 * x]) | divide(green_alpha[2 * x]) << 8 | divide(blue_red[2 * x + 1]) << 16 | 0xFF000000u;
    }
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

#if defined(LOAM_BLUR_AVX2)
// The row loops above twice as wide where the processor has AVX2; each leaves the columns past its
// last whole vector to the loop above, so the pixels are the same.
bool wide_supported() {
  static const bool supported = __builtin_cpu_supports("avx2");
  return supported;
}

[[gnu::target("avx2")]] void spread_pixels_wide(const std::uint32_t* source, std::uint64_t* target, std::size_t width) {
  std::size_t x = 0;
  const __m256i colour_lanes = _mm256_set1_epi64x(0x0000FFFFFFFFFFFFLL);
  for (; x + 4 <= width; x += 4) {
    const __m256i lanes = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + x), _mm256_and_si256(lanes, colour_lanes));
  }
  spread_pixels(source + x, target + x, width - x);
}

// Entry k of four becomes the sum of entries 0 to k.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i totals_of_four(__m256i four) {
  const __m256i pairs = _mm256_add_epi16(four, _mm256_slli_si256(four, 8));
  const __m256i second = _mm256_permute4x64_epi64(pairs, _MM_SHUFFLE(1, 1, 1, 1));
  return _mm256_add_epi16(pairs, _mm256_blend_epi32(_mm256_setzero_si256(), second, 0xF0));
}

[[gnu::target("avx2")]] void running_totals_wide(std::uint64_t* lanes, std::size_t count) {
  std::size_t k = 0;
  __m256i carry = _mm256_setzero_si256();  // the total so far, in every entry
  for (; k + 8 <= count; k += 8) {
    __m256i* first = reinterpret_cast<__m256i*>(lanes + k);
    __m256i* second = reinterpret_cast<__m256i*>(lanes + k + 4);
    const __m256i a = totals_of_four(_mm256_loadu_si256(first));
    const __m256i b = _mm256_add_epi16(totals_of_four(_mm256_loadu_si256(second)),
                                       _mm256_permute4x64_epi64(a, _MM_SHUFFLE(3, 3, 3, 3)));
    const __m256i b_total = _mm256_add_epi16(b, carry);
    _mm256_storeu_si256(first, _mm256_add_epi16(a, carry));
    _mm256_storeu_si256(second, b_total);
    carry = _mm256_permute4x64_epi64(b_total, _MM_SHUFFLE(3, 3, 3, 3));
  }
  finish_totals(lanes, k, count);
}

[[gnu::target("avx2")]] void write_row_averages_wide(const std::uint64_t* totals, std::size_t n, std::uint32_t* target,
                                                     std::size_t width, const LaneDivider& divide) {
  std::size_t x = 0;
  const __m256i multiplier = _mm256_set1_epi16(static_cast<std::int16_t>(divide.multiplier));
  const __m256i alpha = _mm256_set1_epi32(static_cast<std::int32_t>(0xFF000000u));
  for (; x + 8 <= width; x += 8) {
    __m256i quotients[2];
    for (std::size_t half = 0; half < 2; ++half) {
      const std::uint64_t* column = totals + x + 4 * half;
      const __m256i sums = _mm256_sub_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(column + n)),
                                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(column)));
      quotients[half] = _mm256_srli_epi16(_mm256_mulhi_epu16(sums, multiplier), 1);
    }
    // The packing works within 128-bit halves: columns 0, 1, 4, 5, 2, 3, 6, 7 until put in order.
    const __m256i bytes =
        _mm256_permute4x64_epi64(_mm256_packus_epi16(quotients[0], quotients[1]), _MM_SHUFFLE(3, 1, 2, 0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + x), _mm256_or_si256(bytes, alpha));
  }
  write_row_averages(totals + x, n, target + x, width - x, divide);
}

[[gnu::target("avx2")]] void move_column_windows_wide(std::uint16_t* blue_red, std::uint16_t* green_alpha,
                                                      const std::uint32_t* entering, const std::uint32_t* leaving,
                                                      std::uint32_t* target, std::size_t width,
                                                      const LaneDivider& divide) {
  std::size_t x = 0;
  const __m256i low_bytes = _mm256_set1_epi16(0x00FF);
  const __m256i multiplier = _mm256_set1_epi16(static_cast<std::int16_t>(divide.multiplier));
  const __m256i alpha = _mm256_set1_epi32(static_cast<std::int32_t>(0xFF000000u));
  for (; x + 8 <= width; x += 8) {
    const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(entering + x));
    const __m256i out =
        leaving != nullptr ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(leaving + x)) : _mm256_setzero_si256();
    __m256i* br = reinterpret_cast<__m256i*>(blue_red + 2 * x);
    __m256i* ga = reinterpret_cast<__m256i*>(green_alpha + 2 * x);
    const __m256i br_old = _mm256_loadu_si256(br);
    const __m256i ga_old = _mm256_loadu_si256(ga);
    if (target != nullptr) {
      const __m256i br_quotient = _mm256_srli_epi16(_mm256_mulhi_epu16(br_old, multiplier), 1);
      const __m256i ga_quotient = _mm256_srli_epi16(_mm256_mulhi_epu16(ga_old, multiplier), 1);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + x),
                          _mm256_or_si256(_mm256_or_si256(br_quotient, _mm256_slli_epi16(ga_quotient, 8)), alpha));
    }
    const __m256i br_sums = _mm256_add_epi16(br_old, _mm256_and_si256(in, low_bytes));
    const __m256i ga_sums = _mm256_add_epi16(ga_old, _mm256_srli_epi16(in, 8));
    _mm256_storeu_si256(br, _mm256_sub_epi16(br_sums, _mm256_and_si256(out, low_bytes)));
    _mm256_storeu_si256(ga, _mm256_sub_epi16(ga_sums, _mm256_srli_epi16(out, 8)));
  }
  move_column_windows(blue_red + 2 * x, green_alpha + 2 * x, entering + x, leaving != nullptr ? leaving + x : nullptr,
                      target != nullptr ? target + x : nullptr, width - x, divide);
}
#endif

// The row loops, as wide as the processor allows.
struct RowLoops {
  bool wide = false;

  RowLoops() {
#if defined(LOAM_BLUR_AVX2)
    wide = wide_supported();
#endif
  }
  void spread(const std::uint32_t* source, std::uint64_t* target, std::size_t width) const {
#if defined(LOAM_BLUR_AVX2)
    if (wide) return spread_pixels_wide(source, target, width);
#endif
    spread_pixels(source, target, width);
  }
  void totals(std::uint64_t* lanes, std::size_t count) const {
#if defined(LOAM_BLUR_AVX2)
    if (wide) return running_totals_wide(lanes, count);
#endif
    running_totals(lanes, count);
  }
  void averages(const std::uint64_t* totals, std::size_t n, std::uint32_t* target, std::size_t width,
                const LaneDivider& divide) const {
#if defined(LOAM_BLUR_AVX2)
    if (wide) return write_row_averages_wide(totals, n, target, width, divide);
#endif
    write_row_averages(totals, n, target, width, divide);
  }
  void columns(std::uint16_t* blue_red, std::uint16_t* green_alpha, const std::uint32_t* entering,
               const std::uint32_t* leaving, std::uint32_t* target, std::size_t width,
               const LaneDivider& divide) const {
#if defined(LOAM_BLUR_AVX2)
    if (wide) return move_column_windows_wide(blue_red, green_alpha, entering, leaving, target, width, divide);
#endif
    move_column_windows(blue_red, green_alpha, entering, leaving, target, width, divide);
  }
};

std::int32_t clamp_index(std::int64_t index, std::int32_t size) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(index, 0, size - 1));
}

// The rows one thread takes at a time: few enough that a thread kept waiting holds up little. A
// vertical pass's item starts with the 2r + 1 rows of its first window, so its items are longer.
constexpr std::size_t kRowsPerItem = 16;
constexpr std::size_t kVerticalRowsPerItem = 64;

// A thread's scratch space for the blur: the horizontal pass's running totals, the vertical pass's
// column sums and the one row it hands to the horizontal pass after it.
struct BlurScratch {
  std::vector<std::uint64_t> totals;
  std::vector<std::uint16_t> blue_red;
  std::vector<std::uint16_t> green_alpha;
  std::vector<std::uint32_t> row;
};

// The blur over a `width` x `height` canvas in four steps, each over bands of rows: the first
// horizontal pass from the canvas into `temporary`; then twice a vertical pass whose rows go
// straight on through the next round's horizontal pass, from one buffer into the other; then the
// last vertical pass back into the canvas. A step reads one buffer and writes the other, so its
// bands never meet. Each of the six passes, fused or not, polls the cancel check before every one of
// its rows whose index is a multiple of 8, so a frame is given up at the rows it would be with the
// passes one after another, and the step returns false when cancelled.
struct Blur {
  std::uint32_t* pixels;
  std::uint32_t* temporary;
  std::size_t width;
  std::int32_t height;
  std::int32_t r;
  LaneDivider divide;
  const FrameCancelCheck* cancel;
  RowLoops loops;

  // Row `source` blurred along itself into `target`. The row's pixels are spread into lanes with r
  // clamped copies of the edge pixels on either side, so that no window needs clamping: entry k + 1
  // holds column k - r, entry 0 none, and the totals run over them.
  void horizontal_row(const std::uint32_t* source, std::uint32_t* target, BlurScratch& scratch) const {
    const auto radius = static_cast<std::size_t>(r);
    std::uint64_t* lanes = scratch.totals.data();
    lanes[0] = 0;
    std::fill(lanes + 1, lanes + 1 + radius, spread(source[0]));
    loops.spread(source, lanes + 1 + radius, width);
    std::fill(lanes + 1 + radius + width, lanes + scratch.totals.size(), spread(source[width - 1]));
    loops.totals(lanes, scratch.totals.size());
    loops.averages(lanes, 2 * radius + 1, target, width, divide);
  }

  bool horizontal(frame_bands::Band rows, BlurScratch& scratch) const {
    for (std::size_t y = rows.begin; y < rows.end; ++y) {
      if (y % panorama::kCancelPollRows == 0 && cancel->is_cancelled()) return false;
      horizontal_row(pixels + y * width, temporary + y * width, scratch);
    }
    return true;
  }

  // The vertical pass from `from` over some rows, into `to` directly or, with `then_horizontal`,
  // through the horizontal pass. Each row's window sums start from the rows around the first row of
  // the band, so a band of rows gives the same sums, and pixels, as the pass from the top.
  bool vertical(frame_bands::Band rows, const std::uint32_t* from, std::uint32_t* to, bool then_horizontal,
                BlurScratch& scratch) const {
    std::uint16_t* blue_red = scratch.blue_red.data();
    std::uint16_t* green_alpha = scratch.green_alpha.data();
    std::fill(scratch.blue_red.begin(), scratch.blue_red.end(), 0);
    std::fill(scratch.green_alpha.begin(), scratch.green_alpha.end(), 0);
    const auto row = [&](std::int64_t y) { return from + static_cast<std::size_t>(clamp_index(y, height)) * width; };
    const auto first = static_cast<std::int64_t>(rows.begin);
    for (std::int64_t i = first - r; i <= first + r; ++i)
      loops.columns(blue_red, green_alpha, row(i), nullptr, nullptr, width, divide);
    for (std::int64_t y = first; y < static_cast<std::int64_t>(rows.end); ++y) {
      if (y % panorama::kCancelPollRows == 0 && cancel->is_cancelled()) return false;
      std::uint32_t* target = to + static_cast<std::size_t>(y) * width;
      loops.columns(blue_red, green_alpha, row(y + r + 1), row(y - r), then_horizontal ? scratch.row.data() : target,
                    width, divide);
      if (!then_horizontal) continue;
      if (y % panorama::kCancelPollRows == 0 && cancel->is_cancelled()) return false;
      horizontal_row(scratch.row.data(), target, scratch);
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
                           const FrameCancelCheck& cancel, frame_bands::Crew& crew) {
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
  crew.run(frame_threads_for(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), crew.threads()), items,
           [&](std::uint32_t, std::size_t item, std::uint32_t) {
             const frame_bands::Band rows = frame_bands::item_of(height, kRowsPerItem, item);
             canvas.draw_image_rows(overlay, {0, 0, w, h}, 255, static_cast<std::int32_t>(rows.begin),
                                    static_cast<std::int32_t>(rows.end));
           });
  return !cancel.is_cancelled();
}

Result<bool> draw_panorama(Canvas& canvas, std::span<const GuiImage> faces, const GuiImage& overlay, float angle,
                           const FrameCancelCheck& cancel) {
  frame_bands::Crew crew;
  return draw_panorama(canvas, faces, overlay, angle, cancel, crew);
}

bool blur_canvas(Canvas& canvas, std::uint8_t amount, const FrameCancelCheck& cancel, frame_bands::Crew& crew) {
  const std::int32_t w = canvas.width;
  const std::int32_t h = canvas.height;
  if (w == 0 || h == 0 || amount == 0) return !cancel.is_cancelled();
  const std::int32_t r = std::min(amount, kMaxBlurRadius);
  const auto width = static_cast<std::size_t>(w);
  const auto height = static_cast<std::size_t>(h);
  // A frame's worth of words that every frame of this size needs again: kept by the thread that
  // blurs, so that each frame neither maps nor clears it anew (every word is written before it is read).
  thread_local std::vector<std::uint32_t> t_temporary;
  if (t_temporary.size() != canvas.pixels.size()) {
    t_temporary.clear();
    t_temporary.shrink_to_fit();
    t_temporary.resize(canvas.pixels.size());
  }
  std::uint32_t* const temporary = t_temporary.data();
  const Blur blur{
      canvas.pixels.data(), temporary, width, h, r, LaneDivider(static_cast<std::uint32_t>(2 * r + 1)), &cancel, {}};
  const std::uint32_t workers =
      frame_threads_for(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), crew.threads());
  // Made before any item starts: a thread must not fail part-way.
  std::vector<BlurScratch> scratch(workers);
  for (BlurScratch& own : scratch) {
    own.totals.resize(width + 2 * static_cast<std::size_t>(r) + 2);
    own.blue_red.resize(2 * width);
    own.green_alpha.resize(2 * width);
    own.row.resize(width);
  }
  // The rows of a step are independent of one another, so each item computes what one thread
  // would; the steps themselves follow one another. Alone, a thread takes each vertical pass whole.
  const std::size_t vertical_rows = workers == 1 ? height : kVerticalRowsPerItem;
  const std::size_t vertical_items = frame_bands::items_over(height, vertical_rows);
  static_assert(kBlurIterations == 3, "the steps below are the three rounds");
  const std::array<std::size_t, 4> items{frame_bands::items_over(height, kRowsPerItem), vertical_items, vertical_items,
                                         vertical_items};
  std::uint32_t* const pixels = canvas.pixels.data();
  std::atomic<bool> stopped{false};
  crew.run(workers, items, [&](std::uint32_t step, std::size_t item, std::uint32_t worker) {
    if (stopped.load(std::memory_order_relaxed)) return;
    const frame_bands::Band rows = frame_bands::item_of(height, step == 0 ? kRowsPerItem : vertical_rows, item);
    BlurScratch& own = scratch[worker];
    bool finished = false;
    switch (step) {
      case 0: finished = blur.horizontal(rows, own); break;
      case 1: finished = blur.vertical(rows, temporary, pixels, true, own); break;
      case 2: finished = blur.vertical(rows, pixels, temporary, true, own); break;
      default: finished = blur.vertical(rows, temporary, pixels, false, own); break;
    }
    if (!finished) stopped.store(true, std::memory_order_relaxed);
  });
  if (stopped.load(std::memory_order_relaxed)) return false;
  return !cancel.is_cancelled();
}

bool blur_canvas(Canvas& canvas, std::uint8_t amount, const FrameCancelCheck& cancel) {
  frame_bands::Crew crew;
  return blur_canvas(canvas, amount, cancel, crew);
}

}  // namespace loam::menu_draw
