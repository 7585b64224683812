#pragma once

#include <cstdint>
#include <string_view>

namespace loam {

struct LoadedGame;
enum class DeathCause : std::uint8_t;

inline constexpr std::string_view kDeathInventoryPreserved = "player death inventory preserved: ";
inline constexpr std::int32_t kMaxDeathExperience = 100;

// What a tick does once a death was recorded in it: the drops, made once per death, and the first
// respawn choice.
namespace death {

// The experience a death leaves: seven per level, at most 100 and never negative, computed wide so
// that no saved level overflows it.
std::int32_t dropped_experience(std::int32_t level);

void drops(LoadedGame& game);
// Records a death when none is recorded yet and the health is at or below 0.
void record_death(LoadedGame& game, DeathCause cause);
// Writes the player's dimension and block position into the view as the last death location.
void record_player_location(LoadedGame& game);

}  // namespace death
}  // namespace loam
