#include "render/world/gui_overlay.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

#include "core/processor.h"
#include "render/world/renderer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace loam {
namespace {

constexpr gpu::TextureUsage kOverlayUsage = gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding;

gpu::Texture overlay_texture(const gpu::Device& device, std::string label, std::uint32_t width, std::uint32_t height,
                             gpu::TextureFormat format) {
  gpu::TextureDescriptor d;
  d.label = std::move(label);
  d.size = {width, height, 1};
  d.format = format;
  d.usage = kOverlayUsage;
  return device.create_texture(d);
}

// New textures and a bind group for a frame of another size.
void resize_slot(Renderer& r, GuiOverlay& slot, std::uint32_t width, std::uint32_t height) {
  slot.overlay = overlay_texture(r.device, "GUI overlay texture", width, height, gpu::TextureFormat::Rgba8UnormSrgb);
  slot.mask = overlay_texture(r.device, "GUI enchanted item mask", width, height, gpu::TextureFormat::Rgba16Uint);
  slot.overlay_view = slot.overlay.create_view();
  slot.mask_view = slot.mask.create_view();
  slot.bind_group = r.device.create_bind_group({"GUI overlay bind group",
                                                r.gui_overlay_layout,
                                                {{0, slot.overlay_view},
                                                 {1, r.gui_sampler},
                                                 {2, slot.mask_view},
                                                 {3, r.glint_view},
                                                 {4, r.glint_sampler},
                                                 {5, r.glint_animation.buffer}}});
  slot.width = width;
  slot.height = height;
}

void write_mask(const Renderer& r, const GuiOverlay& slot, std::span<const std::uint8_t> bytes) {
  r.queue.write_texture({.texture = slot.mask}, bytes, {0, 8 * slot.width, slot.height}, {slot.width, slot.height, 1});
}

bool any_glint(const std::vector<std::uint16_t>& mask) {
  for (std::size_t i = 3; i < mask.size(); i += 4) {
    if (mask[i] != 0) return true;
  }
  return false;
}

// Runs `upload` with `slot` in the main slot's place; the slots trade back and the screen-open flag
// returns to what it was whatever the upload did.
template <typename Upload>
Result<void> in_main_slot(Renderer& r, GuiOverlay& slot, Upload&& upload) {
  const bool screen_open = r.screen_open;
  std::swap(r.gui_overlay, slot);
  Result<void> uploaded = upload();
  std::swap(r.gui_overlay, slot);
  r.screen_open = screen_open;
  return uploaded;
}

void write_indicator_position(Renderer& r) {
  const std::uint32_t s = std::max(r.gui_scale_binding.scale, 1u);
  const auto [x, y] = attack_indicator_offset(r.gui_width, r.gui_height);
  r.indicator_scale_binding.write(r.queue, s, {x, y});
}

}  // namespace

// On a little-endian machine a word's bytes are B, G, R, A, so red and blue trade places within
// each word.
void gui_pixels_to_rgba_baseline(std::span<const std::uint32_t> pixels, std::span<std::uint8_t> out) {
  std::uint8_t* target = out.data();
  std::size_t i = 0;
#if defined(__SSE2__)
  // Red and blue are masked out and their 16-bit halves traded by two shuffles, eight pixels a step so
  // that the loop's own count and branch are a small share of each step.
  if constexpr (std::endian::native == std::endian::little) {
    const __m128i green_alpha = _mm_set1_epi32(static_cast<int>(0xFF00FF00u));
    const auto convert = [&](__m128i p) {
      const __m128i red_blue = _mm_andnot_si128(green_alpha, p);
      const __m128i traded = _mm_shufflehi_epi16(_mm_shufflelo_epi16(red_blue, 0xB1), 0xB1);
      return _mm_or_si128(_mm_and_si128(p, green_alpha), traded);
    };
    const std::size_t whole = pixels.size() & ~std::size_t{7};
    for (; i < whole; i += 8) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels.data() + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels.data() + i + 4));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 4 * i), convert(a));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 4 * i + 16), convert(b));
    }
  }
#endif
  for (; i < pixels.size(); ++i) {
    const std::uint32_t p = pixels[i];
    std::uint32_t word = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    if constexpr (std::endian::native == std::endian::big) word = std::byteswap(word);
    std::memcpy(target + 4 * i, &word, 4);
  }
}

#if defined(LOAM_AVX2)
namespace {

// The conversion runs over every pixel of every frame. With AVX2 one byte shuffle reorders eight
// pixels, and four of them a step leave the loop bound by memory alone: the narrower loops were bound
// by their instruction count, and so their speed moved by a fifth with where the linker put them.
// The pixels past the last whole vector go to the baseline loop.
[[gnu::target("avx2"), gnu::always_inline]] inline void eight_pixels_to_rgba(const std::uint32_t* source,
                                                                             std::uint8_t* target, __m256i order) {
  const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(target), _mm256_shuffle_epi8(p, order));
}

[[gnu::target("avx2")]] void pixels_to_rgba_wide(std::span<const std::uint32_t> pixels, std::span<std::uint8_t> out) {
  const std::uint32_t* source = pixels.data();
  std::uint8_t* target = out.data();
  const std::size_t n = pixels.size();
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2, 1, 0, 3, 6, 5, 4, 7,
                                           10, 9, 8, 11, 14, 13, 12, 15);
    for (; i + 32 <= n; i += 32) {
      eight_pixels_to_rgba(source + i, target + 4 * i, order);
      eight_pixels_to_rgba(source + i + 8, target + 4 * i + 32, order);
      eight_pixels_to_rgba(source + i + 16, target + 4 * i + 64, order);
      eight_pixels_to_rgba(source + i + 24, target + 4 * i + 96, order);
    }
    for (; i + 8 <= n; i += 8) eight_pixels_to_rgba(source + i, target + 4 * i, order);
    // The compiler leaves the upper halves of the vector registers set before the tail call below, and
    // every narrower vector instruction after it then waits on them, four times slower, until
    // something clears them.
    _mm256_zeroupper();
  }
  gui_pixels_to_rgba_baseline(pixels.subspan(i), out.subspan(4 * i));
}

}  // namespace
#endif

void gui_pixels_to_rgba(std::span<const std::uint32_t> pixels, std::span<std::uint8_t> out) {
#if defined(LOAM_AVX2)
  if (processor_has_avx2()) return pixels_to_rgba_wide(pixels, out);
#endif
  gui_pixels_to_rgba_baseline(pixels, out);
}

Result<void> GuiOverlay::upload(Renderer& r, const GuiFrame& frame, bool screen_open) {
  const std::uint32_t maximum = r.device.limits().max_texture_dimension_2d;
  if (frame.width == 0 || frame.height == 0 || frame.width > maximum || frame.height > maximum) {
    return fail("GUI overlay size is unsupported");
  }
  const std::size_t pixels = std::size_t{frame.width} * frame.height;
  if (frame.pixels.size() != pixels) return fail("GUI overlay pixels do not match its size");
  GuiOverlay& slot = r.gui_overlay;
  const bool had_glint = slot.glint_present;
  if (slot.width != frame.width || slot.height != frame.height) resize_slot(r, slot, frame.width, frame.height);

  if (!slot.overlay) return fail("GUI overlay texture missing");
  // Converted straight into the memory the write reads, one pass over the frame.
  r.queue.write_texture_with({.texture = slot.overlay}, {frame.width, frame.height, 1},
                             [&](std::span<std::uint8_t> rgba) { gui_pixels_to_rgba(frame.pixels, rgba); });
  slot.visible = visible_bounds(frame.pixels, frame.width);

  if (r.has_glint_texture && frame.glint_mask && any_glint(*frame.glint_mask)) {
    slot.glint_present = true;
    if (frame.glint_mask->size() != pixels * 4) return fail("invalid GUI glint mask");
    if (!slot.mask) return fail("GUI glint mask missing");
    write_mask(r, slot,
               {reinterpret_cast<const std::uint8_t*>(frame.glint_mask->data()), frame.glint_mask->size() * 2});
  } else {
    slot.glint_present = false;
    // Cleared once, when the shimmer ends, so that none stays behind.
    if (had_glint) {
      if (!slot.mask) return fail("GUI glint mask missing");
      write_mask(r, slot, std::vector<std::uint8_t>(pixels * 8, 0));
    }
  }
  r.screen_open = screen_open;
  return {};
}

Result<void> GuiOverlay::upload_attack_indicators(Renderer& r,
                                                  const std::optional<std::pair<GuiFrame, GuiFrame>>& frames,
                                                  std::uint32_t gui_width, std::uint32_t gui_height) {
  r.attack_indicator_present = frames.has_value();
  r.gui_width = gui_width;
  r.gui_height = gui_height;
  write_indicator_position(r);
  if (!frames) return {};
  LOAM_TRY(in_main_slot(r, r.attack_indicators[0], [&] { return upload(r, frames->first, r.screen_open); }));
  return in_main_slot(r, r.attack_indicators[1], [&] { return upload(r, frames->second, r.screen_open); });
}

Result<void> GuiOverlay::upload_hud_before_blur(Renderer& r, const GuiFrame& frame) {
  return in_main_slot(r, r.hud_before_blur, [&] { return upload(r, frame, r.screen_open); });
}

void update_gui_scale_uniform(Renderer& r, std::uint32_t scale) {
  r.gui_scale_binding.write(r.queue, std::max(scale, 1u), {0, 0});
  write_indicator_position(r);
}

namespace {

// The visible pixels of one row: [first, end), first == width when it has none.
struct RowSpan {
  std::uint32_t first = 0;
  std::uint32_t end = 0;
};

// Goes on one pixel at a time from where a wider search stopped.
RowSpan finish_row(const std::uint32_t* row, std::uint32_t width, std::uint32_t first, std::uint32_t end) {
  while (first < width && row[first] >> 24 == 0) ++first;
  if (first == width) return {width, width};
  while (row[end - 1] >> 24 == 0) --end;
  return {first, end};
}

RowSpan row_span_narrow(const std::uint32_t* row, std::uint32_t width) { return finish_row(row, width, 0, width); }

#if defined(LOAM_AVX2)
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i eight_pixels(const std::uint32_t* pixels) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
}

// The frame of play is clear across most of its rows: whole vectors of pixels without alpha are
// passed over, 32 pixels a step, from the left and then from the right.
[[gnu::target("avx2")]] RowSpan row_span_wide(const std::uint32_t* row, std::uint32_t width) {
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  std::uint32_t first = 0;
  while (first + 32 <= width &&
         _mm256_testz_si256(
             _mm256_or_si256(_mm256_or_si256(eight_pixels(row + first), eight_pixels(row + first + 8)),
                             _mm256_or_si256(eight_pixels(row + first + 16), eight_pixels(row + first + 24))),
             alpha)) {
    first += 32;
  }
  while (first + 8 <= width && _mm256_testz_si256(eight_pixels(row + first), alpha)) first += 8;
  std::uint32_t end = width;
  if (first + 8 <= width) {
    // The eight pixels from `first` hold a visible one, so no vector passed over from the right reaches it.
    while (end >= 32 && _mm256_testz_si256(
                            _mm256_or_si256(_mm256_or_si256(eight_pixels(row + end - 32), eight_pixels(row + end - 24)),
                                            _mm256_or_si256(eight_pixels(row + end - 16), eight_pixels(row + end - 8))),
                            alpha)) {
      end -= 32;
    }
    while (end >= 8 && _mm256_testz_si256(eight_pixels(row + end - 8), alpha)) end -= 8;
  }
  _mm256_zeroupper();
  return finish_row(row, width, first, end);
}
#endif

template <RowSpan (*Span)(const std::uint32_t*, std::uint32_t)>
std::optional<GuiPixelBounds> bounds_of_rows(std::span<const std::uint32_t> pixels, std::uint32_t width) {
  if (width == 0) return std::nullopt;
  const std::size_t rows = pixels.size() / width;
  std::optional<GuiPixelBounds> bounds;
  for (std::size_t y = 0; y < rows; ++y) {
    const auto [first, end] = Span(pixels.data() + y * width, width);
    if (first == width) continue;
    const auto at = static_cast<std::uint32_t>(y);
    if (!bounds) {
      bounds = GuiPixelBounds{first, at, end, at + 1};
      continue;
    }
    bounds->x0 = std::min(bounds->x0, first);
    bounds->x1 = std::max(bounds->x1, end);
    bounds->y1 = at + 1;
  }
  return bounds;
}

}  // namespace

std::optional<GuiPixelBounds> visible_bounds(std::span<const std::uint32_t> pixels, std::uint32_t width) {
#if defined(LOAM_AVX2)
  if (processor_has_avx2()) return bounds_of_rows<row_span_wide>(pixels, width);
#endif
  return bounds_of_rows<row_span_narrow>(pixels, width);
}

std::optional<GuiPixelBounds> visible_bounds_baseline(std::span<const std::uint32_t> pixels, std::uint32_t width) {
  return bounds_of_rows<row_span_narrow>(pixels, width);
}

std::optional<ScissorRect> overlay_scissor_rect(const GuiPixelBounds& visible, std::uint32_t overlay_width,
                                                std::uint32_t overlay_height, std::uint32_t scale,
                                                std::uint32_t framebuffer_width, std::uint32_t framebuffer_height) {
  const std::uint64_t s = std::max(scale, 1u);
  // The last column and row of the overlay also serve every framebuffer pixel past its end.
  const auto span = [&](std::uint32_t start, std::uint32_t end, std::uint32_t size, std::uint32_t limit) {
    const std::uint64_t from = std::min<std::uint64_t>(start * s, limit);
    const std::uint64_t to = end >= size ? limit : std::min<std::uint64_t>(end * s, limit);
    return std::pair{from, to};
  };
  const auto [x0, x1] = span(visible.x0, visible.x1, overlay_width, framebuffer_width);
  const auto [y0, y1] = span(visible.y0, visible.y1, overlay_height, framebuffer_height);
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  return ScissorRect{static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0),
                     static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0)};
}

std::pair<float, float> glint_offsets(double speed, double milliseconds) {
  const double scaled = std::clamp(speed, 0.0, 1.0) * milliseconds * 8.0;
  std::int64_t n = 0;
  if (std::isnan(scaled)) {
    n = 0;
  } else if (scaled >= 9223372036854775807.0) {
    n = std::numeric_limits<std::int64_t>::max();
  } else {
    n = static_cast<std::int64_t>(scaled);
  }
  return {static_cast<float>(n % 110000) / -110000.0f, static_cast<float>(n % 30000) / 30000.0f};
}

void update_glint_uniform(Renderer& r, double speed, float strength) {
  const bool gui_active = r.gui_overlay.glint_present || (r.blur_radius != 0 && r.hud_before_blur.glint_present);
  // The held and dropped items share the other glint.
  bool first_person_active = false;
  if (r.has_glint_texture) {
    if (!r.hide_hud && first_person_shows_glint(r.first_person)) {
      first_person_active = true;
    } else if (r.ground_items) {
      first_person_active = r.ground_items->has_glint;
    }
  }
  double milliseconds = 0;
  if (gui_active || first_person_active) {
    milliseconds = static_cast<double>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - r.created_at).count());
  }
  const auto [u, v] = glint_offsets(speed, milliseconds);
  const float s = std::clamp(strength, 0.0f, 1.0f);
  r.glint_animation.write(r.queue, {u, v, s, gui_active ? 1.0f : 0.0f});
  r.first_person_glint_animation.write(r.queue, {u, v, s, first_person_active ? 1.0f : 0.0f});
}

std::pair<std::int32_t, std::int32_t> attack_indicator_offset(std::uint32_t gui_width, std::uint32_t gui_height) {
  return {static_cast<std::int32_t>(gui_width / 2) - 8, static_cast<std::int32_t>(gui_height / 2) + 9};
}

std::optional<ScissorRect> crosshair_indicator_rect(std::uint32_t gui_width, std::uint32_t gui_height,
                                                    std::uint32_t scale, std::uint32_t framebuffer_width,
                                                    std::uint32_t framebuffer_height) {
  const std::int64_t s = std::max(scale, 1u);
  const auto [x, y] = attack_indicator_offset(gui_width, gui_height);
  const auto span = [&](std::int64_t start, std::int64_t limit) {
    return std::pair{std::clamp<std::int64_t>(start, 0, limit), std::clamp<std::int64_t>(start + 16 * s, 0, limit)};
  };
  const auto [x0, x1] = span(s * x, framebuffer_width);
  const auto [y0, y1] = span(s * y, framebuffer_height);
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  return ScissorRect{static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0),
                     static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0)};
}

}  // namespace loam
