#pragma once

#include <concepts>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "core/random.h"
#include "gamedata/loot/block_loot.h"
#include "persistence/nbt_tag.h"
#include "persistence/random_sequences.h"
#include "session/blocks/changes/block_writes.h"
#include "session/blocks/changes/rule_records.h"
#include "session/blocks/records/block_loot.h"
#include "session/entities/items.h"
#include "session/game/state/player_hit_records.h"
#include "session/game/state/setup_state.h"
#include "session/game/state/tick_state.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/chest_opening.h"
#include "session/items/item_stack.h"
#include "session/residency/game_world.h"
#include "session/residency/world_tables.h"
#include "world/block_state.h"

namespace loam {

struct BlockLootRolls;
struct LoadedGame;

// What rolling and dropping a block's loot touches: the world's states and the installed tables, the
// world random and the captured sequences a roll draws from, the rolls a test installed, and the
// dropped items with the rule that lets blocks drop.
struct BlockLootContext {
  const GameWorld& world;
  const WorldTables& installed;
  Lcg48Random& world_random;
  CapturedSequences& random_sequences;
  const BlockLootRolls& rolls;
  ItemStore& items;
  const bool& block_drops;

  BlockLootContext(const GameWorld& world, const WorldTables& installed, Lcg48Random& world_random,
                   CapturedSequences& random_sequences, const BlockLootRolls& rolls, ItemStore& items,
                   const bool& block_drops)
      : world(world),
        installed(installed),
        world_random(world_random),
        random_sequences(random_sequences),
        rolls(rolls),
        items(items),
        block_drops(block_drops) {}
  // From whatever holds these sub-states under the game's names, as `BlockReads` is built.
  template <class Holder>
  requires requires(Holder& h) {
    { h.world } -> std::convertible_to<const GameWorld&>;
    { h.installed } -> std::convertible_to<const WorldTables&>;
    { h.randoms.world_random } -> std::convertible_to<Lcg48Random&>;
    { h.setup.random_sequences } -> std::convertible_to<CapturedSequences&>;
    { h.loot_rolls } -> std::convertible_to<const BlockLootRolls&>;
    { h.items } -> std::convertible_to<ItemStore&>;
    { h.opening_rules.block_drops } -> std::convertible_to<const bool&>;
  }
  explicit BlockLootContext(Holder& holder)
      : BlockLootContext(holder.world, holder.installed, holder.randoms.world_random, holder.setup.random_sequences,
                         holder.loot_rolls, holder.items, holder.opening_rules.block_drops) {}
};

// A block's loot, drawn from the world random or the table's sequence: the advance is in the game
// at once, and restoring the roll's staged state undoes it.
Result<BlockLootRoll> roll_block_loot(const BlockLootContext& loot, BlockStateId state,
                                      const std::optional<ItemStack>& tool, bool player);
Result<BlockLootRoll> roll_block_entity_loot(const BlockLootContext& loot, std::string_view block_name,
                                             BlockStateId state, const std::optional<ItemStack>& tool, bool player,
                                             const NbtTag& components);
// The stacks of a block's loot table with its block-entity components applied, drawn from `random`.
Result<std::vector<ItemStack>> roll_block_loot_with_tool(const LoadedWorld& world, std::string_view block_name,
                                                         BlockStateId state, const std::optional<ItemStack>& tool,
                                                         bool player, const NbtTag& components,
                                                         const BlockLootTables& tables, RandomSource& random);
// The roll of a broken block's loot after its preflight: the test's own rolls where it installed them,
// else `roll_block_loot`.
Result<BlockLootRoll> roll_broken_block_loot(const BlockLootContext& loot, BlockStateId state,
                                             const std::optional<ItemStack>& tool, bool player);
// Spawns rolled stacks at a block (world coordinates), at `face` when given.
void drop_block_loot(const BlockLootContext& loot, const IVec3& position, std::optional<IVec3> face,
                     std::vector<ItemStack> stacks);
// Spawns the drops of a block a consequence removed (world coordinates).
void drop_block_loot_for_change(const BlockLootContext& loot, const IVec3& position, std::string_view block_name);
void restore_staged_random(SetupState& setup, GameRandoms& randoms, StagedRandom staged);
// What breaking a banner or a chest touches beside its loot: the chest's lid and the open container (an
// attached one is closed first) with the block writes and game events, the plan's reads, the held
// tool's wear, interning, and the set-up's sequences a preflight's staged roll goes back to.
struct BlockDestroyRecords {
  ChestAccessRecords access;
  const BlockPlanReads& plan;
  BlockLootContext loot;
  PlayerHitRecords harm;
  StateTables tables;
  SetupState& setup;

  // From whatever holds these sub-states under the game's names, as `BlockReads` is built.
  template <class Holder>
  requires requires(Holder& h) {
    { h.setup } -> std::convertible_to<SetupState&>;
  }
  BlockDestroyRecords(BlockWrites& writes, const BlockPlanReads& plan, Holder& holder)
      : access(writes, holder), plan(plan), loot(holder), harm(holder), tables(holder), setup(holder.setup) {}
};

// Positions relative to the world origin.
void destroy_banner(const BlockDestroyRecords& records, const IVec3& position, BlockStateId id, bool by_player);
void destroy_chest(const BlockDestroyRecords& records, const IVec3& position, BlockStateId id);

}  // namespace loam
