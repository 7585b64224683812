#pragma once

// The keys and mouse buttons of play, one table for both play windows: what a key or button asks of
// the game (moving, the hotbar, dropping, the offhand, attacking, using, picking a block) or of the
// in-game interface (the inventory, chat, the overlays). Escape, the arrows, the editing keys of the
// screens and the buttons' clicks on a screen are the screens' own.

#include <cstdint>
#include <optional>

#include "platform/key_code.h"
#include "platform/window.h"

namespace loam {

enum class KeyBinding : std::uint8_t {
  Forward,
  Back,
  Left,
  Right,
  Jump,
  // Each side of a modifier pair is its own key: releasing one leaves the other held.
  SneakLeft,
  SneakRight,
  SprintLeft,
  SprintRight,
  Drop,
  SwapOffhand,
  Inventory,
  Chat,
  Command,
  HideGui,
  Screenshot,
  Debug,
  Fullscreen,
  // With Debug held.
  PauseOnLostFocus,
  // The mouse buttons in play.
  Attack,
  Use,
  PickBlock,
};

std::optional<KeyBinding> key_binding(platform::KeyCode key);
// Left attacks, right uses, middle picks the block looked at; other buttons do nothing in play.
std::optional<KeyBinding> button_binding(platform::MouseButton button);

// Digits 1 to 9 of the main keyboard select hotbar slots 0 to 8; no other key does.
std::optional<std::uint8_t> hotbar_slot_for_key(platform::KeyCode key);

}  // namespace loam
