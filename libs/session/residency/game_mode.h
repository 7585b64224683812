#pragma once

#include <cstdint>

namespace loam {

// A player's game mode; the codes are the saved "playerGameType" and level "GameType" values.
enum class GameMode : std::uint8_t { Survival = 0, Creative = 1, Adventure = 2, Spectator = 3 };

namespace game_mode {

// A saved game type as it plays: a type outside 0..=3 plays as survival.
constexpr GameMode from_saved(std::int32_t type) {
  return type >= 0 && type <= 3 ? static_cast<GameMode>(type) : GameMode::Survival;
}

// The byte a mode is saved and published as.
constexpr std::uint8_t code(GameMode mode) { return static_cast<std::uint8_t>(mode); }

// Creative and spectator players take no damage, hunger or air loss.
constexpr bool is_creative_or_spectator(GameMode mode) {
  return mode == GameMode::Creative || mode == GameMode::Spectator;
}

// Survival and creative players use items on blocks; adventure and spectator players do not.
constexpr bool is_survival_or_creative(GameMode mode) {
  return mode == GameMode::Survival || mode == GameMode::Creative;
}

}  // namespace game_mode
}  // namespace loam
