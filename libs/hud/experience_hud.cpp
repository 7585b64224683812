/*
 * Works out and paints the experience bar and level number. bar_values reduces the level, progress
 * and game mode to a small ExperienceBar, and draw takes what it shows from that record, without
 * looking at the game mode again. In creative and spectator both shown flags stay 0, so draw
 * paints nothing.
 */
#include "hud/experience_hud.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "gui/text_component.h"
#include "gui/text_drawing.h"

namespace loam::experience_hud {
namespace {

constexpr std::int32_t kBarWidth = 182;
constexpr std::int32_t kBarHeight = 5;

// The level is widened to 64 bits because 9 * level would overflow 32 bits for very large levels.
// The result is false only from level -4 down, where 2 * -4 + 7 is -1.
bool needs_more_experience(std::int64_t level) {
  if (level >= 30) return 9 * level - 158 > 0;
  if (level >= 15) return true;
  return 2 * level + 7 > 0;
}

}  // namespace

ExperienceBar bar_values(std::int32_t level, float progress, GameMode game_mode) {
  ExperienceBar bar;
  bar.level = level;
  if (game_mode::is_creative_or_spectator(game_mode)) return bar;
  if (needs_more_experience(level)) {
    bar.bar_shown = 1;
    // Progress 0.5 gives 91.5, cut to 91; progress 1.0 gives 183, held at 182. NaN passes through
    // clamp unchanged and has no valid integer conversion, so it becomes 0 first.
    const float scaled = std::trunc(progress * 183.0f);
    bar.filled = std::isnan(scaled) ? 0 : static_cast<std::int32_t>(std::clamp(scaled, 0.0f, 182.0f));
  }
  bar.level_shown = level > 0 ? 1 : 0;
  return bar;
}

void draw(Canvas& canvas, const GuiAssets& assets, const ExperienceBar& bar) {
  const std::int32_t x = (canvas.width - kBarWidth) / 2;
  const std::int32_t y = canvas.height - 29;
  if (bar.bar_shown != 0) {
    const GuiSprite& background = assets.hud.experience_bar_background;
    canvas.draw_gui_sprite(background.image, PixelRect{x, y, kBarWidth, kBarHeight}, background.scaling);
    if (bar.filled > 0) {
      const GuiSprite& progress = assets.hud.experience_bar_progress;
      // Painting the sprite at full width and copying its left columns crops it instead of
      // squeezing it.
      Canvas scratch(kBarWidth, kBarHeight);
      scratch.draw_gui_sprite(progress.image, PixelRect{0, 0, kBarWidth, kBarHeight}, progress.scaling);
      const std::int32_t filled = std::min(bar.filled, kBarWidth);
      for (std::int32_t row = 0; row < kBarHeight; ++row) {
        for (std::int32_t column = 0; column < filled; ++column) {
          canvas.blend_pixel(x + column, y + row, menu_draw::store_colour(scratch.pixel(column, row)));
        }
      }
    }
  }
  if (bar.level_shown == 0) return;
  const std::string number = std::to_string(bar.level);
  const std::string text =
      text_component::format_args(text_component::translate(&assets, "gui.experience.level", "%s"), {number});
  const std::int32_t tx = (canvas.width - menu_draw::text_width(&assets, text)) / 2;
  const std::int32_t ty = canvas.height - 35;
  // The four black copies form an outline and must come before the coloured text, which would
  // otherwise be partly covered.
  for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
    canvas.draw_text(&assets, tx + dx, ty + dy, text, 0x000000, 255);
  }
  canvas.draw_text(&assets, tx, ty, text, 0x20FF80, 255);
}

}  // namespace loam::experience_hud
