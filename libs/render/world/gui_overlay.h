#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/error.h"
#include "gpu/gpu.h"

namespace loam {

struct Renderer;

// One frame of the in-game interface as the CPU drew it.
struct GuiFrame {
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, row by row from the top
  // Four values per pixel: glint u, v (0..65535), model flag, intensity (0: no glint here).
  std::optional<std::vector<std::uint16_t>> glint_mask;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Overlay pixels [x0, x1) x [y0, y1).
struct GuiPixelBounds {
  std::uint32_t x0 = 0;
  std::uint32_t y0 = 0;
  std::uint32_t x1 = 0;
  std::uint32_t y1 = 0;
  friend bool operator==(const GuiPixelBounds&, const GuiPixelBounds&) = default;
};

// One overlay on the GPU: the frame's pixels, its glint mask and the bind group that draws them.
// The renderer keeps four: the main GUI overlay, the HUD drawn under the world blur and two attack
// indicators; the uploads below all go through the main slot, the others trading places with it.
struct GuiOverlay {
  gpu::Texture overlay;  // "GUI overlay texture"
  gpu::TextureView overlay_view;
  gpu::Texture mask;  // "GUI enchanted item mask"
  gpu::TextureView mask_view;
  gpu::BindGroup bind_group;  // "GUI overlay bind group"; drawn only once it exists
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool glint_present = false;
  // Where the uploaded frame has pixels that are not fully transparent; none when it has none. The
  // overlay pass is drawn only there: a transparent pixel, glint or not, blends to what it covers.
  std::optional<GuiPixelBounds> visible;

  // The main overlay, with whether a screen covers the view.
  static Result<void> upload(Renderer& renderer, const GuiFrame& frame, bool screen_open);
  // The attack indicators under the crosshair, or none; the GUI size places them.
  static Result<void> upload_attack_indicators(Renderer& renderer,
                                               const std::optional<std::pair<GuiFrame, GuiFrame>>& frames,
                                               std::uint32_t gui_width, std::uint32_t gui_height);
  // The HUD that the world blur covers along with the world.
  static Result<void> upload_hud_before_blur(Renderer& renderer, const GuiFrame& frame);
};

// 0xAARRGGBB words to R, G, B, A bytes; `out` holds four bytes per word.
void gui_pixels_to_rgba(std::span<const std::uint32_t> pixels, std::span<std::uint8_t> out);
// The same bytes without the wider instructions that the conversion above uses where the processor
// has them.
void gui_pixels_to_rgba_baseline(std::span<const std::uint32_t> pixels, std::span<std::uint8_t> out);

// Writes the GUI scale (0 counts as 1) and the attack-indicator position when they change.
void update_gui_scale_uniform(Renderer& renderer, std::uint32_t scale);
// Animates the GUI and first-person glint from the render clock, at the given speed and strength.
void update_glint_uniform(Renderer& renderer, double speed, float strength);

// A rectangle of framebuffer pixels, as a scissor takes it.
struct ScissorRect {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const ScissorRect&, const ScissorRect&) = default;
};

// The framebuffer pixels the attack indicator covers: 16 GUI pixels square from its offset, at the GUI
// scale (0 counts as 1), clamped to the framebuffer; none when nothing of it is inside.
std::optional<ScissorRect> crosshair_indicator_rect(std::uint32_t gui_width, std::uint32_t gui_height,
                                                    std::uint32_t scale, std::uint32_t framebuffer_width,
                                                    std::uint32_t framebuffer_height);

// The smallest bounds holding every pixel of a `width`-pixel-wide frame whose alpha is not 0.
std::optional<GuiPixelBounds> visible_bounds(std::span<const std::uint32_t> pixels, std::uint32_t width);
// The same bounds without the wider instructions that the search above uses where the processor has
// them.
std::optional<GuiPixelBounds> visible_bounds_baseline(std::span<const std::uint32_t> pixels, std::uint32_t width);

// The framebuffer pixels whose overlay texel (the shader's min(position / scale, size - 1)) lies in
// `visible`, for an overlay of `overlay_width` x `overlay_height` at the GUI scale (0 counts as 1);
// none when no such pixel is inside the framebuffer.
std::optional<ScissorRect> overlay_scissor_rect(const GuiPixelBounds& visible, std::uint32_t overlay_width,
                                                std::uint32_t overlay_height, std::uint32_t scale,
                                                std::uint32_t framebuffer_width, std::uint32_t framebuffer_height);

// The glint texture offsets (u, v) after `milliseconds` at `speed`.
std::pair<float, float> glint_offsets(double speed, double milliseconds);
// Where the attack indicator's overlay starts, in GUI pixels: (width / 2 - 8, height / 2 + 9).
std::pair<std::int32_t, std::int32_t> attack_indicator_offset(std::uint32_t gui_width, std::uint32_t gui_height);

}  // namespace loam
