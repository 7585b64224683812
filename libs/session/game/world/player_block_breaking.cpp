/*
 * Finds the block the player aims at and carries out a finished break from start to end. Banners
 * and chests leave early through their own destroy calls; other blocks go through one fixed
 * sequence. That sequence settles whether loot is due, tries the loot roll, plans and commits the
 * replacement block, then applies wear, loot and experience. The later steps share the game's
 * random state and use the tool as it was before wear, so their order affects the results.
 */
#include "session/game/world/player_block_breaking.h"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <utility>

#include "session/blocks/changes/block_reads.h"
#include "session/blocks/uses/block_breaking.h"
#include "session/entities/block_loot_drops.h"
#include "session/entities/player_state.h"
#include "session/game/state/loaded_game.h"
#include "session/game/world/block_loot_rolls.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/fluid_tick_phase.h"
#include "session/game/world/game_event_emission.h"
#include "session/game/world/item_break_at_player.h"
#include "session/items/durability.h"
#include "session/residency/game_world.h"
#include "world/block_traits.h"
#include "world/collision.h"

namespace loam {
namespace {

constexpr double kReach = 5.0;

bool is_air_or_fluid(const BlockTraits& traits) {
  return traits.has(BlockFlag::Air) || traits.has(BlockFlag::FluidBlock);
}

// Blocks that break without wearing the tool: crops and honey, and stairs and slabs of no hardness.
bool costs_wear(const std::optional<BlockMiningClass>& cls) {
  // A block without a mining class passes here but still wears nothing: its tool evaluation is
  // never made, so the amount in player_break_block is 0. For codes 25 and 26 `first` decides: 0
  // spares the tool, any other value does not.
  if (!cls) return true;
  if (cls->code == 6 || cls->code == 7) return false;
  if (cls->code == 25 || cls->code == 26) return cls->first != 0;
  return true;
}

}  // namespace

std::optional<MiningTarget> block_breaking::mining_target(const BlockReads& reads, const PlayerState& player,
                                                          const RestoreSlots& restores) {
  const RayHit hit =
      target_block(reads, player_actions::eye_position(player), player_actions::view_direction(player), kReach);
  if (!hit.hit()) return std::nullopt;
  // The ray hit is relative to the world origin, while the chunk and block lookups below take
  // absolute positions.
  const std::optional<IVec3> at = reads.absolute_position(hit.block);
  if (!at || !reads.chunk_full_at(at->x, at->z)) return std::nullopt;
  const BlockStateId id = reads.block_at(*at);
  const BlockState* state = reads.world.world->state(id);
  if (state == nullptr) return std::nullopt;
  // Operator blocks can be targeted only in creative mode with commands allowed; for other players
  // the ray ends without a target.
  if (reads.world.world->traits(id).is(RuleList::OperatorBlock) &&
      !(player.game_mode == GameMode::Creative && restores.commands_allowed != 0))
    return std::nullopt;

  MiningTarget target;
  target.position = *at;
  target.state = id;
  return target;
}

void block_breaking::wear_item_in_slot(const PlayerHitRecords& harm, ItemSlotKind kind, std::uint8_t index,
                                       std::uint32_t amount) {
  // The callback holds `harm` by reference, so the break effects act on the same records that the
  // wear was applied to.
  inventory::wear_item_in_slot(
      harm.inventory, kind, index, amount, harm.randoms.world_random,
      [&harm](const ItemStack& broken) { damage::item_break_effects_at_player(harm, broken); });
}

void block_breaking::player_break_block(LoadedGame& game, const IVec3& world_position) {
  const std::optional<IVec3> relative = local_from_world(game.world, world_position);
  if (!relative || !BlockReads(game).chunk_full_at(world_position.x, world_position.z)) return;
  const BlockStateId id = BlockReads(game).block_at(world_position);
  const BlockState* stored = game.world.world->state(id);
  if (stored == nullptr) return;
  // Copied because interning a replacement state later can move the registry that `stored` points
  // into; `name` refers to this copy and stays valid to the end.
  const BlockState state = *stored;
  const std::string& name = state.name;
  const BlockTraits traits = game.world.world->traits(id);

  // Returns ahead of the edge-chunk check and of the wear, loot and experience steps below, none
  // of which run for a banner.
  if (collision::banner_props(state, traits)) {
    BlockChangeContext change(game);
    BlockPlanContext plan(game);
    destroy_banner(BlockDestroyRecords(change.writes(), plan.reads(), game), *relative, id, true);
    return;
  }
  // Air and fluid blocks are exempt; for the rest, the chunks the block borders on must be full
  // before it may break.
  if (!is_air_or_fluid(traits) && !edge_chunks_full(BlockReads(game), *relative)) return;
  if (traits.has(BlockFlag::Chest)) {
    BlockChangeContext change(game);
    BlockPlanContext plan(game);
    destroy_chest(BlockDestroyRecords(change.writes(), plan.reads(), game), *relative, id);
    return;
  }

  // A copy, not a pointer: wear can change or break the stack in the slot before loot and
  // experience are rolled, and both must see the tool that did the breaking. A selected slot
  // outside the main slots counts as an empty hand.
  const std::optional<ItemStack> held =
      game.inventory->selected_slot < kMainSlots ? game.inventory->main[game.inventory->selected_slot] : std::nullopt;
  const std::optional<BlockMiningClass>& cls = traits.mining;
  std::optional<ToolEvaluation> evaluation;
  if (cls) {
    // Only the class code is passed on; the other two values are zeroed and so cannot influence
    // the evaluation.
    evaluation = block_breaking::evaluate_held_tool(game.installed, name, held, BlockMiningClass{cls->code, 0, 0});
  }

  const bool creative = game.player.game_mode == GameMode::Creative;
  const BreakFamily family = break_family(BlockReads(game), id, state);
  if (family == BreakFamily::Invalid) return;
  bool drops = false;
  bool handled = false;
  // `handled` keeps the general loot call further down from running. With loot tables installed
  // and a tool that is not correct for drops, `handled` is true and `drops` false, so the block
  // breaks and yields nothing. A special block without an evaluation can be broken only in
  // creative mode.
  if (family == BreakFamily::Special) {
    if (!creative && !evaluation) return;
    handled = true;
    drops = !creative && evaluation && evaluation->correct_for_drops;
  } else if (game.installed.block_loot_tables && evaluation) {
    handled = true;
    drops = !creative && evaluation->correct_for_drops;
  }

  if (drops) {
    if (traits.is(NamedBlock::Snow) && !collision::snow_layers(state)) return;
    if (traits.is(NamedBlock::SnowBlock) && !state.properties.empty()) return;
    // A trial roll made while the block still stands: if it fails, a warning is recorded and the
    // world is left unchanged.
    Result<BlockLootRoll> preflight = roll_broken_block_loot(BlockLootContext(game), id, held, true);
    if (!preflight) {
      game.messages.warnings.push_back(fmt::format("block loot for {}: {}", name, preflight.error().to_string()));
      return;
    }
    // Hands back the random state staged by the trial, so the trial's draws do not count as the
    // real roll.
    restore_staged_random(game.setup, game.randoms, std::move(preflight->staged));
  }

  BlockStateId replacement = game.blocks.air;
  // Slabs are judged by their waterlogged property, stairs and ladders by the fluid their state
  // holds. Either way water takes the block's place instead of air.
  const auto waterlogged = state.properties.find("waterlogged");
  const bool waterlogged_slab =
      traits.is_slab_kind() && waterlogged != state.properties.end() && waterlogged->second == "true";
  const bool holds_water = [&] {
    if (!traits.is_stairs_kind() && !traits.is(NamedBlock::Ladder)) return false;
    const std::optional<FluidState> fluid = BlockReads(game).ticking_fluid(id);
    return fluid && fluid->fluid == FluidState::Fluid::Water;
  }();
  if (waterlogged_slab || holds_water)
    replacement = fluid_ticks::fluid_block_state(StateTables(game), game.rule_caches.fluid_state_ids,
                                                 FluidState{FluidState::Fluid::Water, true, false, 8});

  BlockChange plan = pipeline::plan(BlockPlanContext(game).reads(), *relative, replacement, true, false);
  // An empty plan ends the break before the event, wear and loot. Otherwise the event goes out
  // while the old block still stands, and the commit replaces it.
  if (plan.empty()) return;
  game_events::emit_player_block_event(GameEventContext(game), "voxelmoor:block_destroy", *relative);
  pipeline::commit(BlockChangeContext(game).writes(), *relative, replacement, true, std::move(plan));

  if (costs_wear(cls)) {
    const std::uint32_t amount = evaluation ? evaluation->damage_per_block : 0;
    if (!creative && amount != 0)
      block_breaking::wear_item_in_slot(PlayerHitRecords(game), ItemSlotKind::Main, game.inventory->selected_slot,
                                        amount);
  }

  if (drops) {
    // Wear and the cascade's own drops have moved the random state since the preflight, so this roll
    // can still fail: it then drops nothing and is reported instead of stopping the program.
    Result<BlockLootRoll> roll = roll_broken_block_loot(BlockLootContext(game), id, held, true);
    if (roll) {
      drop_block_loot(BlockLootContext(game), world_position, std::nullopt, std::move(roll->stacks));
    } else {
      game.messages.warnings.push_back(fmt::format("block loot for {}: {}", name, roll.error().to_string()));
    }
  } else if (!handled) {
    // Reached only when neither branch above claimed the block, for example when no block loot
    // tables are installed and the block is not special.
    items::roll_and_drop_block_loot(game.items, world_position, name, held ? &*held : nullptr, game.player.game_mode,
                                    game.opening_rules.block_drops, installed_loot_tables(game.installed), std::nullopt,
                                    evaluation);
  }

  if (!creative && evaluation && evaluation->correct_for_drops) {
    const EnchantmentRegistry* enchantments = game.installed.enchantments ? &**game.installed.enchantments : nullptr;
    // The bonus is worked out before block_drops is consulted, so switching that rule off
    // suppresses the orbs without changing how the random state is used.
    Result<std::optional<std::int32_t>> bonus =
        inventory::block_experience_bonus(traits, held ? &*held : nullptr, enchantments, game.randoms.world_random);
    if (!bonus) {
      game.messages.warnings.push_back(fmt::format("ore experience for {}: {}", name, bonus.error().to_string()));
    } else if (*bonus && game.opening_rules.block_drops && **bonus > 0) {
      // Orbs appear at the block's centre: a block at (10, 64, -3) spawns them at (10.5, 64.5,
      // -2.5).
      loam::spawn_experience_orbs(
          game.orbs, DVec3{world_position.x + 0.5, world_position.y + 0.5, world_position.z + 0.5}, **bonus);
    }
  }
}

}  // namespace loam
