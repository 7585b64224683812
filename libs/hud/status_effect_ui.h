#pragma once

// The player's status effects in the HUD: icons in the top right corner, and the list with names and
// remaining times beside the inventory panel. The game publishes its effect list; the frame turns a
// new list into 19 fixed slots, which are what both pictures draw.

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "gui/canvas.h"
#include "gui/hud_sprites.h"
#include "gui/menu_assets.h"

namespace loam {

struct MobEffect {
  std::string_view name;
  std::uint32_t colour = 0;  // 0xRRGGBB; only orders the effects
  bool beneficial = true;
};

namespace status_effect_ui {
namespace detail {

struct EffectLook {
  std::uint32_t colour;
  bool beneficial;
};
inline constexpr std::array<EffectLook, kEffectCount> kLooks = {{
    {0xC2FF66, true},  {0xFF9900, true},  {0xFDFF84, true},  {0x9146F0, true}, {0xF3CFB9, true},
    {0xCEFFFF, false}, {0x33EBFF, true},  {0x8BAFE0, false}, {0x88A3BE, true}, {0xD9C043, true},
    {0x4A4217, false}, {0x587653, false}, {0x87A363, false}, {0xCD5CAB, true}, {0x59C106, true},
    {0xC0A44D, false}, {0x98DAC0, true},  {0x1DC2D1, true},  {0x00FFEE, true},
}};

constexpr std::array<MobEffect, kEffectCount> make_table() {
  std::array<MobEffect, kEffectCount> table{};
  for (std::size_t i = 0; i < kEffectCount; ++i)
    table[i] = {hud_sprites::kEffectNames[i], kLooks[i].colour, kLooks[i].beneficial};
  return table;
}

}  // namespace detail
}  // namespace status_effect_ui

// The nineteen effects the system knows; an effect's row selects its icon.
inline constexpr std::array<MobEffect, kEffectCount> MOB_EFFECTS = status_effect_ui::detail::make_table();

inline constexpr std::int32_t kInfiniteDuration = -1;

// One element of the game's published effect list.
struct ActiveEffect {
  std::string name;           // one of the names of MOB_EFFECTS, without namespace
  std::int32_t duration = 0;  // ticks, -1 infinite
  std::uint8_t amplifier = 0;
  std::uint8_t ambient = 0;
  std::uint8_t show_icon = 1;

  friend bool operator==(const ActiveEffect&, const ActiveEffect&) = default;
};

inline constexpr std::uint8_t kEmptyEffectSlot = 2;

struct EffectEntry {
  std::int32_t seconds = 0;  // whole seconds left, -1 infinite
  std::uint8_t effect = 0;
  std::uint8_t amplifier = 0;
  std::uint8_t opacity = 255;
  std::uint8_t ambient = 0;
  std::uint8_t show_icon = kEmptyEffectSlot;

  bool empty() const { return show_icon == kEmptyEffectSlot; }
  friend bool operator==(const EffectEntry&, const EffectEntry&) = default;
};
using EffectEntries = std::array<EffectEntry, kEffectCount>;

struct EffectTooltip {
  std::string name;
  std::string duration;
  friend bool operator==(const EffectTooltip&, const EffectTooltip&) = default;
};

struct GuiCursor {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

namespace status_effect_ui {

// The row of MOB_EFFECTS with that name.
std::optional<std::uint8_t> effect_index(std::string_view name);
EffectEntries hud_entries(std::span<const ActiveEffect> effects);
std::weak_ordering compare_effects(const ActiveEffect& a, const ActiveEffect& b);
// "mm:ss", "hh:mm:ss", or the infinite text.
std::string duration_text(const GuiAssets* assets, std::int32_t seconds);
void draw_hud_icons(Canvas& canvas, const HudSprites& sprites, const EffectEntries& entries);
// The cursor is given only when the list may produce a tooltip.
std::optional<EffectTooltip> draw_inventory_list(Canvas& canvas, const GuiAssets& assets, const EffectEntries& entries,
                                                 std::int32_t panel_left, std::int32_t panel_top,
                                                 std::optional<GuiCursor> cursor);
bool inventory_list_hit(const EffectEntries& entries, std::int32_t canvas_width, std::int32_t panel_left,
                        std::int32_t panel_top, std::int32_t x, std::int32_t y);

}  // namespace status_effect_ui
}  // namespace loam
