/*
 * Turns the movement key bytes into three records for the sink; opposite keys cancel, so forward
 * and back held together give 0 and back alone gives -1.
 */
#include "hud/movement_keys.h"

namespace loam {

void push_movement_inputs(const MovementKeys& keys, PlayerInputSink& sink) {
  const auto axis = [](std::uint8_t plus, std::uint8_t minus) {
    return static_cast<float>(plus != 0) - static_cast<float>(minus != 0);
  };
  sink.push_input(PlayerInput(input::Movement{
      .jump = keys.jump, .forward = axis(keys.forward, keys.back), .sideways = axis(keys.right, keys.left)}));
  sink.push_input(PlayerInput(input::KeyStates{.sprint = keys.sprint, .backward = keys.back}));
  sink.push_input(PlayerInput(input::Sneak{.sneak = keys.sneak}));
}

}  // namespace loam
