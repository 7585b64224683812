/*
 * Finds the block a player is mining and carries out its breaking, with tool wear, loot and
 * experience. The break reads the block and the tool first, gives up on anything it can't resolve,
 * and only then changes the world. Wear, drops and experience follow the change in that order and
 * draw on shared random state, so the order affects the results. Banners and chests leave early
 * through their own routines.
 */
#include "session/game/block_breaking.h"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <utility>

#include "session/blocks/block_breaking.h"
#include "session/blocks/block_reads.h"
#include "session/blocks/slabs_stairs.h"
#include "session/game/loaded_game.h"
#include "session/game/player_actions.h"
#include "world/block_traits.h"
#include "world/collision.h"

namespace loam {
namespace {

constexpr double kReach = 5.0;
constexpr std::uint8_t kCreative = 1;

// Such blocks are excused from the check that the chunks around the position are full.
bool is_air_or_fluid(const BlockTraits& traits) {
  return traits.has(BlockFlag::Air) || traits.has(BlockFlag::FluidBlock);
}

bool has_tool_component(const ItemStack& stack) { return stack.components.compound_get("voxelmoor:tool") != nullptr; }

// Blocks that break without wearing the tool: crops and honey, and stairs and slabs of no hardness.
bool costs_wear(const std::optional<BlockMiningClass>& cls) {
  // A block without a mining class counts as wearing. For codes 25 and 26 the class's `first`
  // value decides: 0 costs no wear, anything else does.
  if (!cls) return true;
  if (cls->code == 6 || cls->code == 7) return false;
  if (cls->code == 25 || cls->code == 26) return cls->first != 0;
  return true;
}

}  // namespace

namespace block_breaking {

std::optional<ToolEvaluation> evaluate_held_tool(ItemServices& items, const WorldTables& installed,
                                                 std::string_view block_name, const std::optional<ItemStack>& held,
                                                 const std::optional<BlockMiningClass>& mining_class) {
  if (!mining_class) return std::nullopt;
  if (held && has_tool_component(*held)) {
    // A tool component can't be judged without the tags, so the result is none here, whereas a
    // stack without the component still gets a plain mining speed below.
    if (!installed.mining_tags) return std::nullopt;
    return items.tool_rule_speed(*mining_class, *held, block_name, **installed.mining_tags);
  }
  // Null stands for an empty hand.
  const ItemStack* stack = held ? &*held : nullptr;
  if (!installed.mining_tags) return items.mining_speed(*mining_class, stack);
  const auto& flags = (*installed.mining_tags)->block_flags;
  const auto entry = flags.find(block_name);
  // Once tags are installed, a block missing from them has no evaluation; there is no falling back
  // to the plain speed.
  if (entry == flags.end()) return std::nullopt;
  return items.mining_evaluation(*mining_class, stack, entry->second);
}

}  // namespace block_breaking

// The block the view ray meets, given in absolute coordinates. There is no target on a miss, in a
// chunk that is not full, or for a state the world doesn't know.
std::optional<MiningTarget> LoadedGame::mining_target() const {
  const RayHit hit = services.inventory->target_block(*this, player_actions::eye_position(*this),
                                                      player_actions::view_direction(*this), kReach);
  if (!hit.hit()) return std::nullopt;
  const std::optional<IVec3> at = BlockReads(*this).absolute_position(hit.block);
  if (!at || !chunk_full_at(at->x, at->z)) return std::nullopt;
  const BlockStateId id = block_at(*at);
  const BlockState* state = world.world->state(id);
  if (state == nullptr) return std::nullopt;
  // Operator blocks can be mined only when both conditions hold: creative mode and commands
  // allowed.
  if (world.world->traits(id).is(RuleList::OperatorBlock) &&
      !(player.game_mode == kCreative && restores.commands_allowed != 0))
    return std::nullopt;

  MiningTarget target;
  target.position = *at;
  target.state = id;
  return target;
}

// The qualifier is needed: inside the class the plain name finds this one-argument member instead
// of the free function.
bool LoadedGame::edge_chunks_full(const IVec3& position) const { return loam::edge_chunks_full(*this, position); }

void LoadedGame::wear_item_in_slot(ItemSlotKind kind, std::uint8_t index, std::uint32_t amount) {
  PlayerInventory& owned = PlayerInventory::make_mut(inventory);
  const ItemStack* before = owned.slot(kind, index);
  // Copied before the damage, because a breaking item leaves its slot and the effects still need
  // to know what it was. If the slot holds a stack afterwards, no effects are played.
  const std::optional<ItemStack> copy = before ? std::optional<ItemStack>(*before) : std::nullopt;
  const bool broke = services.items->damage_held_item(owned, kind, index, amount, randoms.world_random);
  if (broke && copy && inventory->slot(kind, index) == nullptr) item_break_effects_at_player(*copy);
}

// The relative position goes to the calls that change blocks, the absolute one to block reads,
// drops and orbs.
void LoadedGame::player_break_block(const IVec3& world_position) {
  const std::optional<IVec3> relative = relative_position(world_position);
  if (!relative) return;
  const std::optional<IVec3> at = BlockReads(*this).absolute_position(*relative);
  if (!at || !chunk_full_at(at->x, at->z)) return;
  const BlockStateId id = block_at(*at);
  const BlockState* stored = world.world->state(id);
  if (stored == nullptr) return;
  // A copy, since `state` and `name` are still read after the change is committed to the world
  // that owns the original.
  const BlockState state = *stored;
  const std::string& name = state.name;

  // Banners go before the neighbouring-chunk check and chests after it; neither reaches the wear,
  // loot and experience steps below.
  if (collision::banner_props(state)) {
    destroy_banner(*relative, id, true);
    return;
  }
  if (!is_air_or_fluid(world.world->traits(id)) && !edge_chunks_full(*relative)) return;
  if (world.world->traits(id).has(BlockFlag::Chest)) {
    destroy_chest(*relative, id);
    return;
  }

  // Held by value, so loot and experience are worked out with the tool as it was before this break
  // wore it, even if it breaks.
  const std::optional<ItemStack> held =
      inventory->selected_slot < kMainSlots ? inventory->main[inventory->selected_slot] : std::nullopt;
  const std::optional<BlockMiningClass> cls = services.items->block_mining_class(name);
  std::optional<ToolEvaluation> evaluation;
  if (cls) {
    evaluation = services.blocks->evaluate_held_tool(*this, name, held, cls->code);
  }

  const bool creative = player.game_mode == kCreative;
  const BreakFamily family = break_family(*this, id, state);
  if (family == BreakFamily::Invalid) return;
  bool drops = false;
  // Tells whether the drop decision was made here. A handled block with `drops` false drops
  // nothing, while an unhandled one is left to roll_and_drop_block_loot at the end.
  bool handled = false;
  if (family == BreakFamily::Special) {
    // Outside creative, a special block without an evaluation stays in place.
    if (!creative && !evaluation) return;
    handled = true;
    drops = !creative && evaluation && evaluation->correct_for_drops;
  } else if (installed.block_loot_tables && evaluation) {
    handled = true;
    drops = !creative && evaluation->correct_for_drops;
  }

  if (drops) {
    if (world.world->traits(id).is(NamedBlock::Snow) && !collision::snow_layers(state)) return;
    if (world.world->traits(id).is(NamedBlock::SnowBlock) && !state.properties.empty()) return;
    // A trial roll whose stacks are thrown away: loot that can't be rolled must be found out while
    // the block still stands. Restoring the staged random then takes back the trial's draws, so it
    // doesn't shift later results.
    Result<BlockLootRoll> preflight = services.blocks->roll_block_loot(*this, id, held, true);
    if (!preflight) {
      messages.warnings.push_back(fmt::format("block loot for {}: {}", name, preflight.error().to_string()));
      return;
    }
    restore_staged_random(std::move(preflight->staged));
  }

  BlockStateId replacement = blocks.air;
  const auto waterlogged = state.properties.find("waterlogged");
  // Slabs tell by their `waterlogged` property, stairs and ladders by their ticking fluid, which
  // must be water. In both cases the block leaves water behind instead of air.
  const bool waterlogged_slab =
      slab_kind(name) != kNoSlab && waterlogged != state.properties.end() && waterlogged->second == "true";
  const bool holds_water = [&] {
    if (!stairs_kind(name) && !world.world->traits(id).is(NamedBlock::Ladder)) return false;
    const std::optional<FluidState> fluid = ticking_fluid(id);
    return fluid && fluid->fluid == FluidState::Fluid::Water;
  }();
  if (waterlogged_slab || holds_water)
    replacement = services.fluids->fluid_block_state(*this, FluidState{FluidState::Fluid::Water, true, false, 8});

  BlockChange plan = plan_block_change(*relative, replacement, true, false);
  // An empty plan ends the break before the event, so nothing is worn or dropped for a change that
  // doesn't happen.
  if (plan.empty()) return;
  services.blocks->emit_player_block_event(*this, "voxelmoor:block_destroy", *relative);
  commit_block_change(*relative, replacement, true, std::move(plan));

  if (costs_wear(cls)) {
    // No evaluation means no wear, as does creative mode.
    const std::uint32_t amount = evaluation ? evaluation->damage_per_block : 0;
    if (!creative && amount != 0)
      services.blocks->wear_item_in_slot(*this, ItemSlotKind::Main, inventory->selected_slot, amount);
  }

  if (drops) {
    // Wear and the cascade's own drops have moved the random state since the preflight, so this roll
    // can still fail: it then drops nothing and is reported instead of stopping the program.
    Result<BlockLootRoll> roll = services.blocks->roll_block_loot(*this, id, held, true);
    if (roll) {
      services.loot_services->drop_block_loot(*this, *at, std::nullopt, std::move(roll->stacks));
    } else {
      messages.warnings.push_back(fmt::format("block loot for {}: {}", name, roll.error().to_string()));
    }
  } else if (!handled) {
    services.loot_services->roll_and_drop_block_loot(*this, *at, name, held, evaluation);
  }

  if (!creative && evaluation && evaluation->correct_for_drops) {
    const EnchantmentRegistry* enchantments = installed.enchantments ? &**installed.enchantments : nullptr;
    // The bonus is worked out from the world random before the block_drops rule is looked at, so
    // turning the rule off stops the orbs but not this call.
    Result<std::pair<bool, std::int32_t>> bonus =
        services.items->block_experience_bonus(name, held ? &*held : nullptr, enchantments, randoms.world_random);
    if (!bonus) {
      messages.warnings.push_back(fmt::format("ore experience for {}: {}", name, bonus.error().to_string()));
    } else if (bonus->first && opening_rules.block_drops && bonus->second > 0) {
      // Half a block is added on each axis to reach the centre: a block at (10, 64, -3) gives orbs
      // at (10.5, 64.5, -2.5).
      services.entities->spawn_experience_orbs(*this, DVec3{at->x + 0.5, at->y + 0.5, at->z + 0.5}, bonus->second);
    }
  }
}

}  // namespace loam
