/*
 * Carries out block uses that depend on the held item: transforming a block with a tool, binding a
 * compass to a lodestone, and lighting or dimming redstone ore. Each action first reads the
 * clicked block from a loaded chunk and refuses if there is none. Block changes are planned before
 * they are committed, so a refused plan leaves the block as it was. The tool path picks a hand and
 * its table, asks that table for an outcome, checks the result and the block above, then drops
 * loot, wears the tool and commits. Chunk reads, plans and commits take the relative position,
 * while loot drops, the compass target and its sound take the absolute one.
 */
#include "session/game/actions/block_use_tools.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gamedata/interaction_loot.h"
#include "session/blocks/block_loot.h"
#include "session/blocks/block_reads.h"
#include "session/blocks/cascade.h"
#include "session/blocks/placement.h"
#include "session/entities/item_drops.h"
#include "session/game/actions/use_chain.h"
#include "session/game/player/player_control.h"
#include "session/game/state/loaded_game.h"
#include "session/game/world/block_loot_rolls.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/player_block_breaking.h"
#include "session/items/hand_exchanges.h"
#include "world/block_traits.h"

namespace loam {
namespace {

// Picks the index into `tool_transformations` from the end of the id: 0 for axes, 1 for shovels, 2
// for hoes. The underscore matters: an id ending in "_pickaxe" has "kaxe" as its last four
// characters, so it gets no table. A stack that fails the tool check gets none either.
std::optional<std::uint8_t> tool_table(const ItemStack& stack) {
  const std::string_view id = stack.id;
  std::optional<std::uint8_t> table;
  if (id.ends_with("_axe")) table = 0;
  if (id.ends_with("_shovel")) table = 1;
  if (id.ends_with("_hoe")) table = 2;
  if (!table || !passes_tool_check(stack)) return std::nullopt;
  return table;
}

std::string sequence_text(const ResourceId& id) { return id.ns + ":" + id.path; }

}  // namespace

// Lists the main hand before the offhand, the order in which `apply_use_transformation` tries
// them. An entry without a table stays in the array and is skipped there.
std::array<ToolCandidate, 2> held_tool_candidates(const PlayerInventory& inventory, bool sneaking) {
  std::array<ToolCandidate, 2> candidates{ToolCandidate{ItemSlotKind::Main, inventory.selected_slot, std::nullopt},
                                          ToolCandidate{ItemSlotKind::Offhand, 0, std::nullopt}};
  // Unless the player sneaks, an offhand stack that is not plain leaves both tables empty, so even
  // a valid main-hand tool transforms nothing and the use goes on down the chain.
  if (!sneaking && inventory.offhand && !use_chain::is_plain_stack(*inventory.offhand)) return candidates;
  if (const ItemStack* main = use_chain::hand_stack(inventory, ItemSlotKind::Main, inventory.selected_slot))
    candidates[0].table = tool_table(*main);
  if (inventory.offhand) candidates[1].table = tool_table(*inventory.offhand);
  return candidates;
}

bool set_redstone_ore_lit(LoadedGame& game, const IVec3& position, bool lit) {
  const auto [loaded, id] = full_chunk_block_at(game, position);
  const BlockState* state = loaded ? game.world.world->state(id) : nullptr;
  if (state == nullptr || !BlockReads(game).absolute_position(position)) return false;
  const std::uint8_t now = redstone_ore_lit_state(*state);
  // 2 marks a state that can't be switched here; otherwise 1 means lit and 0 unlit. With `lit`
  // true and `now` 1 the ore already has the wanted value, so no change is planned and the answer
  // is false.
  if (now == 2 || (now == 1) == lit) return false;
  BlockState changed = *state;
  changed.properties["lit"] = lit ? "true" : "false";
  const BlockStateId next = intern_block_state(game, std::move(changed));
  BlockChange plan = plan_block_change(game, position, next, true, false);
  if (plan.empty()) return false;
  commit_block_change(game, position, next, true, std::move(plan));
  return true;
}

// Answers with the hand that did the binding, or `kNoHandAnswer` when nothing was bound. The block
// must be a lodestone whose state has no properties.
std::uint8_t use_compass_on_lodestone(LoadedGame& game, const IVec3& position) {
  const auto [loaded, id] = full_chunk_block_at(game, position);
  const BlockState* state = loaded ? game.world.world->state(id) : nullptr;
  const std::optional<IVec3> at = BlockReads(game).absolute_position(position);
  if (state == nullptr || !at || !game.world.world->traits(id).is(NamedBlock::Lodestone) || !state->properties.empty())
    return kNoHandAnswer;
  HandChoice hand{ItemSlotKind::Main, game.inventory->selected_slot};
  const ItemStack* main = use_chain::hand_stack(*game.inventory, ItemSlotKind::Main, game.inventory->selected_slot);
  // An empty main hand leaves the compass to the offhand here, though placing gives way to the offhand
  // only for a tool-like main-hand stack.
  if (main == nullptr) {
    hand = HandChoice{ItemSlotKind::Offhand, 0};
  } else if (main->id != "voxelmoor:compass") {
    // The main hand holds something other than a compass, so the tool-like rule decides whether
    // the offhand gets its turn; `kNoHand` ends the use.
    hand = held_item_is_tool_like(*game.inventory);
  }
  if (hand.index == kNoHand) return kNoHandAnswer;
  Result<ResourceId> dimension = ResourceId::parse(game.world.world->dimension);
  if (!dimension) return kNoHandAnswer;
  const LodestoneTracker tracker{GlobalPos{std::move(*dimension), *at}, true};
  // The exchange runs on a copy, so a refused one leaves the player's inventory untouched.
  PlayerInventory copy = *game.inventory;
  std::optional<ItemStack> leftover;
  if (!use_chain::exchange_accepted(
          inventory::bind_compass_to_lodestone(copy, hand.kind, hand.index, tracker, (game.player.game_mode == 1)),
          leftover))
    return kNoHandAnswer;
  const std::uint64_t before = game.inventory->revision;
  PlayerInventory& published = PlayerInventory::make_mut(game.inventory);
  published = std::move(copy);
  // The revision must differ from the one before the exchange even if the exchange did not advance
  // it, or a comparison of revisions would miss the new contents.
  if (published.revision == before) ++published.revision;
  // The sound sits at the block's centre: a lodestone at x = 10 plays at 10.5.
  game.queues.lodestone_sounds.push(LodestoneSound{at->x + 0.5, at->y + 0.5, at->z + 0.5, game.queues.next_serial()});
  if (leftover)
    inventory::throw_item_from_player(game.items, std::move(*leftover), game.world.origin, game.player.position,
                                      ThrowLook{game.player.yaw, game.player.pitch, game.player.pose}, false);
  return hand.kind == ItemSlotKind::Offhand ? kOffhandHand : kMainHand;
}

Result<std::vector<ItemStack>> interaction_loot_roll(LoadedGame& game, const ResourceId& table, const ToolContext& tool,
                                                     const LootBlockState& block) {
  if (!game.installed.block_loot_tables) return fail("block loot table unavailable");
  const Shared<BlockLootTables> tables = *game.installed.block_loot_tables;
  const std::optional<ResourceId> sequence = LOAM_TRY(interaction_loot::random_sequence_of(*tables, table));
  const auto roll = [&](RandomSource& random) -> Result<std::vector<ItemStack>> {
    const std::vector<LootDrop> drops =
        LOAM_TRY(interaction_loot::roll_for_block(*tables, table, block, tool, &random));
    return block_loot::drops_to_stacks(drops);
  };
  if (!sequence) {
    // The roll draws from a copy of the world random that is written back only on success, so a
    // failed roll does not advance it.
    Lcg48Random copy = game.randoms.world_random;
    RandomSourceOf<Lcg48Random> source(copy);
    std::vector<ItemStack> stacks = LOAM_TRY(roll(source));
    game.randoms.world_random = copy;
    return stacks;
  }
  auto& captured = game.setup.random_sequences;
  if (!captured || !*captured) return fail("world random sequences unavailable");
  RandomSequences& sequences = (*captured)->first;
  const std::string id = sequence_text(*sequence);
  LOAM_TRY(sequences.find(id));
  SequenceState state = LOAM_TRY(sequences.state_for(id, static_cast<std::int64_t>((*captured)->second)));
  RandomSourceOf<SequenceState> source(state);
  std::vector<ItemStack> stacks = LOAM_TRY(roll(source));
  // The advanced state is stored only after the roll succeeds. If storing fails, the call fails
  // too and the stacks are not handed out.
  LOAM_TRY(sequences.store(id, state));
  return stacks;
}

// False lets the use go on down the chain; true means it was taken, which does not imply that the
// block changed.
bool apply_use_transformation(LoadedGame& game, const IVec3& position, const IVec3& face) {
  const auto [loaded, clicked_id] = full_chunk_block_at(game, position);
  const BlockState* clicked_state = loaded ? game.world.world->state(clicked_id) : nullptr;
  if (clicked_state == nullptr) return false;
  // Kept by value because the loot further down is rolled for the block as it was before the
  // transformation.
  const BlockState clicked = *clicked_state;
  const std::string_view face_name = direction_name(face);
  if (face_name.empty()) return false;

  // Once a held tool has a table, every later problem still takes the use, so the tool is neither
  // placed nor used otherwise.
  std::optional<TransformOutcome> outcome;
  ToolCandidate used;
  for (const ToolCandidate& candidate : held_tool_candidates(*game.inventory, game.player.actions.sneaking != 0)) {
    if (!candidate.table) continue;
    const std::optional<Shared<BlockTransformer>>& table = game.installed.tool_transformations[*candidate.table];
    if (!table) return true;
    Result<std::optional<TransformOutcome>> answer = transform_block(game, **table, clicked, face_name, position);
    if (!answer) return true;
    // This table has no outcome for the block, so the other hand may still try: a sneaking player
    // with an axe and a shovel falls through to the shovel.
    if (!*answer) continue;
    outcome = std::move(**answer);
    used = candidate;
    break;
  }
  if (!outcome) return false;

  const std::optional<BlockKind> kind = transformed_block_kind(outcome->state);
  if (!kind) return true;
  // With this check set, a result of grass block, podzol or mycelium is refused whatever lies
  // above. Dirt path and farmland are refused only if the block above covers them or its chunk is
  // not loaded.
  if (outcome->above_check) {
    const std::uint8_t k = kind->byte(0);
    if (k == BlockKind::kGrassBlock || kind == BlockKind::from_name("voxelmoor:podzol") ||
        kind == BlockKind::from_name("voxelmoor:mycelium"))
      return true;
    if (k == BlockKind::kDirtPath || k == BlockKind::kFarmland) {
      // At the highest `y` the `+ 1` below would overflow a signed integer.
      if (position.y == INT32_MAX) return true;
      const auto [above_loaded, above_id] = full_chunk_block_at(game, IVec3{position.x, position.y + 1, position.z});
      if (!above_loaded) return true;
      const std::uint8_t soil = k == BlockKind::kDirtPath ? 0 : 1;
      if (covers_soil(game.installed.farmland_maintenance_tag, game.installed.blockstate_asset_ids, soil,
                      game.world.world->state(above_id)) != 0)
        return true;
    }
  }
  const std::optional<IVec3> at = BlockReads(game).absolute_position(position);
  if (!at) return true;
  const BlockStateId next = intern_block_state(game, outcome->state);
  // Stays empty when the outcome is the state already there; loot, wear and the swing still
  // follow, with nothing to commit. A plan that exists but is empty is a refused change, and it
  // stops here before any loot drops or the tool wears.
  std::optional<BlockChange> plan;
  if (next != clicked_id) {
    plan = plan_block_change(game, position, next, true, false);
    if (plan->empty()) return true;
  }

  if (outcome->loot) {
    // The tool is read before it is worn, so the loot sees its condition at the time of the click.
    const ItemStack* tool = use_chain::hand_stack(*game.inventory, used.kind, used.index);
    if (tool == nullptr || !game.installed.block_loot_tables) return true;
    const Result<ToolContext> read = tool_context_of(*tool);
    if (!read) return true;
    const ToolContext& context = *read;
    const Result<bool> passes =
        interaction_loot::is_supported(**game.installed.block_loot_tables, *outcome->loot, context);
    if (!passes || !*passes) return true;
    Result<std::vector<ItemStack>> stacks =
        interaction_loot_roll(game, *outcome->loot, context, LootBlockState{clicked.name, clicked.properties});
    if (!stacks) return true;
    drop_block_loot(game, *at, outcome->drop_at_face ? std::optional<IVec3>(face) : std::nullopt, std::move(*stacks));
  }
  if (game.player.game_mode != 1 && outcome->durability_cost != 0)
    block_breaking::wear_item_in_slot(game, used.kind, used.index, outcome->durability_cost);
  if (plan) commit_block_change(game, position, next, true, std::move(*plan));
  use_chain::swing_hand(game.player, used.kind);
  // The stack is looked up again because the wear may have used up the tool; an empty slot has no
  // equip progress to reset.
  if (use_chain::hand_stack(*game.inventory, used.kind, used.index))
    use_chain::reset_equip_progress(game.player, used.kind);
  return true;
}

}  // namespace loam
