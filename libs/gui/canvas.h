#pragma once

// The pixel canvas of software drawing: its one exact integer blend, rectangles, images and the
// glint mask. Text, sprites and widgets, and the menu background are drawn by the modules beside it.
//
// Two colour layouts meet here. A colour value handed to a drawing operation has red in bits
// 0-7 and blue in bits 16-23 (0xAABBGGRR, an RGBA pixel read as a little-endian word); a stored
// pixel of a canvas has blue in bits 0-7 and red in bits 16-23 (0xAARRGGBB), which a Windows
// bitmap shows directly. Storing a colour swaps red and blue.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "gui/menu_assets.h"
#include "gui/text_component.h"

namespace loam {

struct PixelRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// The part of the glint texture an icon spans; absent means (0, 0, 1, 1).
struct GlintUvRect {
  float u_min = 0.0f;
  float v_min = 0.0f;
  float u_max = 1.0f;
  float v_max = 1.0f;
};

// Per pixel of a 16 by 16 icon rendered from a model: u, v and a flag (0: no coordinates of its own).
struct GlintUvEntry {
  std::uint16_t u = 0;
  std::uint16_t v = 0;
  std::uint16_t flag = 0;
};
using GlintUvMap = std::array<GlintUvEntry, 256>;

// Polled by long drawing loops so that a superseded menu frame is abandoned early. Reads the
// renderer's shared cells without its lock.
struct FrameCancelCheck {
  const std::atomic<bool>* cancelled = nullptr;
  const std::atomic<std::uint64_t>* latest_generation = nullptr;
  std::uint64_t generation = 0;

  // A check that never reads cancelled.
  static FrameCancelCheck never() { return {}; }
  bool is_cancelled() const;
};

class Canvas {
 public:
  // Four values per pixel in `glint_mask`: u, v, scale flag, strength.
  static constexpr std::size_t kGlintValuesPerPixel = 4;

  std::vector<std::uint32_t> pixels;
  std::optional<std::vector<std::uint16_t>> glint_mask;
  std::int32_t width = 0;
  std::int32_t height = 0;

  Canvas() = default;
  // Transparent black, no glint mask. width * height must fit in 32 bits.
  Canvas(std::uint32_t width, std::uint32_t height);
  // Around an existing vector of width * height stored pixels.
  static Canvas from_pixels(std::vector<std::uint32_t> pixels, std::uint32_t width, std::uint32_t height);

  // Stored pixel at (x, y); the coordinates must lie inside.
  std::uint32_t pixel(std::int32_t x, std::int32_t y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  }
  std::uint16_t glint_strength(std::int32_t x, std::int32_t y) const;
  // Creates the all-zero glint mask when there is none.
  std::vector<std::uint16_t>& ensure_glint_mask();

  void blend_pixel(std::int32_t x, std::int32_t y, std::uint32_t colour);
  void fill_rect(PixelRect rect, std::uint32_t colour);
  void draw_image(const GuiImage& image, PixelRect rect, std::uint8_t opacity);
  // `draw_image` for the canvas rows [first_row, end_row) only: those rows as the whole draw leaves
  // them, the others untouched, so that bands of rows can be drawn at once.
  void draw_image_rows(const GuiImage& image, PixelRect rect, std::uint8_t opacity, std::int32_t first_row,
                       std::int32_t end_row);
  void tile_image(const GuiImage& image);
  void draw_canvas(const Canvas& source, std::int32_t x, std::int32_t y);

  // Text, with the GUI assets or, when they are absent, the built-in 5x7 font.
  void draw_text(const GuiAssets* assets, std::int32_t x, std::int32_t y, std::string_view text, std::uint32_t colour,
                 std::uint8_t opacity);
  void draw_text_shadowed(const GuiAssets* assets, std::int32_t x, std::int32_t y, std::string_view text,
                          std::uint32_t colour);
  void draw_centered_text(const GuiAssets* assets, std::int32_t centre_x, std::int32_t y, std::string_view text,
                          std::uint32_t colour);
  void draw_bold_text_shadowed(const GuiAssets* assets, std::int32_t x, std::int32_t y, std::string_view text,
                               std::uint32_t colour, std::uint8_t opacity);
  // Returns the pen x after the last span.
  std::int32_t draw_styled_spans(const GuiAssets* assets, std::int32_t x, std::int32_t y,
                                 std::span<const TextSpan> spans, std::uint32_t default_colour);
  void draw_styled_line(const GuiAssets* assets, std::int32_t x, std::int32_t y, std::span<const TextSpan> spans,
                        std::uint8_t opacity);

  // Sprites and widgets.
  void draw_gui_sprite(const GuiImage& image, PixelRect rect, const GuiScaling& scaling);
  void draw_widget_sprite(const GuiImage& image, PixelRect rect);
  void draw_button(const GuiAssets* assets, PixelRect rect, bool active, bool highlighted, std::string_view label);
  void mark_item_glint(const GuiImage& icon, PixelRect rect, const std::optional<GlintUvRect>& uv_rect,
                       const GlintUvMap* uv_map);

  // Blends a colour already in stored layout into pixel `index`; the one blend rule of all drawing.
  void blend_stored(std::size_t index, std::uint32_t stored);

 private:
  struct Span {
    std::int32_t begin;
    std::int32_t end;
  };
  void blend_over_opaque(std::size_t index, std::uint32_t source, std::uint32_t sa, std::uint32_t destination);
  Span clip_columns(std::int32_t x, std::int32_t width) const;
  Span clip_rows(std::int32_t y, std::int32_t height) const;
};

namespace menu_draw {

// Red and blue swapped: a colour value to a stored pixel and back.
constexpr std::uint32_t store_colour(std::uint32_t colour) {
  return (colour & 0xFF00FF00u) | (colour & 0xFFu) << 16 | (colour >> 16 & 0xFFu);
}

// Pixel coordinates add without wrapping: a sum past the 32-bit range stops at its end.
inline std::int32_t saturating_add(std::int64_t a, std::int64_t b) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(a + b, INT32_MIN, INT32_MAX));
}

// A stored colour of alpha 1 to 254 over `count` pixels, each channel (colour * alpha + pixel *
// (255 - alpha)) / 255 and alpha 0xFF whatever the pixel's own: the blend over an opaque picture,
// a run of pixels at a time.
void blend_run_over(std::uint32_t* pixels, std::size_t count, std::uint32_t stored, std::uint32_t alpha);

}  // namespace menu_draw
}  // namespace loam
