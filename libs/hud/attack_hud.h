#pragma once

// The attack cooldown indicator: beside the hotbar in the overlay, or as two small images that the
// renderer draws under the crosshair.

#include <cstdint>
#include <optional>
#include <utility>

#include "gui/canvas.h"
#include "gui/hud_sprites.h"
#include "gui/menu_assets.h"
#include "gui/settings.h"
#include "session/residency/game_mode.h"

namespace loam {

// The indicator mode in bits 24-31, progress in bits 8-15, visible in bit 0: one word, so that the
// crosshair images are made again only when it changes.
struct AttackIndicatorState {
  std::uint32_t word = 0;

  AttackIndicator mode() const { return static_cast<AttackIndicator>(word >> 24); }
  std::uint8_t progress() const { return static_cast<std::uint8_t>(word >> 8); }
  bool visible() const { return (word & 1u) != 0; }

  friend bool operator==(const AttackIndicatorState&, const AttackIndicatorState&) = default;
};

struct PixelBox {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

namespace attack_hud {

AttackIndicatorState indicator_state(AttackIndicator mode, std::optional<float> cooldown, GameMode game_mode);
void draw_hotbar_indicator(Canvas& canvas, const HudSprites& sprites, AttackIndicatorState state, bool main_hand_left);
// Background and progress, 16 by 16 each; none unless the crosshair mode shows a visible indicator.
std::optional<std::pair<Canvas, Canvas>> crosshair_indicator_images(const HudSprites& sprites,
                                                                    AttackIndicatorState state);
std::optional<PixelBox> crosshair_indicator_rect(std::uint32_t gui_width, std::uint32_t gui_height, std::uint32_t scale,
                                                 std::uint32_t framebuffer_width, std::uint32_t framebuffer_height);

}  // namespace attack_hud

}  // namespace loam
