/*
 * Pins down three lookups that turn raw input into play actions: a digit key into a hotbar slot, a
 * key into a binding, and a mouse button into a binding. The lookups take no state, so each check
 * stands alone. An input with no meaning in play must give an empty result instead of a default.
 */
#include "hud/key_bindings.h"

#include <gtest/gtest.h>

namespace loam {
namespace {

using platform::KeyCode;

TEST(MovementInputs, HotbarSlotsComeFromMainKeyboardDigitsOnly) {
  // Slots count from 0, so digit N gives slot N - 1: Digit1 gives 0 and Digit9 gives 8.
  EXPECT_EQ(hotbar_slot_for_key(KeyCode::Digit1), 0);
  EXPECT_EQ(hotbar_slot_for_key(KeyCode::Digit9), 8);
  for (KeyCode key : {KeyCode::Digit0, KeyCode::Numpad1, KeyCode::Numpad9, KeyCode::Equal, KeyCode::KeyA}) {
    // The key is streamed as a number so that a failure inside the loop tells which key broke.
    EXPECT_FALSE(hotbar_slot_for_key(key)) << static_cast<int>(key);
  }
}

TEST(KeyBindings, EachKeyOfPlayHasOneBindingAndOtherKeysNone) {
  struct Case {
    KeyCode key;
    std::optional<KeyBinding> binding;
  };
  // The last four rows expect no binding. Digit1 is among them because digits go through
  // hotbar_slot_for_key instead.
  for (const Case& c : {
           Case{KeyCode::KeyW, KeyBinding::Forward},
           Case{KeyCode::KeyS, KeyBinding::Back},
           Case{KeyCode::KeyA, KeyBinding::Left},
           Case{KeyCode::KeyD, KeyBinding::Right},
           Case{KeyCode::Space, KeyBinding::Jump},
           Case{KeyCode::ShiftLeft, KeyBinding::SneakLeft},
           Case{KeyCode::ShiftRight, KeyBinding::SneakRight},
           Case{KeyCode::ControlLeft, KeyBinding::SprintLeft},
           Case{KeyCode::ControlRight, KeyBinding::SprintRight},
           Case{KeyCode::KeyQ, KeyBinding::Drop},
           Case{KeyCode::KeyF, KeyBinding::SwapOffhand},
           Case{KeyCode::KeyE, KeyBinding::Inventory},
           Case{KeyCode::KeyT, KeyBinding::Chat},
           Case{KeyCode::Slash, KeyBinding::Command},
           Case{KeyCode::F1, KeyBinding::HideGui},
           Case{KeyCode::F2, KeyBinding::Screenshot},
           Case{KeyCode::F3, KeyBinding::Debug},
           Case{KeyCode::F11, KeyBinding::Fullscreen},
           Case{KeyCode::KeyP, KeyBinding::PauseOnLostFocus},
           Case{KeyCode::Escape, std::nullopt},
           Case{KeyCode::Digit1, std::nullopt},
           Case{KeyCode::ArrowUp, std::nullopt},
           Case{KeyCode::NumpadEnter, std::nullopt},
       }) {
    EXPECT_EQ(key_binding(c.key), c.binding) << static_cast<int>(c.key);
  }
}

TEST(KeyBindings, TheThreeMainButtonsAttackUseAndPick) {
  using platform::MouseButton;
  EXPECT_EQ(button_binding(MouseButton::Left), KeyBinding::Attack);
  EXPECT_EQ(button_binding(MouseButton::Right), KeyBinding::Use);
  EXPECT_EQ(button_binding(MouseButton::Middle), KeyBinding::PickBlock);
  // A button beyond the main three must come back empty, not fall through to one of their actions.
  EXPECT_EQ(button_binding(MouseButton::Back), std::nullopt);
}

}  // namespace
}  // namespace loam
