/*
 * Turns a chat command into the player input that carries it. The visitor picks the overload by
 * the alternative held, so an alternative added to the variant needs its own overload here.
 */
#include "session/game/state/client_command.h"

namespace loam {

PlayerInput ClientCommand::to_input() const {
  struct Visitor {
    PlayerInput operator()(const SetGameMode& c) const { return input::GameMode{.mode = c.mode}; }
    PlayerInput operator()(const WeatherCommand& c) const {
      return input::Weather{.has_duration = c.has_duration, .duration = c.duration, .weather = c.kind};
    }
    PlayerInput operator()(const Shared<TimeCommand>& c) const { return PlayerInput(c); }
    PlayerInput operator()(const ShowSeed&) const { return PlayerInput(InputKind::ShowSeed); }
  };
  return std::visit(Visitor{}, command);
}

}  // namespace loam
