#pragma once

#include <cstdint>
#include <vector>

#include "session/blocks/growth/rain.h"
#include "session/entities/player_phase_state.h"
#include "session/game/state/setup_state.h"

namespace loam {

struct LoadedGame;

namespace contacts {

// Whether it rains, from the weather the game runs.
Rain raining_value(const RestoreSlots& restores, const SetupState& setup);

// Fire, lava and water contacts in the order the moving box meets them; equal entries keep their order.
void sort_contacts(std::vector<OrderedContact>& contacts);

// What the blocks the box passed through during the travel do to the player, then rain, the
// extinguish sound and fire immunity.
void run(LoadedGame& game);

}  // namespace contacts
}  // namespace loam
