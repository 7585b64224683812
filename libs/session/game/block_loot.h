#pragma once

#include <optional>
#include <string_view>

#include "core/error.h"
#include "core/position.h"
#include "core/random.h"
#include "persistence/nbt_tag.h"
#include "persistence/random_sequences.h"
#include "session/blocks/rule_records.h"
#include "session/game/restore.h"
#include "session/game/tick.h"
#include "session/items/item_stack.h"
#include "world/block_state.h"

namespace loam {

struct LoadedGame;

// A block's loot, drawn from the world random or the table's sequence: the advance is in the game
// at once, and restoring the roll's staged state undoes it.
Result<BlockLootRoll> roll_block_loot(LoadedGame& game, BlockStateId state, const std::optional<ItemStack>& tool,
                                      bool player);
Result<BlockLootRoll> roll_block_entity_loot(LoadedGame& game, std::string_view block_name, BlockStateId state,
                                             const std::optional<ItemStack>& tool, bool player,
                                             const NbtTag& components);
void restore_staged_random(SetupState& setup, GameRandoms& randoms, StagedRandom staged);
// Positions relative to the world origin.
void destroy_banner(LoadedGame& game, const IVec3& position, BlockStateId id, bool by_player);
void destroy_chest(LoadedGame& game, const IVec3& position, BlockStateId id);

}  // namespace loam
