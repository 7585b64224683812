/*
 * Moves fluids between the world and the buckets or bottles in a hand. Each use checks the stack,
 * casts a ray from the player's eye, and tries the item exchange on a copy of the inventory. Only
 * after any block write has succeeded does finish_fluid_use receive that copy together with the
 * sounds. An early false thus leaves the inventory as it was, although pouring can already have
 * washed away a plant by then.
 */
#include "session/game/actions/fluid_containers.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/checked_position.h"
#include "gamedata/environment.h"
#include "session/blocks/block_reads.h"
#include "session/blocks/fluid_containers.h"
#include "session/blocks/placement.h"
#include "session/game/actions/use_chain.h"
#include "session/game/player/player_actions.h"
#include "session/game/state/loaded_game.h"
#include "session/game/world/block_loot_rolls.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/fluid_tick_phase.h"
#include "session/items/hand_exchanges.h"
#include "world/block_traits.h"

namespace loam {
namespace {

constexpr std::int32_t kWaterDelay = 5;

// The returned view points into the state's own string, so it must not outlive that state or a
// change to the property.
std::optional<std::string_view> property(const BlockState& state, std::string_view key) {
  const auto it = state.properties.find(std::string(key));
  if (it == state.properties.end()) return std::nullopt;
  return it->second;
}

// Properties are text, so the level is compared with "0", the value pour_bucket writes for a new
// fluid block. A state without a level does not count.
bool level_zero(const BlockState& state) {
  const std::optional<std::string_view> level = property(state, "level");
  return level && *level == "0";
}

double use_reach(const PlayerState& player) { return player.game_mode == 1 ? 5.0 : 4.5; }

}  // namespace

// Each sound takes the next serial from the shared queues, so the order of calls is also the order
// of the serials.
void queue_fluid_cue(EventQueues& queues, std::uint8_t cue, const DVec3& position, float volume, float pitch) {
  queues.item_use_sounds.push(
      ItemUseSound{position[0], position[1], position[2], queues.next_serial(), volume, pitch, cue});
}

// Fills an empty bucket from the block in view. Level 0 lava or water is removed entirely, while a
// waterlogged block only loses its water. Flowing fluid of another level matches no branch and is
// refused.
bool use_bucket(LoadedGame& game, ItemSlotKind kind, std::uint8_t index) {
  const ItemStack* stack = use_chain::hand_stack(*game.inventory, kind, index);
  if (stack == nullptr || stack->id != "voxelmoor:bucket" || !use_chain::is_plain_stack(*stack)) return false;
  const bool creative = game.player.game_mode == 1;
  const RayHit hit = target_block_for_use(game, player_actions::eye_position(game.player),
                                          player_actions::view_direction(game.player), use_reach(game.player));
  if (!hit.hit()) return false;
  const auto [loaded, id] = full_chunk_block_at(game, hit.block);
  const BlockState* state = loaded ? game.world.world->state(id) : nullptr;
  if (state == nullptr) return false;

  std::optional<BlockState> drained;  // none: the block becomes air
  std::string_view item;
  std::uint8_t cue = use_chain::fluid_cue::kFillWater;
  if (game.world.world->traits(id).is(NamedBlock::Lava) && level_zero(*state)) {
    item = "voxelmoor:lava_bucket";
    cue = use_chain::fluid_cue::kFillLava;
  } else if (game.world.world->traits(id).is(NamedBlock::Water) && level_zero(*state)) {
    item = "voxelmoor:water_bucket";
  } else if (property(*state, "waterlogged") == std::optional<std::string_view>("true") &&
             drainable_water_holder(*state)) {
    // Works on a full copy of the state, so only "waterlogged" changes and properties such as a
    // facing survive.
    drained = *state;
    drained->properties["waterlogged"] = "false";
    item = "voxelmoor:water_bucket";
  } else {
    return false;
  }

  PlayerInventory copy = *game.inventory;
  std::optional<ItemStack> leftover;
  if (!use_chain::exchange_accepted(inventory::fill_bucket_in_hand(copy, kind, index, item, creative), leftover))
    return false;
  const BlockStateId new_id = drained ? intern_block_state(game, std::move(*drained)) : game.blocks.air;
  // The block goes before the inventory: if the write is refused, the filled bucket exists only in
  // the copy and is discarded with it.
  if (!set_block_with_updates(game, hit.block, new_id)) return false;
  const std::array cues{use_chain::Cue{cue, use_chain::player_world_position(game.world, game.player), 1.0f, 1.0f}};
  use_chain::finish_fluid_use(game, kind, std::move(copy), cues, std::move(leftover));
  return true;
}

// Pours a full bucket into the clicked block or the one beside it. The order is target,
// evaporation rule, bucket exchange on a copy, plant removal, then the fluid itself. Only from the
// evaporation sound or the plant removal onwards does the world change.
bool pour_bucket(LoadedGame& game, ItemSlotKind kind, std::uint8_t index) {
  const ItemStack* stack = use_chain::hand_stack(*game.inventory, kind, index);
  if (stack == nullptr || !use_chain::is_plain_stack(*stack)) return false;
  const bool water = stack->id == "voxelmoor:water_bucket";
  if (!water && stack->id != "voxelmoor:lava_bucket") return false;
  const bool creative = game.player.game_mode == 1;
  const RayHit hit = target_block(game, player_actions::eye_position(game.player),
                                  player_actions::view_direction(game.player), use_reach(game.player));
  if (!hit.hit()) return false;
  const auto [clicked_loaded, clicked_id] = full_chunk_block_at(game, hit.block);
  const BlockState* clicked = clicked_loaded ? game.world.world->state(clicked_id) : nullptr;
  if (clicked == nullptr) return false;

  IVec3 target = hit.block;
  const std::uint8_t clicked_holder = water_holder_kind(*clicked);
  // A block that has "waterlogged" but is not a supported holder refuses the use altogether; the
  // water is not diverted to the neighbouring position.
  if (water && property(*clicked, "waterlogged") && clicked_holder == kUnsupportedWaterHolder) return false;
  // Water enters a clicked holder directly unless the player sneaks. In all other cases, and for
  // lava every time, the target is the neighbour on the clicked face: a hit on (4, 64, 7) with
  // face (0, 1, 0) pours at (4, 65, 7).
  if (!(water && clicked_holder == kWaterHolder && game.player.actions.sneaking == 0)) {
    const std::optional<IVec3> beside = checked_add(hit.block, hit.face);
    if (!beside) return false;
    target = *beside;
  }
  const auto [loaded, old_id] = full_chunk_block_at(game, target);
  const BlockState* old_state = loaded ? game.world.world->state(old_id) : nullptr;
  if (old_state == nullptr) return false;
  // Checked again for the final target, because the neighbouring block can be a water holder even
  // when the clicked one is not.
  const bool holder = water && water_holder_kind(*old_state) == kWaterHolder;
  const std::optional<std::uint8_t> plant = washable_plant(*old_state);
  // The target must be a holder, a washable plant, air, or a block that fluid_block_cache accepts.
  // Anything else stops the pour.
  if (!holder && !plant && !game.world.world->traits(old_id).has(BlockFlag::Air) &&
      !placement::fluid_block_cache(game, old_id))
    return false;

  BlockState placed;
  if (holder) {
    // A holder stays the same block with its other properties; elsewhere a new fluid block at
    // level 0 replaces what was there.
    placed = *old_state;
    placed.properties["waterlogged"] = "true";
  } else {
    placed = BlockState{water ? "voxelmoor:water" : "voxelmoor:lava", {{"level", "0"}}};
  }

  bool evaporates = false;
  // Only water depends on this rule. If the rule is absent or gives no answer for the current
  // clocks, the use is refused and neither outcome is guessed.
  if (water) {
    if (!game.setup.water_evaporation) return false;
    const std::optional<bool> rule = environment::bool_attribute_at(**game.setup.water_evaporation,
                                                                    game.restores.world_clocks.value_or(ClockStates{}));
    if (!rule) return false;
    evaporates = *rule;
  }

  PlayerInventory copy = *game.inventory;
  // Tried before any change to the world, so a bucket that cannot be emptied costs nothing.
  if (!inventory::pour_bucket_result(copy, kind, index, creative)) return false;
  const std::optional<IVec3> world_target = BlockReads(game).absolute_position(target);
  if (!world_target) return false;
  const DVec3 sound{world_target->x + 0.5, world_target->y + 0.5, world_target->z + 0.5};

  std::vector<use_chain::Cue> cues;
  // Evaporation still empties the bucket and takes the use, but no block is written and a plant at
  // the target stays.
  if (evaporates) {
    Lcg48Random& random = game.randoms.world_random;
    // The two draws are separate statements because their order decides the pitch and must be
    // fixed. Draws of 0.75 and 0.25 give 2.6 + 0.5 * 0.8 = 3.0, while the reverse order gives 2.2.
    const float f1 = random.next_float();
    const float f2 = random.next_float();
    cues.push_back({use_chain::fluid_cue::kEvaporate, sound, 0.5f, 2.6f + (f1 - f2) * 0.8f});
    game.queues.fluid_placement.push(BlockEffect{next_tick_stamp(game.driver.ticks_completed), *world_target});
    use_chain::finish_fluid_use(game, kind, std::move(copy), cues, std::nullopt);
    return true;
  }

  if (plant) {
    // The shift turns y into a chunk section, which must lie within -128 to 127. That admits y
    // from -2048 to 2047; y = 2048 gives section 128 and is refused.
    if (!chunk_full_at(game, world_target->x, world_target->z) || (world_target->y >> 4) < -128 ||
        (world_target->y >> 4) > 127)
      return false;
    // The removal is planned first and committed last. An empty plan or a failed loot roll
    // therefore returns while the plant still stands and nothing has dropped.
    BlockChange removal = plan_block_change(game, target, game.blocks.air, true, false);
    if (removal.empty()) return false;
    Result<BlockLootRoll> loot = loam::roll_block_loot(game, old_id, std::nullopt, false);
    if (!loot) return false;
    drop_block_loot(game, *world_target, std::nullopt, std::move(loot->stacks));
    commit_block_change(game, target, game.blocks.air, true, std::move(removal));
    queue_fluid_cue(game.queues, use_chain::fluid_cue::kWashedPlant, sound, 1.0f, 0.8f);
    game.queues.washed_plants.push(
        WashedPlantEvent{next_tick_stamp(game.driver.ticks_completed), *world_target, *plant});
  }

  const BlockStateId new_id = intern_block_state(game, std::move(placed));
  // Washing has already turned the target into air, so the comparison below must use air and not
  // the plant's old id.
  const BlockStateId now_id = plant ? game.blocks.air : old_id;
  // Pouring onto an identical state needs no write, but the bucket is still emptied and the sound
  // still plays.
  if (new_id != now_id) {
    // A washed plant stays removed when this write is refused.
    if (!set_block_with_updates(game, target, new_id)) return false;
  }
  // A holder keeps its own block, so its water gets a fluid tick scheduled here explicitly; a
  // plain fluid block does not take this path.
  if (holder)
    fluid_ticks::schedule_fluid_tick(game, target, FluidState{FluidState::Fluid::Water, true, false, 8}, kWaterDelay);
  cues.push_back({water ? use_chain::fluid_cue::kPourWater : use_chain::fluid_cue::kPourLava, sound, 1.0f, 1.0f});
  use_chain::finish_fluid_use(game, kind, std::move(copy), cues, std::nullopt);
  return true;
}

// Fills a bottle from water in view and leaves the block as it is, so there is no write that could
// refuse after the exchange.
bool use_glass_bottle(LoadedGame& game, ItemSlotKind kind, std::uint8_t index) {
  const ItemStack* stack = use_chain::hand_stack(*game.inventory, kind, index);
  if (stack == nullptr || stack->id != "voxelmoor:glass_bottle" || !use_chain::is_plain_stack(*stack)) return false;
  const bool creative = game.player.game_mode == 1;
  const RayHit hit = target_block_for_use(game, player_actions::eye_position(game.player),
                                          player_actions::view_direction(game.player), use_reach(game.player));
  if (!hit.hit()) return false;
  const auto [loaded, id] = full_chunk_block_at(game, hit.block);
  // Asks the fluid table by state id and not the block's name, with no condition on the level. The
  // size check comes first because an id beyond the table would read out of bounds.
  if (!loaded || id >= game.states.fluids.size() || game.states.fluids[id].fluid != FluidState::Fluid::Water)
    return false;
  PlayerInventory copy = *game.inventory;
  std::optional<ItemStack> leftover;
  if (!use_chain::exchange_accepted(inventory::fill_glass_bottle_in_hand(copy, kind, index, creative), leftover))
    return false;
  const std::array cues{use_chain::Cue{use_chain::fluid_cue::kFillBottle,
                                       use_chain::player_world_position(game.world, game.player), 1.0f, 1.0f}};
  use_chain::finish_fluid_use(game, kind, std::move(copy), cues, std::move(leftover));
  return true;
}

}  // namespace loam
