#pragma once

// The renderer's view of the game's queries: the sky stage asks for clocks and the camera's
// submersion, the frame for the partial tick, and the movement keys go to the game's input ring.

#include <array>
#include <cstdint>
#include <optional>

#include "persistence/world_clocks.h"
#include "resources/resource_id.h"
#include "session/game/frame_driver.h"

namespace loam {

enum class SubmersionKind : std::uint8_t { None = 0, Water = 1, Lava = 2, PowderSnow = 3 };

// The renderer's view of the game's queries; the play window wires it to the running game.
class GamePort {
 public:
  virtual ~GamePort() = default;
  virtual float partial_tick() const = 0;
  virtual std::optional<ClockState> world_clock_state(const ResourceId& clock) const = 0;
  virtual SubmersionKind camera_submersion(const std::array<double, 3>& eye,
                                           const std::array<std::array<double, 3>, 5>& probes) const = 0;
  // Every world clock, for the sky sample.
  virtual const ClockStates& world_clocks() const = 0;
  // Appends one record to the game's input ring.
  virtual void push_input(PlayerInput input) = 0;
};

}  // namespace loam
