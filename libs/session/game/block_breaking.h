#pragma once

#include <optional>
#include <string_view>

#include "session/items/item_ids.h"
#include "session/items/item_stack.h"
#include "session/items/tools.h"

namespace loam {

class ItemServices;
struct WorldTables;

namespace block_breaking {

// How the held stack fares against a block of `mining_class`: a stack with a tool component by the
// tool rules, any other by the mining tags; none without a class or a tag entry for the block.
std::optional<ToolEvaluation> evaluate_held_tool(ItemServices& items, const WorldTables& installed,
                                                 std::string_view block_name, const std::optional<ItemStack>& held,
                                                 const std::optional<BlockMiningClass>& mining_class);

}  // namespace block_breaking
}  // namespace loam
