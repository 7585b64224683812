#pragma once

// The movement keys of play and the records the game receives of them: the movement, sprint-key and
// sneak-key records after every change of a movement key (which key is which is `key_bindings`).

#include <cstdint>

#include "hud/player_input_sink.h"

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

// The movement, sprint-key and sneak-key records, in that order, every time: the game keeps only the
// newest state, so sending an unchanged one costs nothing and a lost change cannot linger.
void push_movement_inputs(const MovementKeys& keys, PlayerInputSink& sink);

}  // namespace loam
