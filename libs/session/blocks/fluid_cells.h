#pragma once

#include "world/block_state.h"
#include "world/fluid_cell.h"

namespace loam {

// `LoadedGame::fluid_cell_at` is declared with the game; this module classifies states into cells.

// The plants a fluid washes away, as the washed-away set names them, carry no properties.
bool is_washable_plant_name(std::string_view name);

}  // namespace loam
