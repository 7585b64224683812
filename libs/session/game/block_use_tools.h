#pragma once

#include <array>

#include "session/blocks/block_use_tools.h"
#include "session/items/inventory.h"

namespace loam {

class InventoryRules;

// The main hand, then the offhand. A player who does not sneak and holds a stack in the offhand that
// is not plain gets no table for either hand, so that an odd offhand never picks a transformation.
std::array<ToolCandidate, 2> held_tool_candidates(const PlayerInventory& inventory, bool sneaking,
                                                  InventoryRules& rules);

}  // namespace loam
