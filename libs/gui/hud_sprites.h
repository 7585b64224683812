#pragma once

// The sprites of the heads-up display and of the status-effect lists, read in one pass.

#include <array>
#include <string_view>

#include "core/error.h"
#include "gui/menu_assets.h"
#include "resources/game_resources.h"

namespace loam {

namespace hud_sprites {

// The status effects in the order of the in-game effect list; an effect's position is its icon's index.
inline constexpr std::array<std::string_view, 19> kEffectNames = {"night_vision",
                                                                  "fire_resistance",
                                                                  "jump_boost",
                                                                  "resistance",
                                                                  "slow_falling",
                                                                  "levitation",
                                                                  "speed",
                                                                  "slowness",
                                                                  "dolphins_grace",
                                                                  "haste",
                                                                  "mining_fatigue",
                                                                  "hunger",
                                                                  "poison",
                                                                  "regeneration",
                                                                  "luck",
                                                                  "unluck",
                                                                  "water_breathing",
                                                                  "conduit_power",
                                                                  "breath_of_the_nautilus"};

}  // namespace hud_sprites

// Reads the 19 effect icons, the two inventory effect backgrounds and the 35 HUD sprites in that
// order; the first missing or undecodable file fails the whole set.
Result<HudSprites> load_hud_sprites(const GameResources& resources);

}  // namespace loam
