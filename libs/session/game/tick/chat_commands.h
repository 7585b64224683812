#pragma once

#include "session/game/state/gamemode_command.h"

namespace loam {

struct LoadedGame;
struct TimeCommand;
namespace input {
struct Weather;
}

// The four chat commands of the saved-world tick. Each answers with one chat entry (a /gamemode
// naming the current mode answers nothing); no command fails the tick.
namespace chat_commands {

void game_mode(LoadedGame& game, GameMode mode);
void weather(LoadedGame& game, const input::Weather& command);
void seed(LoadedGame& game);
void time(LoadedGame& game, const TimeCommand& command);

}  // namespace chat_commands
}  // namespace loam
