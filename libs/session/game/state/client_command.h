#pragma once

#include <cstdint>
#include <variant>

#include "core/shared.h"
#include "session/game/state/frame_driver.h"
#include "session/game/state/time_command.h"
#include "session/game/state/weather_command.h"

namespace loam {

// A command from the chat line on its way to the game; its kind is the input kind it becomes.
struct ClientCommand {
  struct SetGameMode {
    GameMode mode = GameMode::Survival;
  };
  struct ShowSeed {};

  std::variant<SetGameMode, WeatherCommand, Shared<TimeCommand>, ShowSeed> command;

  std::uint8_t kind() const { return static_cast<std::uint8_t>(command.index()); }
  // The input record that carries the command to the game unchanged.
  PlayerInput to_input() const;
};

}  // namespace loam
