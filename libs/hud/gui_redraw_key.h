#pragma once

// Every input that can change the in-game overlay's picture; the painter paints only when the key
// differs from the last paint's. Time enters only quantised to what is visible.

#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>

#include "hud/attack_hud.h"
#include "hud/container_layout.h"
#include "hud/experience_hud.h"
#include "hud/recipe_book_ui.h"
#include "hud/status_effect_ui.h"
#include "hud/survival_hud.h"
#include "session/items/inventory_screens.h"

namespace loam {

struct GuiRedrawKey {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t revision = 0;
  InventoryScreen screen;
  ContainerHit hovered_slot;  // index 0 for kinds 2 and 4
  std::optional<std::uint64_t> hovered_control;
  std::optional<std::uint64_t> focused_control;
  std::uint8_t page = 0;
  bool screen_open = false;
  bool menu_open = false;
  bool hide_gui = false;
  bool recipe_book_shown = false;
  bool recipe_book_button_hovered = false;
  HudValues hud;
  AttackIndicatorState attack_state;
  ExperienceBar experience;
  EffectEntries effects{};
  std::optional<std::pair<std::int32_t, std::int32_t>> cursor;
  std::optional<std::uint64_t> tick;
  std::optional<std::uint64_t> recipe_phase;
  // Young entries, and the chat time while one of them fades.
  std::optional<std::pair<std::uint64_t, std::optional<std::uint64_t>>> chat;
  std::optional<std::int64_t> caret_phase;
  // The notice's identity, time and opacity.
  std::optional<std::tuple<const void*, std::uint64_t, std::uint8_t>> locked_notice;
  bool chat_copy_hint = false;
  // Recipe book.
  std::uint64_t recipe_book_generation = 0;
  RecipeBookHover recipe_book_hover;  // only while a screen is open

  friend bool operator==(const GuiRedrawKey&, const GuiRedrawKey&) = default;
};

}  // namespace loam
