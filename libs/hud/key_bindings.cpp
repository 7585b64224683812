/*
 * Maps platform key and button codes to bindings with fixed tables that hold no state. A code
 * without an entry gives an empty optional, which callers take as not bound. The digits are kept
 * out of `key_binding` and have their own lookup, because they carry a slot number.
 */
#include "hud/key_bindings.h"

namespace loam {

std::optional<KeyBinding> key_binding(platform::KeyCode key) {
  using platform::KeyCode;
  switch (key) {
    case KeyCode::KeyW: return KeyBinding::Forward;
    case KeyCode::KeyS: return KeyBinding::Back;
    case KeyCode::KeyA: return KeyBinding::Left;
    case KeyCode::KeyD: return KeyBinding::Right;
    case KeyCode::Space: return KeyBinding::Jump;
    case KeyCode::ShiftLeft: return KeyBinding::SneakLeft;
    case KeyCode::ShiftRight: return KeyBinding::SneakRight;
    case KeyCode::ControlLeft: return KeyBinding::SprintLeft;
    case KeyCode::ControlRight: return KeyBinding::SprintRight;
    case KeyCode::KeyQ: return KeyBinding::Drop;
    case KeyCode::KeyF: return KeyBinding::SwapOffhand;
    case KeyCode::KeyE: return KeyBinding::Inventory;
    case KeyCode::KeyT: return KeyBinding::Chat;
    case KeyCode::Slash: return KeyBinding::Command;
    case KeyCode::F1: return KeyBinding::HideGui;
    case KeyCode::F2: return KeyBinding::Screenshot;
    case KeyCode::F3: return KeyBinding::Debug;
    case KeyCode::F11: return KeyBinding::Fullscreen;
    // Modifiers are not looked at here: P gives this binding whether or not Debug is held, so the
    // caller has to test that.
    case KeyCode::KeyP: return KeyBinding::PauseOnLostFocus;
    default: return std::nullopt;
  }
}

std::optional<KeyBinding> button_binding(platform::MouseButton button) {
  using platform::MouseButton;
  switch (button) {
    case MouseButton::Left: return KeyBinding::Attack;
    case MouseButton::Right: return KeyBinding::Use;
    case MouseButton::Middle: return KeyBinding::PickBlock;
    default: return std::nullopt;
  }
}

std::optional<std::uint8_t> hotbar_slot_for_key(platform::KeyCode key) {
  // Relies on the enumerators from `Digit1` to `Digit9` being consecutive and ascending. Digit3
  // lies 2 after Digit1 and so gives slot 2.
  const auto code = static_cast<int>(key);
  const auto first = static_cast<int>(platform::KeyCode::Digit1);
  const auto last = static_cast<int>(platform::KeyCode::Digit9);
  // Tested before the subtraction, whose result would otherwise be cut to eight bits and could
  // pass for a slot.
  if (code < first || code > last) return std::nullopt;
  return static_cast<std::uint8_t>(code - first);
}

}  // namespace loam
