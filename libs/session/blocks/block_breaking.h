#pragma once

#include <array>
#include <string_view>

#include "core/position.h"
#include "session/blocks/block_reads.h"

namespace loam {

// `LoadedGame::mining_target`, `evaluate_held_tool`, `edge_chunks_full`, `player_break_block` and
// `wear_item_in_slot` are declared with the game.

// The blocks only an operator in creative mode with commands allowed may aim at.
bool is_operator_block(std::string_view name);

// Whether the chunks beside an edge block (origin-relative) are full, so that breaking it may update
// across the chunk border; false when the position leaves 32 bits.
bool edge_chunks_full(const BlockReads& reads, const IVec3& position);

}  // namespace loam
