#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/position.h"
#include "session/blocks/changes/block_reads.h"
#include "session/items/item_ids.h"
#include "session/items/item_stack.h"
#include "session/items/tools.h"
#include "world/block_state.h"

namespace loam {

struct WorldTables;

// Whether the chunks beside an edge block (origin-relative) are full, so that breaking it may update
// across the chunk border; false when the position leaves 32 bits.
bool edge_chunks_full(const BlockReads& reads, const IVec3& position);

// How breaking treats a block: by the general loot rules, by its own family's rules (stairs, slabs,
// crops, ladders, honey, lodestones, snow), or not at all when its state is not one of its family's.
enum class BreakFamily : std::uint8_t { General, Special, Invalid };
BreakFamily break_family(const BlockReads& reads, BlockStateId id, const BlockState& state);

namespace block_breaking {

// How the held stack fares against a block of `mining_class`: a stack with a tool component by the
// tool rules, any other by the mining tags; none without a class or a tag entry for the block.
std::optional<ToolEvaluation> evaluate_held_tool(const WorldTables& installed, std::string_view block_name,
                                                 const std::optional<ItemStack>& held,
                                                 const std::optional<BlockMiningClass>& mining_class);

}  // namespace block_breaking

}  // namespace loam
