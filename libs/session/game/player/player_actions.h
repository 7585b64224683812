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

}  // namespace player_actions
}  // namespace loam
