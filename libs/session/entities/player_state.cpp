#include "session/entities/player_state.h"

#include <algorithm>

#include "session/items/inventory.h"

namespace loam {

PlayerState::PlayerState() = default;
PlayerState::~PlayerState() = default;
PlayerState::PlayerState(PlayerState&&) noexcept = default;
PlayerState& PlayerState::operator=(PlayerState&&) noexcept = default;

std::uint8_t set_sprint_window(PlayerState& player, std::uint8_t ticks) {
  player.sprint_window = std::min<std::uint8_t>(ticks, kMaxSprintWindow);
  return ticks;
}

}  // namespace loam
