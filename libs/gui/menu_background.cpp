#include "gui/menu_background.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

#include "core/processor.h"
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

#if defined(LOAM_AVX2)
// The row loops above twice as wide where the processor has AVX2; each leaves the columns past its
// last whole vector to the loop above, so the pixels are the same.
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
#if defined(LOAM_AVX2)
    wide = processor_has_avx2();
#endif
  }
  void spread(const std::uint32_t* source, std::uint64_t* target, std::size_t width) const {
#if defined(LOAM_AVX2)
    if (wide) return spread_pixels_wide(source, target, width);
#endif
    spread_pixels(source, target, width);
  }
  void totals(std::uint64_t* lanes, std::size_t count) const {
#if defined(LOAM_AVX2)
    if (wide) return running_totals_wide(lanes, count);
#endif
    running_totals(lanes, count);
  }
  void averages(const std::uint64_t* totals, std::size_t n, std::uint32_t* target, std::size_t width,
                const LaneDivider& divide) const {
#if defined(LOAM_AVX2)
    if (wide) return write_row_averages_wide(totals, n, target, width, divide);
#endif
    write_row_averages(totals, n, target, width, divide);
  }
  void columns(std::uint16_t* blue_red, std::uint16_t* green_alpha, const std::uint32_t* entering,
               const std::uint32_t* leaving, std::uint32_t* target, std::size_t width,
               const LaneDivider& divide) const {
#if defined(LOAM_AVX2)
    if (wide) return move_column_windows_wide(blue_red, green_alpha, entering, leaving, target, width, divide);
#endif
    move_column_windows(blue_red, green_alpha, entering, leaving, target, width, divide);
  }
};

std::int32_t clamp_index(std::int64_t index, std::int32_t size) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(index, 0, size - 1));
}

// The rows one thread takes at a time for the overlay image: few enough that a thread kept waiting
// holds up little.
constexpr std::size_t kRowsPerItem = 16;
// A band of the blur starts with the 3r rows above it and below it that its rounds reach (each round
// reads r rows either side), so its bands are long beside the radius: at least this many rows per
// unit of radius, and never fewer than `kMinBlurBandRows`.
constexpr std::size_t kBlurBandRowsPerRadius = 16;
constexpr std::size_t kMinBlurBandRows = 64;

// A thread's scratch space for the blur, kept from frame to frame: the horizontal pass's running
// totals, the row a vertical pass hands to the next horizontal one, and per round its column sums
// and the last 2r + 2 rows of its horizontal pass, which its vertical pass reads.
struct BlurScratch {
  std::vector<std::uint64_t> totals;
  std::vector<std::uint32_t> row;
  std::array<std::vector<std::uint16_t>, kBlurIterations> blue_red;
  std::array<std::vector<std::uint16_t>, kBlurIterations> green_alpha;
  std::array<std::vector<std::uint32_t>, kBlurIterations> rings;

  void fit(std::size_t width, std::size_t radius) {
    totals.resize(width + 2 * radius + 2);
    row.resize(width);
    for (std::size_t round = 0; round < kBlurIterations; ++round) {
      blue_red[round].resize(2 * width);
      green_alpha[round].resize(2 * width);
      rings[round].resize((2 * radius + 2) * width);
    }
  }
};

// The blur of a `width` x `height` canvas from `pixels` into `target`, a band of target rows at a
// time, all three rounds at once: round k's vertical pass reads the rows its horizontal pass leaves
// in a ring of 2r + 2 rows and hands each row it makes straight to the next round's horizontal pass
// (the last round's to `target`), each pass making its rows in order and only as far as the rows
// after it need them. A band first makes the rows above and below it that its rounds reach, so each
// band gives exactly the rows the passes one after another over the whole canvas would, whatever
// the bands, and the frame stays in the processor's caches between the passes. `pixels` is only
// read, so the bands never meet. A band polls the cancel check before every eighth row it reads and
// every eighth row it writes, and gives up when cancelled.
struct Blur {
  const std::uint32_t* pixels;
  std::uint32_t* target;
  std::size_t width;
  std::int32_t height;
  std::int32_t r;
  LaneDivider divide;
  const FrameCancelCheck* cancel;
  RowLoops loops;

  // Row `source` blurred along itself into `out`. The row's pixels are spread into lanes with r
  // clamped copies of the edge pixels on either side, so that no window needs clamping: entry k + 1
  // holds column k - r, entry 0 none, and the totals run over them.
  void horizontal_row(const std::uint32_t* source, std::uint32_t* out, BlurScratch& scratch) const {
    const auto radius = static_cast<std::size_t>(r);
    std::uint64_t* lanes = scratch.totals.data();
    lanes[0] = 0;
    std::fill(lanes + 1, lanes + 1 + radius, spread(source[0]));
    loops.spread(source, lanes + 1 + radius, width);
    std::fill(lanes + 1 + radius + width, lanes + scratch.totals.size(), spread(source[width - 1]));
    loops.totals(lanes, scratch.totals.size());
    loops.averages(lanes, 2 * radius + 1, out, width, divide);
  }

  // One band's passes: which rows each makes and how far it has come.
  struct Band {
    const Blur& blur;
    BlurScratch& scratch;
    // Round k's horizontal pass makes rows [first[k], end[k]), the next it makes being next[k]; its
    // vertical pass makes the same rows of the round after (the target's rows for the last round),
    // from first[k + 1], the next being down[k].
    std::array<std::int64_t, kBlurIterations + 1> first{};
    std::array<std::int64_t, kBlurIterations + 1> end{};
    std::array<std::int64_t, kBlurIterations> next{};
    std::array<std::int64_t, kBlurIterations> down{};

    Band(const Blur& blur_, BlurScratch& scratch_, frame_bands::Band rows) : blur(blur_), scratch(scratch_) {
      const std::int64_t h = blur.height;
      first[kBlurIterations] = static_cast<std::int64_t>(rows.begin);
      end[kBlurIterations] = static_cast<std::int64_t>(rows.end);
      // A vertical pass making rows [a, b) reads rows a - r to b + r of its round (clamped); the
      // pass moves its window once past its last row, which reads row b + r.
      for (std::size_t k = kBlurIterations; k-- > 0;) {
        first[k] = std::max<std::int64_t>(0, first[k + 1] - blur.r);
        end[k] = std::min<std::int64_t>(h, end[k + 1] + blur.r + 1);
      }
      for (std::size_t k = 0; k < kBlurIterations; ++k) {
        next[k] = first[k];
        down[k] = first[k + 1];
      }
    }

    std::int64_t clamped(std::int64_t y) const { return clamp_index(y, blur.height); }

    std::uint32_t* ring_row(std::size_t k, std::int64_t y) {
      const auto slots = static_cast<std::size_t>(2 * blur.r + 2);
      return scratch.rings[k].data() + (static_cast<std::size_t>(y) % slots) * blur.width;
    }

    // Round k's horizontal pass made as far as row `last`; false when cancelled.
    bool across(std::size_t k, std::int64_t last) {
      for (; next[k] <= last; ++next[k]) {
        const std::int64_t y = next[k];
        const std::uint32_t* source = nullptr;
        if (k == 0) {
          if (y % panorama::kCancelPollRows == 0 && blur.cancel->is_cancelled()) return false;
          source = blur.pixels + static_cast<std::size_t>(y) * blur.width;
        } else {
          if (!downward(k - 1, scratch.row.data())) return false;
          source = scratch.row.data();
        }
        blur.horizontal_row(source, ring_row(k, y), scratch);
      }
      return true;
    }

    // The next row of round k's vertical pass into `out`; false when cancelled. Its window over the
    // rows of the round's horizontal pass starts at the first row it makes, as the pass over the
    // whole canvas has it there.
    bool downward(std::size_t k, std::uint32_t* out) {
      const std::int64_t y = down[k];
      const std::int64_t r = blur.r;
      std::uint16_t* blue_red = scratch.blue_red[k].data();
      std::uint16_t* green_alpha = scratch.green_alpha[k].data();
      if (y == first[k + 1]) {
        if (!across(k, clamped(y + r))) return false;
        std::fill(scratch.blue_red[k].begin(), scratch.blue_red[k].end(), 0);
        std::fill(scratch.green_alpha[k].begin(), scratch.green_alpha[k].end(), 0);
        for (std::int64_t i = y - r; i <= y + r; ++i)
          blur.loops.columns(blue_red, green_alpha, ring_row(k, clamped(i)), nullptr, nullptr, blur.width,
                             blur.divide);
      }
      if (!across(k, clamped(y + r + 1))) return false;
      blur.loops.columns(blue_red, green_alpha, ring_row(k, clamped(y + r + 1)), ring_row(k, clamped(y - r)), out,
                         blur.width, blur.divide);
      ++down[k];
      return true;
    }

    bool run() {
      constexpr std::size_t last = kBlurIterations - 1;
      for (std::int64_t y = first[kBlurIterations]; y < end[kBlurIterations]; ++y) {
        if (y % panorama::kCancelPollRows == 0 && blur.cancel->is_cancelled()) return false;
        if (!downward(last, blur.target + static_cast<std::size_t>(y) * blur.width)) return false;
      }
      return true;
    }
  };

  bool band(frame_bands::Band rows, BlurScratch& scratch) const { return Band(*this, scratch, rows).run(); }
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
  // A frame's worth of words that every frame of this size needs again, and the threads' scratch
  // space: kept by the thread that blurs, so that each frame neither maps nor clears them anew (every
  // word is written before it is read). The blurred frame is made in the spare words, which then
  // change places with the canvas's.
  thread_local std::vector<std::uint32_t> t_temporary;
  thread_local std::vector<BlurScratch> t_scratch;
  if (t_temporary.size() != canvas.pixels.size()) {
    t_temporary.clear();
    t_temporary.shrink_to_fit();
    t_temporary.resize(canvas.pixels.size());
  }
  const Blur blur{canvas.pixels.data(), t_temporary.data(), width, h, r,
                  LaneDivider(static_cast<std::uint32_t>(2 * r + 1)), &cancel, {}};
  const std::uint32_t workers =
      frame_threads_for(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), crew.threads());
  // Made before any item starts: a thread must not fail part-way.
  // The helpers reach it through this reference: a thread-local named in the item body would be
  // each helper's own.
  std::vector<BlurScratch>& scratch = t_scratch;
  if (scratch.size() < workers) scratch.resize(workers);
  for (std::uint32_t k = 0; k < workers; ++k) scratch[k].fit(width, static_cast<std::size_t>(r));
  // Each band computes what the passes over the whole canvas would for its rows. Alone, a thread
  // takes the canvas as one band, which makes every row of every pass once.
  const std::size_t band_rows =
      workers == 1 ? height : std::max(kMinBlurBandRows, kBlurBandRowsPerRadius * static_cast<std::size_t>(r));
  const std::array<std::size_t, 1> items{frame_bands::items_over(height, band_rows)};
  std::atomic<bool> stopped{false};
  crew.run(workers, items, [&](std::uint32_t, std::size_t item, std::uint32_t worker) {
    if (stopped.load(std::memory_order_relaxed)) return;
    if (!blur.band(frame_bands::item_of(height, band_rows, item), scratch[worker]))
      stopped.store(true, std::memory_order_relaxed);
  });
  if (stopped.load(std::memory_order_relaxed)) return false;
  canvas.pixels.swap(t_temporary);
  return !cancel.is_cancelled();
}

bool blur_canvas(Canvas& canvas, std::uint8_t amount, const FrameCancelCheck& cancel) {
  frame_bands::Crew crew;
  return blur_canvas(canvas, amount, cancel, crew);
}

}  // namespace loam::menu_draw
