#pragma once

// The survival rows above the hotbar (armour, hearts, food, air): the record the frame derives from the
// game's survival values, and its drawing.

#include <cstdint>
#include <optional>
#include <utility>

#include "gui/canvas.h"
#include "gui/hud_sprites.h"
#include "gui/menu_assets.h"
#include "session/residency/game_mode.h"
#include "session/residency/player_data.h"

namespace loam {

// How the air bubbles show: a plain row, a row with one bubble bursting, or none.
enum class AirRow : std::uint8_t { Shown, Bursting, Hidden };

struct HudValues {
  std::int32_t full_bubbles = 0;
  std::int32_t popping_index = 0;
  std::int32_t empty_bubbles = 0;
  AirRow air_row = AirRow::Hidden;
  std::int32_t armour = 0;
  std::int32_t health = 0;
  float max_health = 20.0f;
  std::int32_t absorption = 0;
  std::int32_t food = 0;
  std::uint8_t rows_shown = 0;
  std::uint8_t hunger = 0;
  std::uint8_t poisoned = 0;
  std::uint8_t food_shakes = 0;
  std::uint8_t hardcore = 0;

  friend bool operator==(const HudValues&, const HudValues&) = default;
};

namespace survival_hud {

// Armour, hunger and poisoned are left 0 for the frame to fill in.
HudValues hud_values(const HealthAndFood& survival, GameMode game_mode, bool eyes_in_water);
// The values of a frame: `hud_values` plus the armour and the two effect bytes.
HudValues frame_values(const HealthAndFood& survival, std::optional<double> armour, std::uint8_t hunger,
                       std::uint8_t poison, GameMode game_mode, bool eyes_in_water);
void draw_rows(Canvas& canvas, const HudSprites& sprites, const HudValues& values, std::uint64_t tick);
// Whether the rows' picture moves from one tick to the next (jiggling hearts, jittering bubbles, or a
// food row that shakes at this tick).
bool rows_animate(const HudValues& values, std::uint64_t tick);

}  // namespace survival_hud

}  // namespace loam
