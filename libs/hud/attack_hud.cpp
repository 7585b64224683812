/*
 * Turns the attack cooldown into a one-word state and draws the indicator from it. indicator_state
 * packs mode, progress and visibility; the hotbar and crosshair functions each accept that state
 * and do nothing unless it is visible and in their own mode. Both reveal progress by drawing the
 * full sprite onto a scratch canvas and copying just part of it. The crosshair's placement is
 * computed separately, in framebuffer pixels.
 */
#include "hud/attack_hud.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace loam::attack_hud {
namespace {

// Blends the stored pixels of `source` in the given columns and rows into `target` at (x, y).
void blend_part(Canvas& target, const Canvas& source, std::int32_t x, std::int32_t y, std::int32_t first_column,
                std::int32_t end_column, std::int32_t first_row, std::int32_t end_row) {
  // The column and row also serve as the offset in the target, so a partial copy lands where it
  // would sit in the full sprite.
  for (std::int32_t row = first_row; row < end_row; ++row) {
    for (std::int32_t column = first_column; column < end_column; ++column) {
      target.blend_pixel(x + column, y + row, menu_draw::store_colour(source.pixel(column, row)));
    }
  }
}

}  // namespace

AttackIndicatorState indicator_state(AttackIndicator mode, std::optional<float> cooldown, GameMode game_mode) {
  const std::uint32_t mode_bits = std::uint32_t{std::to_underlying(mode)} << 24;
  // A hidden state keeps its mode bits but has zero progress, so hidden states of one mode compare
  // equal whatever the cooldown was.
  if (!cooldown || mode == AttackIndicator::Off || game_mode == GameMode::Spectator || !std::isfinite(*cooldown) ||
      *cooldown >= 1.0f) {
    return {mode_bits};
  }
  // The hotbar fills in 18 pixel rows and the crosshair in 16 columns. A cooldown of 0.5 gives 9
  // (from 9.5) for the hotbar and 8 (from 8.5) for the crosshair.
  const float c = std::max(0.0f, *cooldown);
  const std::uint32_t progress = mode == AttackIndicator::Hotbar
                                     ? std::min(static_cast<std::uint32_t>(std::min(255.0f, c * 19.0f)), 18u)
                                     : std::min(static_cast<std::uint32_t>(std::min(255.0f, c * 17.0f)), 16u);
  return {mode_bits | progress << 8 | 1u};
}

void draw_hotbar_indicator(Canvas& canvas, const HudSprites& sprites, AttackIndicatorState state, bool main_hand_left) {
  if (state.mode() != AttackIndicator::Hotbar || !state.visible()) return;
  const std::int32_t cx = canvas.width / 2;
  const std::int32_t x = main_hand_left ? cx - 113 : cx + 97;
  const std::int32_t y = canvas.height - 20;
  canvas.draw_gui_sprite(sprites.hotbar_attack_indicator_background.image, PixelRect{x, y, 18, 18},
                         sprites.hotbar_attack_indicator_background.scaling);
  Canvas scratch(18, 18);
  scratch.draw_gui_sprite(sprites.hotbar_attack_indicator_progress.image, PixelRect{0, 0, 18, 18},
                          sprites.hotbar_attack_indicator_progress.scaling);
  const std::int32_t progress = std::min<std::int32_t>(state.progress(), 18);
  // The sprite fills from the bottom: progress 9 copies rows 9 to 17, and progress 0 leaves only
  // the background.
  blend_part(canvas, scratch, x, y, 0, 18, 18 - progress, 18);
}

std::optional<std::pair<Canvas, Canvas>> crosshair_indicator_images(const HudSprites& sprites,
                                                                    AttackIndicatorState state) {
  if (state.mode() != AttackIndicator::Crosshair || !state.visible()) return std::nullopt;
  Canvas background(16, 16);
  background.draw_gui_sprite(sprites.crosshair_attack_indicator_background.image, PixelRect{0, 0, 16, 4},
                             sprites.crosshair_attack_indicator_background.scaling);
  Canvas scratch(16, 4);
  scratch.draw_gui_sprite(sprites.crosshair_attack_indicator_progress.image, PixelRect{0, 0, 16, 4},
                          sprites.crosshair_attack_indicator_progress.scaling);
  Canvas progress(16, 16);
  // This one fills from the left, so progress 8 copies columns 0 to 7 of the four-row strip.
  blend_part(progress, scratch, 0, 0, 0, std::min<std::int32_t>(state.progress(), 16), 0, 4);
  return std::pair{std::move(background), std::move(progress)};
}

std::optional<PixelBox> crosshair_indicator_rect(std::uint32_t gui_width, std::uint32_t gui_height, std::uint32_t scale,
                                                 std::uint32_t framebuffer_width, std::uint32_t framebuffer_height) {
  const std::int64_t s = std::max<std::uint32_t>(scale, 1);
  const std::int64_t fw = framebuffer_width;
  const std::int64_t fh = framebuffer_height;
  // Signed 64-bit values let the box start left of the screen before clipping. A 320 by 240 GUI at
  // scale 2 gives x0 = 2 * (160 - 8) = 304, y0 = 2 * (120 + 9) = 258 and a side of 32.
  const std::int64_t x0 = s * (std::int64_t{gui_width / 2} - 8);
  const std::int64_t y0 = s * (std::int64_t{gui_height / 2} + 9);
  const std::int64_t left = std::clamp<std::int64_t>(x0, 0, fw);
  const std::int64_t right = std::clamp<std::int64_t>(x0 + 16 * s, 0, fw);
  if (left >= right) return std::nullopt;
  const std::int64_t top = std::clamp<std::int64_t>(y0, 0, fh);
  const std::int64_t bottom = std::clamp<std::int64_t>(y0 + 16 * s, 0, fh);
  if (top >= bottom) return std::nullopt;
  return PixelBox{static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(top),
                  static_cast<std::uint32_t>(right - left), static_cast<std::uint32_t>(bottom - top)};
}

}  // namespace loam::attack_hud
