#pragma once

// The title panorama cube: seamless texel lookup across face edges, bilinear sampling, and the
// per-row ray casting that the software menu background runs on row-band threads.

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/error.h"
#include "gui/canvas.h"
#include "gui/menu_assets.h"

namespace loam::panorama {

// Red, green, blue, alpha as byte values (or means of them) in floats.
using TexelColour = std::array<float, 4>;

// Exactly six faces, the first square and not empty, all of its size.
Result<void> validate_faces(std::span<const GuiImage> faces);

// Texel (x, y) of face f; coordinates one step off the face come from the neighbouring face.
TexelColour cube_texel(std::span<const GuiImage> faces, std::uint32_t face, std::int32_t x, std::int32_t y);
TexelColour wrap_cube_texel(std::span<const GuiImage> faces, std::uint32_t face, std::int32_t x, std::int32_t y);

// Bilinear sample at (u, v) in 0..1 of a face; bytes R, G, B, A.
std::array<std::uint8_t, 4> sample_cube(std::span<const GuiImage> faces, std::uint32_t face, float u, float v);

// Below this many pixels a panorama is drawn on the calling thread.
inline constexpr std::int64_t kBandThreadMinPixels = 262'144;
inline constexpr std::uint32_t kMaxBandThreads = 4;
// Cancellation is polled before every eighth row.
inline constexpr std::int32_t kCancelPollRows = 8;

// Hardware threads capped at 4, 1 when unknown; computed once per process.
std::uint32_t band_thread_count();
// Rows per band when a canvas of this size is split over `threads` band threads, none when it is
// drawn on the calling thread.
std::optional<std::int32_t> band_rows(std::int32_t width, std::int32_t height, std::uint32_t threads);

// What every row of one panorama frame shares.
struct PanoramaView {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t rows_per_band = 0;
  float aspect = 1.0f;
  float sin_yaw = 0.0f;
  float cos_yaw = 1.0f;
  // Per column, px * cos(yaw) and px * sin(yaw): the same in every row, so computed once.
  std::span<const float> px_cos;
  std::span<const float> px_sin;
  std::span<const GuiImage> faces;
  const FrameCancelCheck* cancel = nullptr;
  std::atomic<bool>* abort = nullptr;
  // Eight rays at once where the processor has AVX2; off, one at a time, as on a processor without.
  bool wide = true;
};

// Fills `px_cos` and `px_sin` storage for a view's width, aspect and yaw.
void column_terms(const PanoramaView& view, std::vector<float>& px_cos, std::vector<float>& px_sin);

// Casts the rays of image row y into `row` (width stored pixels, alpha 0xFF).
void draw_row(const PanoramaView& view, std::int32_t y, std::uint32_t* row);

// Draws all bands of `pixels` on scoped threads; an error when a thread cannot be started.
Result<void> draw_bands(std::span<std::uint32_t> pixels, const PanoramaView& view);
void band_worker(std::span<std::uint32_t> band, std::size_t band_index, const PanoramaView& view);

}  // namespace loam::panorama
