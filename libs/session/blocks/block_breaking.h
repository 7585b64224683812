#pragma once

#include <array>
#include <string_view>

namespace loam {

// `LoadedGame::mining_target`, `evaluate_held_tool`, `edge_chunks_full`, `player_break_block` and
// `wear_item_in_slot` are declared with the game.

// The blocks only an operator in creative mode with commands allowed may aim at.
bool is_operator_block(std::string_view name);

}  // namespace loam
