#pragma once

// Where the records of play go: the game the application hands over (the demo's `Session`, a saved
// world's `LoadedGame`), which keeps them for its next tick.

#include "session/game/state/frame_driver.h"

namespace loam {

class PlayerInputSink {
 public:
  virtual ~PlayerInputSink() = default;
  virtual void push_input(PlayerInput input) = 0;
};

}  // namespace loam
