#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace loam {

// A player's game mode; the codes are the saved "playerGameType" values, which stay bytes where they are
// kept and are read into this where a rule takes a mode.
enum class GameMode : std::uint8_t { Survival = 0, Creative = 1, Adventure = 2, Spectator = 3 };

namespace gamemode_command {

// The mode a /gamemode line names; none when the line is no /gamemode command.
std::optional<GameMode> parse(std::string_view line);

}  // namespace gamemode_command
}  // namespace loam
