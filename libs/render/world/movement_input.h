#pragma once

// What the play windows send the game from the keyboard: the movement records after every change of
// a movement key (which key is which is hud's key table).

#include <cstdint>

#include "platform/key_code.h"
#include "session/game/state/frame_driver.h"

namespace loam {

// The game window's movement keys, each 0 or 1.
struct MovementKeys {
  std::uint8_t forward = 0;  // W
  std::uint8_t back = 0;     // S
  std::uint8_t left = 0;     // A
  std::uint8_t right = 0;    // D
  std::uint8_t jump = 0;     // Space
  std::uint8_t left_control = 0;
  std::uint8_t right_control = 0;
  std::uint8_t sprint = 0;  // held or toggled, by the setting
  std::uint8_t left_shift = 0;
  std::uint8_t right_shift = 0;
  std::uint8_t sneak = 0;  // held or toggled, by the setting

  friend bool operator==(const MovementKeys&, const MovementKeys&) = default;
};

// Anything the movement records can go to: the demo session and the saved-world game alike.
template <typename Sink>
concept InputSink = requires(Sink& sink, PlayerInput input) {
  sink.push_input(std::move(input));
};

// The movement, sprint-key and sneak-key records, in that order, every time: the game keeps only the
// newest state, so sending an unchanged one costs nothing and a lost change cannot linger.
template <InputSink Sink>
void push_movement_inputs(const MovementKeys& keys, Sink& sink) {
  const auto axis = [](std::uint8_t plus, std::uint8_t minus) {
    return static_cast<float>(plus != 0) - static_cast<float>(minus != 0);
  };
  sink.push_input(PlayerInput(input::Movement{
      .jump = keys.jump, .forward = axis(keys.forward, keys.back), .sideways = axis(keys.right, keys.left)}));
  sink.push_input(PlayerInput(input::KeyStates{.sprint = keys.sprint, .backward = keys.back}));
  sink.push_input(PlayerInput(input::Sneak{.sneak = keys.sneak}));
}

}  // namespace loam
