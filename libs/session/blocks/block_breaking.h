#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/position.h"
#include "session/blocks/block_reads.h"
#include "world/block_state.h"

namespace loam {

// `LoadedGame::mining_target`, `edge_chunks_full`, `player_break_block` and `wear_item_in_slot` are
// declared with the game, `block_breaking::evaluate_held_tool` with the game's block breaking.

// The blocks only an operator in creative mode with commands allowed may aim at.
bool is_operator_block(std::string_view name);

// Whether the chunks beside an edge block (origin-relative) are full, so that breaking it may update
// across the chunk border; false when the position leaves 32 bits.
bool edge_chunks_full(const BlockReads& reads, const IVec3& position);

// How breaking treats a block: by the general loot rules, by its own family's rules (stairs, slabs,
// crops, ladders, honey, lodestones, snow), or not at all when its state is not one of its family's.
enum class BreakFamily : std::uint8_t { General, Special, Invalid };
BreakFamily break_family(const BlockReads& reads, BlockStateId id, const BlockState& state);

}  // namespace loam
