#pragma once

#include <array>
#include <cstdint>

#include "session/entities/player_state.h"

namespace loam {

struct PlayerInventory;
struct ItemStack;

inline constexpr float kPitchLimit = 1.5707964f;

// Small helpers the input, breaking, use and respawn steps share.
namespace player_actions {

// The `BlockKind` value of the selected stack when it is a known block item with a count, else 2.
std::uint32_t held_block_kind(const PlayerInventory& inventory);
// The selected main-hand stack, or null.
const ItemStack* main_hand_stack(const PlayerInventory& inventory);

// The eye in the local frame (the view position raised by the pose's eye height) and the view
// direction from the angles.
std::array<double, 3> eye_position(const PlayerState& player);
std::array<float, 3> view_direction(const PlayerState& player);

}  // namespace player_actions
}  // namespace loam
