#include "gui/panorama.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/processor.h"
#include "core/saturating.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace loam::panorama {
namespace {

// tan(42.5 degrees): half of the 85-degree vertical field of view.
constexpr float kFocal = 0.9163312f;
constexpr float kCosPitch = 0.9848077f;
constexpr float kSinPitch = 0.17364818f;

// Rounds half away from zero and clamps to a byte; v - trunc(v) is exact in floats, so this
// matches std::round for every input. The clamp comes first and not-a-number becomes 0, so there
// is no branch and the channels of a texel can run side by side in vector lanes.
std::uint8_t to_byte(float value) {
  float clamped = value > 0.0f ? value : 0.0f;
  clamped = clamped < 255.0f ? clamped : 255.0f;
  const auto whole = static_cast<std::int32_t>(clamped);
  return static_cast<std::uint8_t>(whole + static_cast<std::int32_t>(clamped - static_cast<float>(whole) >= 0.5f));
}

TexelColour read_texel(const GuiImage& face, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = &face.pixels[(std::size_t{y} * face.width + x) * 4];
  return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]), static_cast<float>(p[3])};
}

struct FacePoint {
  std::uint32_t face;
  float u;
  float v;
};

// The face a direction lands on and its coordinates in -1..1.
[[gnu::always_inline]] inline FacePoint face_of(float x, float y, float z) {
  const float ax = std::abs(x);
  const float ay = std::abs(y);
  const float az = std::abs(z);
  if (ax >= ay && ax >= az) return x > 0 ? FacePoint{1, -z / ax, -y / ax} : FacePoint{3, z / ax, -y / ax};
  if (ay >= az) return y > 0 ? FacePoint{4, x / ay, z / ay} : FacePoint{5, x / ay, -z / ay};
  return z > 0 ? FacePoint{0, x / az, -y / az} : FacePoint{2, -x / az, -y / az};
}

}  // namespace

Result<void> validate_faces(std::span<const GuiImage> faces) {
  if (faces.size() != kPanoramaFaceCount) return fail("Voxelmoor panorama needs six faces");
  const GuiImage& first = faces.front();
  if (first.empty() || first.width != first.height) return fail("Voxelmoor panorama faces must be square");
  for (const GuiImage& face : faces) {
    if (face.width != first.width || face.height != first.height) {
      return fail("Voxelmoor panorama faces must have the same size");
    }
  }
  return {};
}

TexelColour cube_texel(std::span<const GuiImage> faces, std::uint32_t face, std::int32_t x, std::int32_t y) {
  if (face >= kPanoramaFaceCount) fatal("panorama face index out of range");
  const auto n = static_cast<std::int32_t>(faces[face].width);
  const bool x_inside = x >= 0 && x < n;
  const bool y_inside = y >= 0 && y < n;
  if (x_inside && y_inside)
    return read_texel(faces[face], static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
  if (x_inside || y_inside) return wrap_cube_texel(faces, face, x, y);
  const std::int32_t cx = std::clamp(x, 0, n - 1);
  const std::int32_t cy = std::clamp(y, 0, n - 1);
  const TexelColour corner = read_texel(faces[face], static_cast<std::uint32_t>(cx), static_cast<std::uint32_t>(cy));
  const TexelColour across_x = wrap_cube_texel(faces, face, x, cy);
  const TexelColour across_y = wrap_cube_texel(faces, face, cx, y);
  TexelColour mean{};
  for (std::size_t i = 0; i < 4; ++i) mean[i] = (corner[i] + across_x[i] + across_y[i]) / 3.0f;
  return mean;
}

TexelColour wrap_cube_texel(std::span<const GuiImage> faces, std::uint32_t face, std::int32_t x, std::int32_t y) {
  if (face >= kPanoramaFaceCount) fatal("panorama face index out of range");
  const auto n = static_cast<float>(faces[face].width);
  const float s = 2.0f * ((static_cast<float>(x) + 0.5f) / n) - 1.0f;
  const float t = 2.0f * ((static_cast<float>(y) + 0.5f) / n) - 1.0f;
  float dx = 0;
  float dy = 0;
  float dz = 0;
  switch (face) {
    case 0: dx = s, dy = -t, dz = 1; break;
    case 1: dx = 1, dy = -t, dz = -s; break;
    case 2: dx = -s, dy = -t, dz = -1; break;
    case 3: dx = -1, dy = -t, dz = s; break;
    case 4: dx = s, dy = 1, dz = t; break;
    default: dx = s, dy = -1, dz = -t; break;
  }
  const FacePoint point = face_of(dx, dy, dz);
  const GuiImage& target = faces[point.face];
  const auto size = static_cast<std::int32_t>(target.width);
  const std::int32_t column = std::clamp(saturating_floor((point.u + 1.0f) * 0.5f * n), 0, size - 1);
  const std::int32_t row = std::clamp(saturating_floor((point.v + 1.0f) * 0.5f * n), 0, size - 1);
  return read_texel(target, static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row));
}

namespace {

// The bilinear mix of four texels, each channel as
// (1 - fy) ((1 - fx) t00 + fx t10) + fy ((1 - fx) t01 + fx t11), rounded to a byte. Returns the
// bytes R, G, B, A as one little-endian word.
std::uint32_t mix_rgba(const TexelColour& t00, const TexelColour& t10, const TexelColour& t01, const TexelColour& t11,
                       float fx, float fy) {
  std::uint32_t word = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::uint32_t byte =
        to_byte((1.0f - fy) * ((1.0f - fx) * t00[i] + fx * t10[i]) + fy * ((1.0f - fx) * t01[i] + fx * t11[i]));
    word |= byte << (8 * i);
  }
  return word;
}

// The same mix read straight from a face: p00 is texel (x0, y0), p01 the one below it. With SSE2
// the four channels run as the four lanes of one vector; every lane does the scalar operations in
// the scalar order (no fused multiply-add), so both forms give the same bytes.
[[gnu::always_inline]] inline std::uint32_t mix_face_rgba(const std::uint8_t* p00, const std::uint8_t* p01, float fx,
                                                          float fy) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const auto lanes = [&](const std::uint8_t* p) {
    std::int32_t word = 0;
    std::memcpy(&word, p, sizeof word);
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero));
  };
  const __m128 gx = _mm_set1_ps(1.0f - fx);
  const __m128 gy = _mm_set1_ps(1.0f - fy);
  const __m128 vx = _mm_set1_ps(fx);
  const __m128 vy = _mm_set1_ps(fy);
  const __m128 top = _mm_add_ps(_mm_mul_ps(gx, lanes(p00)), _mm_mul_ps(vx, lanes(p00 + 4)));
  const __m128 bottom = _mm_add_ps(_mm_mul_ps(gx, lanes(p01)), _mm_mul_ps(vx, lanes(p01 + 4)));
  const __m128 value = _mm_add_ps(_mm_mul_ps(gy, top), _mm_mul_ps(vy, bottom));
  // to_byte lane by lane: max and min pick the second operand for not-a-number as the ternaries do.
  const __m128 clamped = _mm_min_ps(_mm_max_ps(value, _mm_setzero_ps()), _mm_set1_ps(255.0f));
  const __m128i whole = _mm_cvttps_epi32(clamped);
  const __m128 half_up = _mm_cmpge_ps(_mm_sub_ps(clamped, _mm_cvtepi32_ps(whole)), _mm_set1_ps(0.5f));
  const __m128i rounded = _mm_sub_epi32(whole, _mm_castps_si128(half_up));
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(rounded, zero), zero);
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
#else
  const auto lanes = [](const std::uint8_t* p) {
    return TexelColour{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]),
                       static_cast<float>(p[3])};
  };
  return mix_rgba(lanes(p00), lanes(p00 + 4), lanes(p01), lanes(p01 + 4), fx, fy);
#endif
}

// Where a bilinear sample of a face at (u, v) in 0..1 reads when all four texels lie on the face:
// the first texel and the weights; none when the sample reaches over an edge.
struct FaceTexels {
  const std::uint8_t* p00;
  std::size_t stride;
  float fx;
  float fy;
};

[[gnu::always_inline]] inline std::optional<FaceTexels> face_texels(const GuiImage& image, float x, float y) {
  const auto d = static_cast<std::int32_t>(image.width);
  // floor(x) lies in 0..d-2 exactly when 0 <= x < d-1, and there truncation is the floor.
  const auto last = static_cast<float>(d - 1);
  if (!(x >= 0.0f && x < last && y >= 0.0f && y < last)) return std::nullopt;
  const auto x0 = static_cast<std::int32_t>(x);
  const auto y0 = static_cast<std::int32_t>(y);
  const std::size_t stride = std::size_t{image.width} * 4;
  return FaceTexels{image.pixels.data() + static_cast<std::size_t>(y0) * stride + static_cast<std::size_t>(x0) * 4,
                    stride, x - static_cast<float>(x0), y - static_cast<float>(y0)};
}

[[gnu::always_inline]] inline std::uint32_t sample_rgba(std::span<const GuiImage> faces, std::uint32_t face, float u,
                                                        float v) {
  const GuiImage& image = faces[face];
  const auto d = static_cast<float>(image.width);
  const float x = u * d - 0.5f;
  const float y = v * d - 0.5f;
  if (const std::optional<FaceTexels> texels = face_texels(image, x, y))
    return mix_face_rgba(texels->p00, texels->p00 + texels->stride, texels->fx, texels->fy);
  const std::int32_t x0 = saturating_floor(x);
  const std::int32_t y0 = saturating_floor(y);
  const auto x1 = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{x0} + 1, INT32_MAX));
  const auto y1 = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{y0} + 1, INT32_MAX));
  return mix_rgba(cube_texel(faces, face, x0, y0), cube_texel(faces, face, x1, y0), cube_texel(faces, face, x0, y1),
                  cube_texel(faces, face, x1, y1), x - static_cast<float>(x0), y - static_cast<float>(y0));
}

// A ray's face and its sample coordinates on that face, in texels.
struct RaySample {
  std::uint32_t face;
  float u;  // 0..1
  float v;
};

[[gnu::always_inline]] inline RaySample ray_sample(const PanoramaView& view, float dy, float zf, std::size_t column) {
  const float dx = view.px_cos[column] + zf * view.sin_yaw;
  const float dz = zf * view.cos_yaw - view.px_sin[column];
  const FacePoint point = face_of(dx, dy, dz);
  return {point.face, (point.u + 1.0f) * 0.5f, (point.v + 1.0f) * 0.5f};
}

// Red and blue change places; the sampled alpha is dropped.
constexpr std::uint32_t stored_pixel(std::uint32_t rgba) {
  return 0xFF000000u | (rgba & 0xFFu) << 16 | (rgba & 0xFF00u) | (rgba >> 16 & 0xFFu);
}

// The rays of one row, a pixel at a time.
void draw_row_pixels(const PanoramaView& view, float dy, float zf, std::uint32_t* row) {
  for (std::int32_t x = 0; x < view.width; ++x) {
    const RaySample ray = ray_sample(view, dy, zf, static_cast<std::size_t>(x));
    row[x] = stored_pixel(sample_rgba(view.faces, ray.face, ray.u, ray.v));
  }
}

#if defined(LOAM_AVX2)
// Texels x0 and x0 + 1 of a row of two samples, as [t0 of a, t0 of b] and [t1 of a, t1 of b] in
// floats.
[[gnu::target("avx2"), gnu::always_inline]] inline void row_pair(const std::uint8_t* pa, const std::uint8_t* pb,
                                                                 __m256& first, __m256& second) {
  const __m128i both = _mm_unpacklo_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pa)),
                                          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pb)));
  first = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(both));
  second = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_srli_si128(both, 8)));
}

// Two neighbouring pixels whose samples lie on their faces mixed at once: the eight lanes hold
// the four channels of both, and every lane does the operations of `mix_face_rgba` in its order
// (no fused multiply-add is enabled here), so the bytes are the same. Bytes R, G, B, A of the
// first, then of the second.
[[gnu::target("avx2"), gnu::always_inline]] inline std::uint64_t mix_face_pair(const FaceTexels& a,
                                                                               const FaceTexels& b) {
  __m256 t00, t10, t01, t11;
  row_pair(a.p00, b.p00, t00, t10);
  row_pair(a.p00 + a.stride, b.p00 + b.stride, t01, t11);
  const float gxa = 1.0f - a.fx, gxb = 1.0f - b.fx, gya = 1.0f - a.fy, gyb = 1.0f - b.fy;
  const __m256 gx = _mm256_setr_ps(gxa, gxa, gxa, gxa, gxb, gxb, gxb, gxb);
  const __m256 gy = _mm256_setr_ps(gya, gya, gya, gya, gyb, gyb, gyb, gyb);
  const __m256 vx = _mm256_setr_ps(a.fx, a.fx, a.fx, a.fx, b.fx, b.fx, b.fx, b.fx);
  const __m256 vy = _mm256_setr_ps(a.fy, a.fy, a.fy, a.fy, b.fy, b.fy, b.fy, b.fy);
  const __m256 top = _mm256_add_ps(_mm256_mul_ps(gx, t00), _mm256_mul_ps(vx, t10));
  const __m256 bottom = _mm256_add_ps(_mm256_mul_ps(gx, t01), _mm256_mul_ps(vx, t11));
  const __m256 value = _mm256_add_ps(_mm256_mul_ps(gy, top), _mm256_mul_ps(vy, bottom));
  // to_byte lane by lane, as in `mix_face_rgba`.
  const __m256 clamped = _mm256_min_ps(_mm256_max_ps(value, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
  const __m256i whole = _mm256_cvttps_epi32(clamped);
  const __m256 half_up =
      _mm256_cmp_ps(_mm256_sub_ps(clamped, _mm256_cvtepi32_ps(whole)), _mm256_set1_ps(0.5f), _CMP_GE_OQ);
  const __m256i rounded = _mm256_sub_epi32(whole, _mm256_castps_si256(half_up));
  const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(rounded), _mm256_extracti128_si256(rounded, 1));
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(words, words)));
}

// Eight rays of a row at once: each lane takes the face `face_of` picks with its comparisons in its
// order, divides the same numerator by the same axis and scales the quotient as `sample_rgba` does,
// so every lane holds the scalar value. Every face has the first face's size.
struct WideRays {
  alignas(32) std::array<std::int32_t, 8> face;
  alignas(32) std::array<float, 8> u;  // 0..1
  alignas(32) std::array<float, 8> v;
  alignas(32) std::array<std::int32_t, 8> on_face;  // all ones where the four texels lie on the face
  alignas(32) std::array<std::int32_t, 8> x0;
  alignas(32) std::array<std::int32_t, 8> y0;
  alignas(32) std::array<float, 8> fx;
  alignas(32) std::array<float, 8> fy;
};

[[gnu::target("avx2"), gnu::always_inline]] inline __m256 wide_negated(__m256 value, __m256 sign) {
  return _mm256_xor_ps(value, sign);
}

// `when_x` in the lanes of `x_mask`, else `when_y` in those of `y_mask`, else `otherwise`.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 wide_pick(__m256 when_x, __m256 when_y, __m256 otherwise,
                                                                    __m256 x_mask, __m256 y_mask) {
  return _mm256_blendv_ps(_mm256_blendv_ps(otherwise, when_y, y_mask), when_x, x_mask);
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i wide_face(__m256 mask, int yes, int no) {
  return _mm256_blendv_epi8(_mm256_set1_epi32(no), _mm256_set1_epi32(yes), _mm256_castps_si256(mask));
}

[[gnu::target("avx2"), gnu::always_inline]] inline void cast_wide_rays(const PanoramaView& view, float dy, float zf,
                                                                       std::size_t column, WideRays& out) {
  const __m256 sign = _mm256_set1_ps(-0.0f);
  const __m256 y = _mm256_set1_ps(dy);
  const __m256 ay = _mm256_set1_ps(std::abs(dy));
  const __m256 x = _mm256_add_ps(_mm256_loadu_ps(view.px_cos.data() + column), _mm256_set1_ps(zf * view.sin_yaw));
  const __m256 z = _mm256_sub_ps(_mm256_set1_ps(zf * view.cos_yaw), _mm256_loadu_ps(view.px_sin.data() + column));
  const __m256 ax = _mm256_andnot_ps(sign, x);
  const __m256 az = _mm256_andnot_ps(sign, z);
  const __m256 zero = _mm256_setzero_ps();
  const __m256 x_face = _mm256_and_ps(_mm256_cmp_ps(ax, ay, _CMP_GE_OQ), _mm256_cmp_ps(ax, az, _CMP_GE_OQ));
  const __m256 y_face = _mm256_andnot_ps(x_face, _mm256_cmp_ps(ay, az, _CMP_GE_OQ));
  const __m256 x_positive = _mm256_cmp_ps(x, zero, _CMP_GT_OQ);
  const __m256 y_positive = _mm256_cmp_ps(y, zero, _CMP_GT_OQ);
  const __m256 z_positive = _mm256_cmp_ps(z, zero, _CMP_GT_OQ);
  // x faces: 1 (-z, -y) or 3 (z, -y) over |x|; y faces: 4 (x, z) or 5 (x, -z) over |y|; z faces:
  // 0 (x, -y) or 2 (-x, -y) over |z|.
  const __m256 axis = wide_pick(ax, ay, az, x_face, y_face);
  const __m256 u_numerator = wide_pick(_mm256_blendv_ps(z, wide_negated(z, sign), x_positive), x,
                                       _mm256_blendv_ps(wide_negated(x, sign), x, z_positive), x_face, y_face);
  const __m256 v_numerator = wide_pick(wide_negated(y, sign), _mm256_blendv_ps(wide_negated(z, sign), z, y_positive),
                                       wide_negated(y, sign), x_face, y_face);
  const __m256i face = _mm256_blendv_epi8(
      _mm256_blendv_epi8(wide_face(z_positive, 0, 2), wide_face(y_positive, 4, 5), _mm256_castps_si256(y_face)),
      wide_face(x_positive, 1, 3), _mm256_castps_si256(x_face));
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256 half = _mm256_set1_ps(0.5f);
  const __m256 u = _mm256_mul_ps(_mm256_add_ps(_mm256_div_ps(u_numerator, axis), one), half);
  const __m256 v = _mm256_mul_ps(_mm256_add_ps(_mm256_div_ps(v_numerator, axis), one), half);
  const auto size = static_cast<std::int32_t>(view.faces[0].width);
  const __m256 d = _mm256_set1_ps(static_cast<float>(size));
  const __m256 last = _mm256_set1_ps(static_cast<float>(size - 1));
  const __m256 sx = _mm256_sub_ps(_mm256_mul_ps(u, d), half);
  const __m256 sy = _mm256_sub_ps(_mm256_mul_ps(v, d), half);
  const __m256 on_face =
      _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(sx, zero, _CMP_GE_OQ), _mm256_cmp_ps(sx, last, _CMP_LT_OQ)),
                    _mm256_and_ps(_mm256_cmp_ps(sy, zero, _CMP_GE_OQ), _mm256_cmp_ps(sy, last, _CMP_LT_OQ)));
  // Off the face the truncations are never read, and may be anything.
  const __m256i x0 = _mm256_cvttps_epi32(_mm256_and_ps(sx, on_face));
  const __m256i y0 = _mm256_cvttps_epi32(_mm256_and_ps(sy, on_face));
  _mm256_store_si256(reinterpret_cast<__m256i*>(out.face.data()), face);
  _mm256_store_ps(out.u.data(), u);
  _mm256_store_ps(out.v.data(), v);
  _mm256_store_si256(reinterpret_cast<__m256i*>(out.on_face.data()), _mm256_castps_si256(on_face));
  _mm256_store_si256(reinterpret_cast<__m256i*>(out.x0.data()), x0);
  _mm256_store_si256(reinterpret_cast<__m256i*>(out.y0.data()), y0);
  _mm256_store_ps(out.fx.data(), _mm256_sub_ps(sx, _mm256_cvtepi32_ps(x0)));
  _mm256_store_ps(out.fy.data(), _mm256_sub_ps(sy, _mm256_cvtepi32_ps(y0)));
}

struct EightTexels {
  __m256 t00, t10, t01, t11;
  __m256 gx, vx, gy, vy;
};

// One channel of eight texel words, as floats: `pick` moves the channel's byte of each word to its
// low byte and clears the rest.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 picked_lanes(__m256 texels, __m256i pick) {
  return _mm256_cvtepi32_ps(_mm256_shuffle_epi8(_mm256_castps_si256(texels), pick));
}

// One channel of eight bilinear mixes, each lane one pixel doing the operations of `mix_face_rgba` in
// its order (no fused multiply-add is enabled here), rounded as `to_byte` does, in 32-bit lanes. On
// a face every weight lies in 0..1 and every texel in 0..255, so the mix lies between 0 and a hair
// above 255 and is never not-a-number: the clamps of `to_byte` change nothing there and are left out.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i mix_channel_on_face(const EightTexels& t, __m256i pick) {
  const __m256 upper =
      _mm256_add_ps(_mm256_mul_ps(t.gx, picked_lanes(t.t00, pick)), _mm256_mul_ps(t.vx, picked_lanes(t.t10, pick)));
  const __m256 lower =
      _mm256_add_ps(_mm256_mul_ps(t.gx, picked_lanes(t.t01, pick)), _mm256_mul_ps(t.vx, picked_lanes(t.t11, pick)));
  const __m256 value = _mm256_add_ps(_mm256_mul_ps(t.gy, upper), _mm256_mul_ps(t.vy, lower));
  const __m256i whole = _mm256_cvttps_epi32(value);
  const __m256 half_up =
      _mm256_cmp_ps(_mm256_sub_ps(value, _mm256_cvtepi32_ps(whole)), _mm256_set1_ps(0.5f), _CMP_GE_OQ);
  return _mm256_sub_epi32(whole, _mm256_castps_si256(half_up));
}

// The rays of a row are cast, their texels read and their samples mixed in chunks of this many
// groups of eight, one step over the whole chunk before the next: each step's loop is short and its
// rounds independent, so the processor overlaps many of them where one long round (cast, read, mix)
// would wait on its own reads.
constexpr std::size_t kChunkGroups = 16;
constexpr std::int32_t kPrefetchRows = 3;

struct RayChunk {
  std::array<WideRays, kChunkGroups> rays;
  // Texels x0 and x0 + 1 of the rows y0 (`top`) and y0 + 1 (`bottom`), one word pair per pixel.
  alignas(32) std::array<std::uint64_t, 8 * kChunkGroups> top;
  alignas(32) std::array<std::uint64_t, 8 * kChunkGroups> bottom;
  std::array<bool, kChunkGroups> on_face;
};

// The texel pairs of four pixels each in `words`, split into the first and the second texels.
[[gnu::target("avx2"), gnu::always_inline]] inline void split_words(const std::uint64_t* words, __m256& first,
                                                                    __m256& second) {
  const __m256 a = _mm256_load_ps(reinterpret_cast<const float*>(words));
  const __m256 b = _mm256_load_ps(reinterpret_cast<const float*>(words + 4));
  first = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
  second = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
}

// Lanes 0 to 7 to the order 0, 1, 4, 5, 2, 3, 6, 7 and back (the move is its own inverse).
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 in_split_order(__m256 value) {
  return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(value), _MM_SHUFFLE(3, 1, 2, 0)));
}

// Shuffle indexes moving byte `c` of every word to its low byte and clearing the rest.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i channel_pick(char c) {
  const char z = static_cast<char>(0x80);
  const char c4 = static_cast<char>(c + 4), c8 = static_cast<char>(c + 8), c12 = static_cast<char>(c + 12);
  return _mm256_setr_epi8(c, z, z, z, c4, z, z, z, c8, z, z, z, c12, z, z, z, c, z, z, z, c4, z, z, z, c8, z, z, z, c12,
                          z, z, z);
}

// Eight rays on their faces mixed from the chunk's texel words. The words of four pixels fill a
// vector, so splitting the texel pairs puts the pixels in the order 0, 1, 4, 5, 2, 3, 6, 7; the
// weights are put in that order too, and the stored pixels back in theirs.
[[gnu::target("avx2"), gnu::always_inline]] inline void mix_chunk_eight(const RayChunk& chunk, std::size_t group,
                                                                        std::uint32_t* out) {
  const WideRays& rays = chunk.rays[group];
  EightTexels t;
  split_words(chunk.top.data() + 8 * group, t.t00, t.t10);
  split_words(chunk.bottom.data() + 8 * group, t.t01, t.t11);
  const __m256 one = _mm256_set1_ps(1.0f);
  t.vx = in_split_order(_mm256_load_ps(rays.fx.data()));
  t.vy = in_split_order(_mm256_load_ps(rays.fy.data()));
  t.gx = _mm256_sub_ps(one, t.vx);
  t.gy = _mm256_sub_ps(one, t.vy);
  const __m256i red = mix_channel_on_face(t, channel_pick(0));
  const __m256i green = mix_channel_on_face(t, channel_pick(1));
  const __m256i blue = mix_channel_on_face(t, channel_pick(2));
  const __m256i stored =
      _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(red, 16), _mm256_slli_epi32(green, 8)),
                      _mm256_or_si256(blue, _mm256_set1_epi32(static_cast<std::int32_t>(0xFF000000u))));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute4x64_epi64(stored, _MM_SHUFFLE(3, 1, 2, 0)));
}

// The rays of one row, eight at a time, their samples mixed eight at once where all lie on their
// faces, else two at a time where both do.
[[gnu::target("avx2")]] void draw_row_wide(const PanoramaView& view, float dy, float zf, std::uint32_t* row) {
  const std::size_t stride = std::size_t{view.faces[0].width} * 4;
  std::array<const std::uint8_t*, 6> bases{};
  for (std::size_t f = 0; f < bases.size(); ++f) bases[f] = view.faces[f].pixels.data();
  const auto texels = [&](const WideRays& rays, std::size_t k) {
    return FaceTexels{bases[static_cast<std::size_t>(rays.face[k])] + static_cast<std::size_t>(rays.y0[k]) * stride +
                          static_cast<std::size_t>(rays.x0[k]) * 4,
                      stride, rays.fx[k], rays.fy[k]};
  };
  const auto one = [&](const WideRays& rays, std::size_t k) {
    return stored_pixel(sample_rgba(view.faces, static_cast<std::uint32_t>(rays.face[k]), rays.u[k], rays.v[k]));
  };
  const auto last_row = static_cast<std::int32_t>(view.faces[0].width) - 1;
  RayChunk chunk;
  std::size_t x = 0;
  const auto width = static_cast<std::size_t>(view.width);
  while (x + 8 <= width) {
    const std::size_t groups = std::min(kChunkGroups, (width - x) / 8);
    for (std::size_t g = 0; g < groups; ++g) {
      WideRays& rays = chunk.rays[g];
      cast_wide_rays(view, dy, zf, x + 8 * g, rays);
      chunk.on_face[g] = _mm256_movemask_ps(_mm256_castsi256_ps(
                             _mm256_load_si256(reinterpret_cast<const __m256i*>(rays.on_face.data())))) == 0xFF;
    }
    for (std::size_t g = 0; g < groups; ++g) {
      if (!chunk.on_face[g]) continue;
      const WideRays& rays = chunk.rays[g];
      for (std::size_t k = 0; k < 8; ++k) {
        const std::uint8_t* p = texels(rays, k).p00;
        std::memcpy(&chunk.top[8 * g + k], p, sizeof(std::uint64_t));
        std::memcpy(&chunk.bottom[8 * g + k], p + stride, sizeof(std::uint64_t));
      }
      // A row further down the picture reads about one texel row further on: asking for the texels
      // three rows on, at both ends of the group, has them at hand when it comes.
      for (const std::size_t k : {std::size_t{0}, std::size_t{7}}) {
        const auto ahead = static_cast<std::size_t>(std::min(rays.y0[k] + kPrefetchRows, last_row));
        _mm_prefetch(reinterpret_cast<const char*>(bases[static_cast<std::size_t>(rays.face[k])] + ahead * stride +
                                                   static_cast<std::size_t>(rays.x0[k]) * 4),
                     _MM_HINT_T0);
      }
    }
    for (std::size_t g = 0; g < groups; ++g, x += 8) {
      if (chunk.on_face[g]) {
        mix_chunk_eight(chunk, g, row + x);
        continue;
      }
      const WideRays& rays = chunk.rays[g];
      for (std::size_t k = 0; k < 8; k += 2) {
        if (rays.on_face[k] != 0 && rays.on_face[k + 1] != 0) {
          const std::uint64_t both = mix_face_pair(texels(rays, k), texels(rays, k + 1));
          row[x + k] = stored_pixel(static_cast<std::uint32_t>(both));
          row[x + k + 1] = stored_pixel(static_cast<std::uint32_t>(both >> 32));
        } else {
          row[x + k] = one(rays, k);
          row[x + k + 1] = one(rays, k + 1);
        }
      }
    }
  }
  for (; x < width; ++x) {
    const RaySample ray = ray_sample(view, dy, zf, x);
    row[x] = stored_pixel(sample_rgba(view.faces, ray.face, ray.u, ray.v));
  }
}
#endif

}  // namespace

std::array<std::uint8_t, 4> sample_cube(std::span<const GuiImage> faces, std::uint32_t face, float u, float v) {
  const std::uint32_t word = sample_rgba(faces, face, u, v);
  return {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word >> 16),
          static_cast<std::uint8_t>(word >> 24)};
}

std::uint32_t band_thread_count() {
  static const std::uint32_t count = [] {
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware == 0 ? 1u : std::min<std::uint32_t>(hardware, kMaxBandThreads);
  }();
  return count;
}

std::optional<std::int32_t> band_rows(std::int32_t width, std::int32_t height, std::uint32_t threads) {
  if (std::int64_t{width} * height < kBandThreadMinPixels || threads <= 1) return std::nullopt;
  return static_cast<std::int32_t>((std::int64_t{height} + threads - 1) / threads);
}

void column_terms(const PanoramaView& view, std::vector<float>& px_cos, std::vector<float>& px_sin) {
  const auto w = static_cast<float>(view.width);
  px_cos.resize(static_cast<std::size_t>(view.width));
  px_sin.resize(static_cast<std::size_t>(view.width));
  for (std::int32_t x = 0; x < view.width; ++x) {
    const float px = (2.0f * (static_cast<float>(x) + 0.5f) / w - 1.0f) * view.aspect * kFocal;
    px_cos[static_cast<std::size_t>(x)] = px * view.cos_yaw;
    px_sin[static_cast<std::size_t>(x)] = px * view.sin_yaw;
  }
}

void draw_row(const PanoramaView& view, std::int32_t y, std::uint32_t* row) {
  const auto h = static_cast<float>(view.height);
  const float py = (1.0f - 2.0f * (static_cast<float>(y) + 0.5f) / h) * kFocal;
  const float dy = py * kCosPitch - kSinPitch;
  const float zf = py * kSinPitch + kCosPitch;
#if defined(LOAM_AVX2)
  if (view.wide && processor_has_avx2()) {
    draw_row_wide(view, dy, zf, row);
    return;
  }
#endif
  draw_row_pixels(view, dy, zf, row);
}

void band_worker(std::span<std::uint32_t> band, std::size_t band_index, const PanoramaView& view) {
  const auto width = static_cast<std::size_t>(view.width);
  const std::size_t rows = band.size() / width;
  const std::size_t first_row = band_index * static_cast<std::size_t>(view.rows_per_band);
  for (std::size_t r = 0; r < rows; ++r) {
    if (r % kCancelPollRows == 0 && view.cancel->is_cancelled()) {
      view.abort->store(true, std::memory_order_release);
      return;
    }
    draw_row(view, static_cast<std::int32_t>(first_row + r), band.data() + r * width);
  }
}

Result<void> draw_bands(std::span<std::uint32_t> pixels, const PanoramaView& view) {
  const std::size_t chunk = static_cast<std::size_t>(view.width) * static_cast<std::size_t>(view.rows_per_band);
  // An internal error, but one that ends only the renderer (through its failure path), not the program.
  if (chunk == 0) return fail("panorama band of zero pixels");
  std::vector<std::jthread> bands;
  bands.reserve((pixels.size() + chunk - 1) / chunk);
  try {
    for (std::size_t start = 0, index = 0; start < pixels.size(); start += chunk, ++index) {
      const std::span<std::uint32_t> band = pixels.subspan(start, std::min(chunk, pixels.size() - start));
      bands.emplace_back([band, index, &view] { band_worker(band, index, view); });
    }
  } catch (const std::system_error& error) {
    // The bands already running are joined on return; the frame is given up with the error.
    view.abort->store(true, std::memory_order_release);
    return fail(std::string("cannot start panorama band thread: ") + error.what());
  }
  return {};
}

}  // namespace loam::panorama
