#pragma once

// The sprites of the heads-up display and of the status-effect lists, read in one pass.

#include <array>
#include <string_view>

#include "core/error.h"
#include "gui/gui_image.h"
#include "gui/gui_sprite.h"
#include "resources/game_resources.h"
#include "session/items/effects.h"

namespace loam {

// The sprites of the heads-up display and the status-effect lists (read by `load_hud_sprites`).
struct HudSprites {
  // Out of line: compiled once rather than in every file that holds one.
  HudSprites();
  ~HudSprites();
  HudSprites(HudSprites&&) noexcept;
  HudSprites& operator=(HudSprites&&) noexcept;
  HudSprites(const HudSprites&);
  HudSprites& operator=(const HudSprites&);

  // One icon per status effect, in the order of `hud_sprites::kEffectNames`.
  std::vector<GuiSprite> effect_icons;
  GuiSprite inventory_effect_background, inventory_effect_background_ambient;
  GuiSprite crosshair_attack_indicator_full, crosshair_attack_indicator_background, crosshair_attack_indicator_progress,
      hotbar_attack_indicator_background, hotbar_attack_indicator_progress;
  GuiSprite effect_background, effect_background_ambient;
  GuiSprite experience_bar_background, experience_bar_progress;
  GuiSprite armor_empty, armor_half, armor_full;
  GuiSprite heart_container, heart_container_hardcore, heart_full, heart_half, heart_hardcore_full, heart_hardcore_half,
      heart_poisoned_full, heart_poisoned_half, heart_poisoned_hardcore_full, heart_poisoned_hardcore_half,
      heart_absorbing_full, heart_absorbing_half, heart_absorbing_hardcore_full, heart_absorbing_hardcore_half;
  GuiSprite food_empty, food_full, food_half, food_empty_hunger, food_full_hunger, food_half_hunger;
  GuiSprite air, air_bursting, air_empty;
};

namespace hud_sprites {

// The status effects in the order of the in-game effect list; an effect's position is its icon's index.
inline constexpr const auto& kEffectNames = kEffectSlotNames;

}  // namespace hud_sprites

// Reads the 19 effect icons, the two inventory effect backgrounds and the 35 HUD sprites in that
// order; the first missing or undecodable file fails the whole set.
Result<HudSprites> load_hud_sprites(const GameResources& resources);

}  // namespace loam
