#pragma once

// The experience bar above the hotbar and the level number over it.

#include <cstdint>
#include <optional>
#include <utility>

#include "gui/canvas.h"
#include "gui/hud_sprites.h"
#include "gui/menu_assets.h"
#include "session/residency/game_mode.h"

namespace loam {

struct ExperienceBar {
  std::uint32_t bar_shown = 0;
  std::int32_t filled = 0;  // 0 to 182 pixels
  std::uint32_t level_shown = 0;
  std::int32_t level = 0;

  friend bool operator==(const ExperienceBar&, const ExperienceBar&) = default;
};

namespace experience_hud {

ExperienceBar bar_values(std::int32_t level, float progress, GameMode game_mode);
void draw(Canvas& canvas, const GuiAssets& assets, const ExperienceBar& bar);

}  // namespace experience_hud
}  // namespace loam
