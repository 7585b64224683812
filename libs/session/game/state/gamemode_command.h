#pragma once

#include <optional>
#include <string_view>

#include "session/residency/game_mode.h"

namespace loam {

namespace gamemode_command {

// The mode a /gamemode line names; none when the line is no /gamemode command.
std::optional<GameMode> parse(std::string_view line);

}  // namespace gamemode_command
}  // namespace loam
