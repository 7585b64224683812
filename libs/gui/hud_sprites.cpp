/*
 * Fills one structure with the sprites of the heads-up display and the effect lists. Effect icons
 * go into a vector by position; the other sprites go into named fields through tables that pair a
 * file name with a pointer to the member it fills, so one loop serves each folder. Loading stops
 * at the first error and returns it, so a caller gets either a full set or none.
 */
#include "gui/hud_sprites.h"

#include <fmt/format.h>

#include <utility>

namespace loam {

// The moves have to be declared along with the destructor: a class that declares its own
// destructor gets no implicit moves, and moving a set would then copy every image in it.
HudSprites::HudSprites() = default;
HudSprites::~HudSprites() = default;
HudSprites::HudSprites(HudSprites&&) noexcept = default;
HudSprites& HudSprites::operator=(HudSprites&&) noexcept = default;
HudSprites::HudSprites(const HudSprites&) = default;
HudSprites& HudSprites::operator=(const HudSprites&) = default;

namespace {

using Field = std::pair<std::string_view, GuiSprite HudSprites::*>;

// Kept apart from the table below because these files lie in another folder. The file names occur
// in both tables, but each table fills its own fields.
constexpr std::array<Field, 2> kInventoryBackgrounds = {
    Field{"effect_background", &HudSprites::inventory_effect_background},
    Field{"effect_background_ambient", &HudSprites::inventory_effect_background_ambient}};

// Names are relative to the HUD sprite folder, and "heart/" leads to a sub-folder. A new sprite
// needs a field, an entry here and a higher count. The count must match the entries exactly: too
// many entries do not compile, while too few leave trailing pairs with an empty name and a null
// member pointer, which the loading loop would then use.
constexpr std::array<Field, 35> kHudSprites = {
    Field{"crosshair_attack_indicator_full", &HudSprites::crosshair_attack_indicator_full},
    Field{"crosshair_attack_indicator_background", &HudSprites::crosshair_attack_indicator_background},
    Field{"crosshair_attack_indicator_progress", &HudSprites::crosshair_attack_indicator_progress},
    Field{"hotbar_attack_indicator_background", &HudSprites::hotbar_attack_indicator_background},
    Field{"hotbar_attack_indicator_progress", &HudSprites::hotbar_attack_indicator_progress},
    Field{"effect_background", &HudSprites::effect_background},
    Field{"effect_background_ambient", &HudSprites::effect_background_ambient},
    Field{"experience_bar_background", &HudSprites::experience_bar_background},
    Field{"experience_bar_progress", &HudSprites::experience_bar_progress},
    Field{"armor_empty", &HudSprites::armor_empty},
    Field{"armor_half", &HudSprites::armor_half},
    Field{"armor_full", &HudSprites::armor_full},
    Field{"heart/container", &HudSprites::heart_container},
    Field{"heart/container_hardcore", &HudSprites::heart_container_hardcore},
    Field{"heart/full", &HudSprites::heart_full},
    Field{"heart/half", &HudSprites::heart_half},
    Field{"heart/hardcore_full", &HudSprites::heart_hardcore_full},
    Field{"heart/hardcore_half", &HudSprites::heart_hardcore_half},
    Field{"heart/poisoned_full", &HudSprites::heart_poisoned_full},
    Field{"heart/poisoned_half", &HudSprites::heart_poisoned_half},
    Field{"heart/poisoned_hardcore_full", &HudSprites::heart_poisoned_hardcore_full},
    Field{"heart/poisoned_hardcore_half", &HudSprites::heart_poisoned_hardcore_half},
    Field{"heart/absorbing_full", &HudSprites::heart_absorbing_full},
    Field{"heart/absorbing_half", &HudSprites::heart_absorbing_half},
    Field{"heart/absorbing_hardcore_full", &HudSprites::heart_absorbing_hardcore_full},
    Field{"heart/absorbing_hardcore_half", &HudSprites::heart_absorbing_hardcore_half},
    Field{"food_empty", &HudSprites::food_empty},
    Field{"food_full", &HudSprites::food_full},
    Field{"food_half", &HudSprites::food_half},
    Field{"food_empty_hunger", &HudSprites::food_empty_hunger},
    Field{"food_full_hunger", &HudSprites::food_full_hunger},
    Field{"food_half_hunger", &HudSprites::food_half_hunger},
    Field{"air", &HudSprites::air},
    Field{"air_bursting", &HudSprites::air_bursting},
    Field{"air_empty", &HudSprites::air_empty}};

}  // namespace

Result<HudSprites> load_hud_sprites(const GameResources& resources) {
  HudSprites sprites;
  // The final size is known, so the vector never reallocates and moves its sprites while it grows.
  sprites.effect_icons.reserve(hud_sprites::kEffectNames.size());
  // Icons are appended in name order, which is what makes an effect's position its index. A failed
  // icon ends the load instead of being skipped, since a gap would shift every later icon by one.
  for (std::string_view effect : hud_sprites::kEffectNames) {
    sprites.effect_icons.push_back(
        LOAM_TRY(load_gui_sprite(resources, fmt::format("assets/voxelmoor/textures/mob_effect/{}.png", effect))));
  }
  for (const auto& [name, field] : kInventoryBackgrounds) {
    // `.*` picks the field the table entry names in this particular set; the entry itself holds no
    // sprite.
    sprites.*field = LOAM_TRY(load_gui_sprite(
        resources, fmt::format("assets/voxelmoor/textures/gui/sprites/container/inventory/{}.png", name)));
  }
  // `load_hud_sprite` adds the folder and the ending, so the table's names go in unchanged.
  for (const auto& [name, field] : kHudSprites) sprites.*field = LOAM_TRY(load_hud_sprite(resources, name));
  // Reached only when every load succeeded; on an early return the sprites read so far are freed
  // with the local set.
  return sprites;
}

}  // namespace loam
