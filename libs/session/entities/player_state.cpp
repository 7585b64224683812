#include "session/entities/player_state.h"

namespace loam {

PlayerState::PlayerState() = default;
PlayerState::~PlayerState() = default;
PlayerState::PlayerState(PlayerState&&) noexcept = default;
PlayerState& PlayerState::operator=(PlayerState&&) noexcept = default;

}  // namespace loam
