#pragma once

// The saved-world game as the world viewer's renderer reaches it. The port owns the game for the run,
// so the frame update and the viewer's own frame step work on the one `LoadedGame`.

#include <array>
#include <optional>

#include "render/world/sky_frame_view.h"
#include "session/game/loaded_game.h"

namespace loam {

class LoadedGamePort final : public GamePort {
 public:
  explicit LoadedGamePort(LoadedGame game) : game_(std::move(game)) {}

  LoadedGame& game() { return game_; }
  const LoadedGame& game() const { return game_; }

  float partial_tick() const override { return game_.partial_tick(); }
  std::optional<ClockState> world_clock_state(const ResourceId& clock) const override {
    return game_.world_clock_state(clock);
  }
  // `eye` and `probes` are world positions; the game asks relative to its origin.
  SubmersionKind camera_submersion(const std::array<double, 3>& eye,
                                   const std::array<std::array<double, 3>, 5>& probes) const override;
  const ClockStates& world_clocks() const override;

  void push_input(PlayerInput input) override { game_.push_input(std::move(input)); }

 private:
  LoadedGame game_;
};

}  // namespace loam
