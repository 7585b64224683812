/*
 * Carries out what using an item or an empty hand on a block does: planting, bone meal, cauldrons,
 * buckets, bottles, buttons, levers, lodestones and tool transformations. Most handlers read the
 * block, try the item exchange on a copy of the inventory, write the block, and only then publish
 * the copy, so a refusal before the write leaves both as they were. The bool answer says whether
 * the use was taken, which can be true even when nothing changed. Block writes go through
 * pipeline::set_with_updates, or through a plan that is tested for emptiness and then committed.
 */
#include "session/game/actions/block_use_handlers.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/checked_position.h"
#include "gamedata/environment/environment.h"
#include "gamedata/loot/interaction_loot.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/changes/cascade.h"
#include "session/blocks/fluids/cauldrons.h"
#include "session/blocks/growth/crops.h"
#include "session/blocks/growth/mud.h"
#include "session/blocks/placement/placement.h"
#include "session/blocks/placement/switches.h"
#include "session/blocks/records/block_loot.h"
#include "session/blocks/uses/block_use_tools.h"
#include "session/blocks/uses/fluid_containers.h"
#include "session/blocks/uses/hand_uses.h"
#include "session/entities/item_drops.h"
#include "session/entities/player_state.h"
#include "session/game/actions/use_chain.h"
#include "session/game/player/player_actions.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/player_hit_records.h"
#include "session/game/world/block_change_cascade.h"
#include "session/game/world/block_loot_rolls.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/block_tick_scheduling.h"
#include "session/game/world/fluid_tick_phase.h"
#include "session/game/world/game_event_emission.h"
#include "session/game/world/player_block_breaking.h"
#include "session/game/world/player_placement.h"
#include "session/game/world/tick_scheduling.h"
#include "session/items/durability.h"
#include "session/items/hand_exchanges.h"
#include "world/block_kind_states.h"
#include "world/block_traits.h"

namespace loam::use_handlers {
namespace {

// This text is the key under which a loot table's random sequence is found and stored again.
std::string sequence_text(const ResourceId& id) { return id.ns + ":" + id.path; }

DVec3 centre_of(const IVec3& absolute) { return {absolute.x + 0.5, absolute.y + 0.5, absolute.z + 0.5}; }

// The release tick of a pressed button, queued once per position and name.
void schedule_release(DriverState& driver, ScheduledTicks& scheduled, TickState& ticks, const IVec3& absolute,
                      std::string_view name) {
  TickQueues& queues = scheduled.queues;
  const std::int32_t delay = button_release_delay(name);
  // The sub-tick number is used up even when the release turns out to be queued already, whereas
  // the insertion number further down is drawn for a new entry only.
  const std::int64_t sequence = queues.next_sub_tick++;
  NamedTickPayload payload{std::string(name), absolute};
  // insert reports false in its second member when an equal payload is present, so the set of
  // payloads is what keeps a position and name from being queued twice.
  const bool already = !queues.button.payloads.insert(payload).second;
  scheduled_ticks::schedule_block_tick(scheduled, frame_driver::tick_clock(driver), name, absolute, delay, sequence,
                                       already);
  if (already) return;
  ticks.scheduled_tick_chunks.insert(chunk_of(absolute));
  const std::uint64_t order = queues.insertion_counter++;
  // The key starts with the due time: at clock 100 a delay of 30 gives 130. The sequence and the
  // insertion order separate entries that fall due together.
  queues.button.queue.insert_or_assign(TickKey{frame_driver::tick_clock(driver) + delay, 0, sequence, order},
                                       std::move(payload));
}

// "voxelmoor:block_activate" or "voxelmoor:block_deactivate" at the lever's centre.
void emit_lever_event(LoadedGame& game, const IVec3& relative, bool powered) {
  const std::optional<IVec3> absolute = BlockReads(game).absolute_position(relative);
  if (!absolute) return;
  game_events::emit_game_event_by(GameEventContext(game),
                                  powered ? "voxelmoor:block_activate" : "voxelmoor:block_deactivate",
                                  centre_of(*absolute), std::nullopt);
}

constexpr std::int32_t kWaterDelay = 5;

std::optional<std::string_view> property(const BlockState& state, std::string_view key) {
  const auto it = state.properties.find(std::string(key));
  if (it == state.properties.end()) return std::nullopt;
  return it->second;
}

// A state without a level property answers false, so a block has to state level "0" explicitly
// before a bucket can pick it up.
bool level_zero(const BlockState& state) {
  const std::optional<std::string_view> level = property(state, "level");
  return level && *level == "0";
}

double use_reach(const PlayerState& player) { return player.game_mode == GameMode::Creative ? 5.0 : 4.5; }

// Publishes the changed inventory copy, queues the cues, throws a leftover stack from the player and
// swings the used hand with its equip progress reset.
void finish_fluid_use(LoadedGame& game, ItemSlotKind kind, PlayerInventory changed,
                      std::span<const hand_uses::Cue> cues, std::optional<ItemStack> leftover) {
  // The client tells a changed inventory by its revision, so a published copy always moves it on.
  const std::uint64_t before = game.inventory->revision;
  PlayerInventory& inventory = PlayerInventory::make_mut(game.inventory);
  inventory = std::move(changed);
  // The revision is moved on only when the exchange has not already done so. Without this a copy
  // that kept the old number would look unchanged to the client.
  if (inventory.revision == before) ++inventory.revision;
  for (const hand_uses::Cue& cue : cues)
    hand_uses::queue_fluid_cue(game.queues, cue.cue, cue.position, cue.volume, cue.pitch);
  if (leftover)
    inventory::throw_item_from_player(game.items, std::move(*leftover), game.world.origin, game.player.position,
                                      ThrowLook{game.player.yaw, game.player.pitch, game.player.pose}, false);
  // Callers reach this only after their block write has succeeded or when none was needed, so a
  // refused use neither swings the hand nor resets its equip progress.
  player_actions::swing_hand(game.player, kind);
  game.player.hands.reset_equip_progress(kind);
}

// The player's feet in world coordinates.
DVec3 player_world_position(const GameWorld& world, const PlayerState& player) {
  const std::array<double, 3> p = world_point(world, player.position);
  return DVec3{p[0], p[1], p[2]};
}

}  // namespace

// Turns a convertible block into mud with the potion in hand. The underside is refused, and an
// unloaded chunk counts as no block. The potion is emptied in a copy first and the block is
// written second, so the player loses nothing if either step is refused. The cues are left out
// when the block centre cannot be worked out, but the use still counts.
bool use_on_dirt(LoadedGame& game, ItemSlotKind kind, std::uint8_t index, const RayHit& hit) {
  if (hit.face == IVec3{0, -1, 0}) return false;
  const auto [loaded, id] = BlockReads(game).full_chunk_block_at(hit.block);
  const BlockState* state = loaded ? game.world.world->state(id) : nullptr;
  if (state == nullptr || !convertible_to_mud(state->name)) return false;
  PlayerInventory copy = *game.inventory;
  std::optional<ItemStack> leftover;
  if (!hand_uses::exchange_accepted(
          inventory::empty_potion_in_hand(copy, kind, index, (game.player.game_mode == GameMode::Creative)), leftover))
    return false;
  if (!pipeline::set_with_updates(BlockChangeContext(game).writes(), hit.block,
                                  intern_block_state(StateTables(game), BlockState{"voxelmoor:mud", {}})))
    return false;
  std::vector<hand_uses::Cue> cues;
  if (const std::optional<DVec3> centre = hand_uses::block_centre(BlockReads(game), hit.block)) {
    cues.push_back({hand_uses::FluidCue::Splash, *centre, 1.0f, 1.0f});
    cues.push_back({hand_uses::FluidCue::EmptyPotion, *centre, 1.0f, 1.0f});
  }
  finish_fluid_use(game, kind, std::move(copy), cues, std::move(leftover));
  return true;
}

// Plants a seed or applies bone meal, and refuses all other items. Unlike the fluid handlers it
// changes the published inventory directly, which is sound here because the item is consumed only
// after the world change has gone through.
bool use_item_on_block(LoadedGame& game, ItemSlotKind kind, std::uint8_t slot, const RayHit& hit) {
  const ItemStack* stack = game.inventory->slot(kind, slot);
  if (stack == nullptr || !stack->resolved() || stack->count <= 0) return false;
  // Items with a remainder or a cooldown are refused, since the code below only takes one item
  // away and handles neither effect.
  if (stack->components.compound_get("voxelmoor:use_remainder") ||
      stack->components.compound_get("voxelmoor:use_cooldown"))
    return false;
  const std::optional<CropKind> planted = crop_of_seed(stack->id);
  if (planted) {
    if (stack->components.compound_get("voxelmoor:block_state")) return false;
    const std::string_view name = crop_block_name(*planted);
    if (!BlockReads(game).is_known_block(name)) return false;
    const std::optional<IVec3> target = placement::placement_position(BlockReads(game), hit);
    // The survival test has three answers, and only a definite True plants the crop. An undecided
    // answer, such as one resting on a block that cannot be read, is treated like a no.
    if (!target || crop_can_survive(BlockReads(game), TickProbeReads(game), *target) != OptionalBool::True)
      return false;
    const BlockStateId id = intern_block_state(StateTables(game), BlockState{std::string(name), {{"age", "0"}}});
    if (!place_block_with_event(BlockChangeContext(game).writes(), GameEventContext(game), *target, id)) return false;
  } else if (stack->id == "voxelmoor:bone_meal") {
    const std::optional<IVec3> at = BlockReads(game).absolute_position(hit.block);
    if (!at) return false;
    const BlockState* state = game.world.world->state(BlockReads(game).block_at(*at));
    if (state == nullptr) return false;
    const std::optional<CropInfo> crop = crop_kind_and_age(*state);
    if (!crop) return false;
    // The growth roll runs on a copy of the world's generator. The copy is written back only once
    // the use is certain, so a refused use does not shift later random results.
    Lcg48Random random = game.randoms.world_random;
    const auto [applicable, age] = loam::bonemeal_crop_age(crop->kind, crop->age, random);
    if (!applicable) return false;
    if (age != crop->age) {
      BlockState grown = *state;
      grown.properties["age"] = std::to_string(age);
      const BlockStateId id = intern_block_state(StateTables(game), std::move(grown));
      // The plan is made before the generator is stored. An empty plan means the write is refused,
      // and returning here leaves the generator, the block and the item untouched.
      BlockChange change = pipeline::plan(BlockPlanContext(game).reads(), hit.block, id, false, false);
      if (change.empty()) return false;
      game.randoms.world_random = random;
      pipeline::commit(BlockChangeContext(game).writes(), hit.block, id, false, std::move(change));
    } else {
      // Bone meal that applied but left the age as it was still counts: the draws are kept, the
      // item is consumed and the hand swings, with no block write.
      game.randoms.world_random = random;
    }
  } else {
    return false;
  }
  if (game.player.game_mode != GameMode::Creative)
    PlayerInventory::make_mut(game.inventory).consume_one_in_hand(kind, slot);
  player_actions::swing_hand(game.player, kind);
  // When the last item of the stack was used up the slot is empty, and the equip progress is then
  // left alone.
  if (game.inventory->slot(kind, slot)) game.player.hands.reset_equip_progress(kind);
  return true;
}

// Picks one action from the cauldron's state and the held item, then works out two results side by
// side: the new inventory in a copy and the new block state. Neither is published until the
// exchange is accepted. A block that is not a cauldron, or an item without an action, answers
// false.
bool use_on_cauldron(LoadedGame& game, ItemSlotKind kind, std::uint8_t index, const IVec3& position) {
  const auto [loaded, id] = BlockReads(game).full_chunk_block_at(position);
  const BlockState* state = loaded ? game.world.world->state(id) : nullptr;
  if (state == nullptr) return false;
  const std::optional<CauldronState> cauldron = cauldron_state(*state, game.world.world->traits(id));
  if (!cauldron) return false;
  const ItemStack* stack = hand_uses::hand_stack(*game.inventory, kind, index);
  if (stack == nullptr) return false;
  const std::string_view item = stack->id;

  // Lava poured under water would only turn to stone: the use is taken and nothing happens.
  const bool under_water = item == "voxelmoor:lava_bucket" && position.y != INT32_MAX &&
                           water_at(BlockReads(game), position, IVec3{0, 1, 0});
  const std::optional<CauldronAction> chosen =
      cauldron_action(*cauldron, item, cauldrons::can_remove_dye(item), under_water);
  if (!chosen) return false;
  // The use ends here as taken before any exchange is tried, so item, block and cues stay as they
  // are.
  if (*chosen == CauldronAction::Taken) return true;
  const CauldronAction action = *chosen;

  const bool creative = game.player.game_mode == GameMode::Creative;
  PlayerInventory copy = *game.inventory;
  // Starting from a refusal means that an action which set no outcome could not pass the
  // acceptance test below.
  ExchangeOutcome outcome = ExchangeRefused{};
  BlockState next;
  std::optional<hand_uses::FluidCue> cue;
  switch (action) {
    case CauldronAction::Dye:
      outcome = inventory::wash_dyed_item_in_hand(copy, kind, index);
      // Washing lowers the water by one level, so level 3 becomes 2. The Banner and Bottle actions
      // do the same, while Potion raises the level by one, from 1 to 2 for example.
      next = water_cauldron(cauldron->level - 1);
      break;
    case CauldronAction::Banner:
      outcome = inventory::wash_banner_in_hand(copy, kind, index, creative);
      next = water_cauldron(cauldron->level - 1);
      break;
    case CauldronAction::Potion:
      outcome = inventory::empty_potion_in_hand(copy, kind, index, creative);
      next = water_cauldron(cauldron->level + 1);
      cue = hand_uses::FluidCue::EmptyPotion;
      break;
    case CauldronAction::BucketWater:
      outcome = inventory::fill_bucket_in_hand(copy, kind, index, "voxelmoor:water_bucket", creative);
      next = water_cauldron(0);
      cue = hand_uses::FluidCue::WaterBucketFromCauldron;
      break;
    case CauldronAction::BucketLava:
      outcome = inventory::fill_bucket_in_hand(copy, kind, index, "voxelmoor:lava_bucket", creative);
      // Taking lava out leaves the same state as taking water out, namely the result of
      // water_cauldron at level 0.
      next = water_cauldron(0);
      cue = hand_uses::FluidCue::LavaBucketFromCauldron;
      break;
    case CauldronAction::WaterBucket:
      outcome = inventory::empty_bucket_in_cauldron(copy, kind, index, creative);
      next = water_cauldron(3);
      cue = hand_uses::FluidCue::PourWater;
      break;
    case CauldronAction::LavaBucket:
      outcome = inventory::empty_bucket_in_cauldron(copy, kind, index, creative);
      next = BlockState{"voxelmoor:lava_cauldron", {}};
      cue = hand_uses::FluidCue::PourLava;
      break;
    case CauldronAction::Bottle:
      outcome = inventory::fill_glass_bottle_in_hand(copy, kind, index, creative);
      next = water_cauldron(cauldron->level - 1);
      cue = hand_uses::FluidCue::FillBottleFromCauldron;
      break;
    case CauldronAction::Taken: return true;
  }
  std::optional<ItemStack> leftover;
  if (!hand_uses::exchange_accepted(std::move(outcome), leftover)) return false;
  const BlockStateId next_id = intern_block_state(StateTables(game), std::move(next));
  // The write is skipped when the new state equals the old one, for instance when a water bucket
  // is emptied into a cauldron already at level 3. The item exchange is still published in that
  // case.
  if (next_id != id && !pipeline::set_with_updates(BlockChangeContext(game).writes(), position, next_id)) return false;
  std::vector<hand_uses::Cue> cues;
  if (cue) {
    const std::optional<DVec3> centre = hand_uses::block_centre(BlockReads(game), position);
    if (centre) cues.push_back({*cue, *centre, 1.0f, 1.0f});
  }
  finish_fluid_use(game, kind, std::move(copy), cues, std::move(leftover));
  return true;
}

// Fills an empty bucket from the block in view. It casts its own ray, with a reach of 5.0 in
// creative mode and 4.5 otherwise, instead of taking a hit from the caller. Stacks that are not
// plain are refused.
bool use_bucket(LoadedGame& game, ItemSlotKind kind, std::uint8_t index) {
  const ItemStack* stack = hand_uses::hand_stack(*game.inventory, kind, index);
  if (stack == nullptr || stack->id != "voxelmoor:bucket" || !hand_uses::is_plain_stack(*stack)) return false;
  const bool creative = game.player.game_mode == GameMode::Creative;
  const RayHit hit = target_block_for_use(BlockReads(game), player_actions::eye_position(game.player),
                                          player_actions::view_direction(game.player), use_reach(game.player));
  if (!hit.hit()) return false;
  const auto [loaded, id] = BlockReads(game).full_chunk_block_at(hit.block);
  const BlockState* state = loaded ? game.world.world->state(id) : nullptr;
  if (state == nullptr) return false;

  std::optional<BlockState> drained;  // none: the block becomes air
  std::string_view item;
  hand_uses::FluidCue cue = hand_uses::FluidCue::FillWater;
  // Lava and water are taken only at level "0", and the whole block then becomes air. Flowing
  // levels fall through to the waterlogged test and normally end in a refusal.
  if (game.world.world->traits(id).is(NamedBlock::Lava) && level_zero(*state)) {
    item = "voxelmoor:lava_bucket";
    cue = hand_uses::FluidCue::FillLava;
  } else if (game.world.world->traits(id).is(NamedBlock::Water) && level_zero(*state)) {
    item = "voxelmoor:water_bucket";
  } else if (property(*state, "waterlogged") == std::optional<std::string_view>("true") &&
             drainable_water_holder(*state, game.world.world->traits(id))) {
    // A waterlogged block keeps its name and its other properties. Only the flag is turned off, so
    // a slab, for example, would stay in place without its water.
    drained = *state;
    drained->properties["waterlogged"] = "false";
    item = "voxelmoor:water_bucket";
  } else {
    return false;
  }

  PlayerInventory copy = *game.inventory;
  std::optional<ItemStack> leftover;
  // The exchange comes before the block write. If the bucket cannot be filled the fluid stays in
  // the world, and if the write fails the filled copy is dropped.
  if (!hand_uses::exchange_accepted(inventory::fill_bucket_in_hand(copy, kind, index, item, creative), leftover))
    return false;
  const BlockStateId new_id = drained ? intern_block_state(StateTables(game), std::move(*drained)) : game.blocks.air;
  if (!pipeline::set_with_updates(BlockChangeContext(game).writes(), hit.block, new_id)) return false;
  const std::array cues{hand_uses::Cue{cue, player_world_position(game.world, game.player), 1.0f, 1.0f}};
  finish_fluid_use(game, kind, std::move(copy), cues, std::move(leftover));
  return true;
}

// Empties a water or lava bucket into the world. The steps run in a fixed order: find the target,
// decide what it becomes, ask whether water evaporates, try the exchange on a copy, wash away a
// plant, write the fluid, and publish the inventory last. Until the evaporation or plant step
// nothing in the game has changed, so every earlier return is a full refusal.
bool pour_bucket(LoadedGame& game, ItemSlotKind kind, std::uint8_t index) {
  const ItemStack* stack = hand_uses::hand_stack(*game.inventory, kind, index);
  if (stack == nullptr || !hand_uses::is_plain_stack(*stack)) return false;
  const bool water = stack->id == "voxelmoor:water_bucket";
  if (!water && stack->id != "voxelmoor:lava_bucket") return false;
  const bool creative = game.player.game_mode == GameMode::Creative;
  const RayHit hit = target_block(BlockReads(game), player_actions::eye_position(game.player),
                                  player_actions::view_direction(game.player), use_reach(game.player));
  if (!hit.hit()) return false;
  const auto [clicked_loaded, clicked_id] = BlockReads(game).full_chunk_block_at(hit.block);
  const BlockState* clicked = clicked_loaded ? game.world.world->state(clicked_id) : nullptr;
  if (clicked == nullptr) return false;

  IVec3 target = hit.block;
  const WaterHolder clicked_holder = water_holder_kind(*clicked, game.world.world->traits(clicked_id));
  // A block that has the waterlogged property but is not a supported holder ends the use, instead
  // of letting the water go to the block beside it.
  if (water && property(*clicked, "waterlogged") && clicked_holder == WaterHolder::Unsupported) return false;
  // Water goes into the clicked block only if that block can hold it and the player is not
  // sneaking. Otherwise the target is the neighbour at the clicked face: block (10, 64, 5) with
  // face (0, 1, 0) gives (10, 65, 5). The checked addition refuses a position that would overflow.
  if (!(water && clicked_holder == WaterHolder::Supported && game.player.actions.sneaking == 0)) {
    const std::optional<IVec3> beside = checked_add(hit.block, hit.face);
    if (!beside) return false;
    target = *beside;
  }
  // The target is read afresh because it may be the neighbour, which can lie in another chunk that
  // is not loaded.
  const auto [loaded, old_id] = BlockReads(game).full_chunk_block_at(target);
  const BlockState* old_state = loaded ? game.world.world->state(old_id) : nullptr;
  if (old_state == nullptr) return false;
  const BlockTraits old_traits = game.world.world->traits(old_id);
  // The target itself is tested as a holder too, so water poured against a wall can fill a
  // waterloggable block beside it even when the player sneaks.
  const bool holder = water && water_holder_kind(*old_state, old_traits) == WaterHolder::Supported;
  const std::optional<std::uint8_t> plant = washable_plant(*old_state, old_traits);
  // The target must be able to hold water, be a washable plant, be air, or be accepted by the
  // fluid cache. Everything else would be overwritten by the fluid and is refused.
  if (!holder && !plant && !old_traits.has(BlockFlag::Air) && !placement::fluid_block_cache(BlockReads(game), old_id))
    return false;

  BlockState placed;
  if (holder) {
    // A holder keeps its own state and gains the flag, while any other target is replaced by a
    // fluid block at level 0.
    placed = *old_state;
    placed.properties["waterlogged"] = "true";
  } else {
    placed = BlockState{water ? "voxelmoor:water" : "voxelmoor:lava", {{"level", "0"}}};
  }

  bool evaporates = false;
  if (water) {
    // Water needs a definite evaporation rule. If the setup has none, or it gives no value for the
    // current clocks, the pour is refused and the bucket stays full. Lava skips the question.
    if (!game.setup.water_evaporation) return false;
    const std::optional<bool> rule = environment::bool_attribute_at(**game.setup.water_evaporation,
                                                                    game.restores.world_clocks.value_or(ClockStates{}));
    if (!rule) return false;
    evaporates = *rule;
  }

  PlayerInventory copy = *game.inventory;
  if (!inventory::pour_bucket_result(copy, kind, index, creative)) return false;
  const std::optional<IVec3> world_target = BlockReads(game).absolute_position(target);
  if (!world_target) return false;
  const DVec3 sound{world_target->x + 0.5, world_target->y + 0.5, world_target->z + 0.5};

  std::vector<hand_uses::Cue> cues;
  if (evaporates) {
    // This is a reference, so both draws advance the world's own generator. Nothing can refuse the
    // use after this point.
    Lcg48Random& random = game.randoms.world_random;
    const float f1 = random.next_float();
    const float f2 = random.next_float();
    // The difference of two draws spreads the pitch round 2.6: draws of 0.75 and 0.25 give 2.6 +
    // 0.5 * 0.8 = 3.0.
    cues.push_back({hand_uses::FluidCue::Evaporate, sound, 0.5f, 2.6f + (f1 - f2) * 0.8f});
    game.queues.fluid_placement.push(BlockEffect{next_tick_stamp(game.driver.ticks_completed), *world_target});
    // The evaporated water still costs the bucket its content, but no block is written and a plant
    // at the target stays.
    finish_fluid_use(game, kind, std::move(copy), cues, std::nullopt);
    return true;
  }

  if (plant) {
    // The shift turns the height into a section number, which must fit a signed byte. Heights
    // -2048 to 2047 pass, since 2047 >> 4 is 127, while 2048 gives 128 and is refused.
    if (!BlockReads(game).chunk_full_at(world_target->x, world_target->z) || (world_target->y >> 4) < -128 ||
        (world_target->y >> 4) > 127)
      return false;
    // The removal is planned first and the loot rolled second, because each of them can still
    // refuse. Dropping the stacks and committing the removal start only when both have succeeded,
    // so a refusal leaves no loose items behind.
    BlockChange removal = pipeline::plan(BlockPlanContext(game).reads(), target, game.blocks.air, true, false);
    if (removal.empty()) return false;
    Result<BlockLootRoll> loot = loam::roll_block_loot(BlockLootContext(game), old_id, std::nullopt, false);
    if (!loot) return false;
    drop_block_loot(BlockLootContext(game), *world_target, std::nullopt, std::move(loot->stacks));
    pipeline::commit(BlockChangeContext(game).writes(), target, game.blocks.air, true, std::move(removal));
    hand_uses::queue_fluid_cue(game.queues, hand_uses::FluidCue::WashedPlant, sound, 1.0f, 0.8f);
    game.queues.washed_plants.push(
        WashedPlantEvent{next_tick_stamp(game.driver.ticks_completed), *world_target, *plant});
  }

  const BlockStateId new_id = intern_block_state(StateTables(game), std::move(placed));
  // After washing, the target holds air and no longer the plant, so the comparison below has to
  // use the present block and not the one read earlier.
  const BlockStateId now_id = plant ? game.blocks.air : old_id;
  if (new_id != now_id) {
    // A washed plant stays removed when this write is refused.
    if (!pipeline::set_with_updates(BlockChangeContext(game).writes(), target, new_id)) return false;
  }
  // Replacing only the flag leaves the holder's block in place, so the water inside it gets its
  // fluid tick here, 5 ticks on. This happens for holders alone.
  if (holder)
    fluid_ticks::schedule_fluid_tick(TickSchedule(game), target, FluidState{FluidState::Fluid::Water, true, false, 8},
                                     kWaterDelay);
  cues.push_back({water ? hand_uses::FluidCue::PourWater : hand_uses::FluidCue::PourLava, sound, 1.0f, 1.0f});
  finish_fluid_use(game, kind, std::move(copy), cues, std::nullopt);
  return true;
}

// Fills a bottle from water in view. The world is not written: the source stays, and only the
// inventory, cues and hand change.
bool use_glass_bottle(LoadedGame& game, ItemSlotKind kind, std::uint8_t index) {
  const ItemStack* stack = hand_uses::hand_stack(*game.inventory, kind, index);
  if (stack == nullptr || stack->id != "voxelmoor:glass_bottle" || !hand_uses::is_plain_stack(*stack)) return false;
  const bool creative = game.player.game_mode == GameMode::Creative;
  const RayHit hit = target_block_for_use(BlockReads(game), player_actions::eye_position(game.player),
                                          player_actions::view_direction(game.player), use_reach(game.player));
  if (!hit.hit()) return false;
  const auto [loaded, id] = BlockReads(game).full_chunk_block_at(hit.block);
  // The fluid comes from a table indexed by block state, and the size test guards the lookup
  // against an id the table does not cover. Because the fluid is asked for and not the block's
  // name, any state listed there as water will do.
  if (!loaded || id >= game.states.fluids.size() || game.states.fluids[id].fluid != FluidState::Fluid::Water)
    return false;
  PlayerInventory copy = *game.inventory;
  std::optional<ItemStack> leftover;
  if (!hand_uses::exchange_accepted(inventory::fill_glass_bottle_in_hand(copy, kind, index, creative), leftover))
    return false;
  const std::array cues{
      hand_uses::Cue{hand_uses::FluidCue::FillBottle, player_world_position(game.world, game.player), 1.0f, 1.0f}};
  finish_fluid_use(game, kind, std::move(copy), cues, std::move(leftover));
  return true;
}

// Sets the powered flag of a named switch and tells whether it changed. False covers several
// cases: no readable switch, another block by now, the flag already as wanted, or a refused plan.
// Expecting the name keeps a late call from changing a different block that has since taken the
// position.
bool set_powered(BlockWrites& writes, const IVec3& relative, std::string_view name, bool value) {
  const std::optional<ReadBlock> block = read_switch(writes.reads(), relative);
  if (!block || block->state->name != name) return false;
  const std::string wanted = value ? "true" : "false";
  const auto powered = block->state->properties.find("powered");
  // A missing property is not equal to either value, so the flag is then added by the assignment
  // below.
  if (powered != block->state->properties.end() && powered->second == wanted) return false;
  BlockState changed = *block->state;
  changed.properties["powered"] = wanted;
  const BlockStateId id = writes.hooks.intern_block_state(std::move(changed));
  BlockChange change = pipeline::plan(writes.plan_reads(), relative, id, true, false);
  if (change.empty()) return false;
  pipeline::commit(writes, relative, id, true, std::move(change));
  return true;
}

bool press_button(LoadedGame& game, const IVec3& relative) {
  const std::optional<ReadBlock> block = read_switch(BlockReads(game), relative);
  if (!block) return false;
  const std::optional<std::string_view> name = game.world.world->traits(block->id).button_id();
  if (!name) return false;
  // A button that is already pressed takes the use without any further effect. Returning here
  // keeps a second press from queueing another release, sound or event.
  if (!set_powered(BlockChangeContext(game).writes(), relative, *name, true)) return true;
  // The block is already powered at this point, so the answer stays true even when no world
  // position can be given for the release tick.
  const std::optional<IVec3> absolute = BlockReads(game).absolute_position(relative);
  if (!absolute) return true;
  schedule_release(game.driver, game.scheduled, game.ticks, *absolute, *name);
  player_actions::swing_hand(game.player, ItemSlotKind::Main);
  game.queues.button_sounds.push(
      ButtonSound{*name, game.driver.ticks_completed, game.queues.next_serial(), *absolute, 1});
  game_events::emit_game_event_by(GameEventContext(game), "voxelmoor:block_activate", centre_of(*absolute),
                                  EntityUuid{});
  return true;
}

// Flips a lever and answers false only when the block is not one. The swing, sound and event
// follow the commit, so a refused change takes the use without any of them.
bool toggle_lever(LoadedGame& game, const IVec3& relative) {
  const std::optional<ReadBlock> block = read_switch(BlockReads(game), relative);
  if (!block || !game.world.world->traits(block->id).is(NamedBlock::Lever)) return false;
  const auto powered = block->state->properties.find("powered");
  // Only the exact text "true" counts as on. A lever without the property is therefore taken as
  // off and gets switched on.
  const bool value = !(powered != block->state->properties.end() && powered->second == "true");
  BlockState changed = *block->state;
  changed.properties["powered"] = value ? "true" : "false";
  const BlockStateId id = intern_block_state(StateTables(game), std::move(changed));
  BlockChange change = pipeline::plan(BlockPlanContext(game).reads(), relative, id, true, false);
  if (change.empty()) return true;
  pipeline::commit(BlockChangeContext(game).writes(), relative, id, true, std::move(change));
  player_actions::swing_hand(game.player, ItemSlotKind::Main);
  if (const std::optional<IVec3> absolute = BlockReads(game).absolute_position(relative))
    game.queues.lever_sounds.push(LeverSound{game.driver.ticks_completed, game.queues.next_serial(), *absolute,
                                             static_cast<std::uint8_t>(value ? 1 : 0)});
  emit_lever_event(game, relative, value);
  return true;
}

// Lights or darkens redstone ore and answers true only when the block was changed, so a repeated
// call with the same value has no effect.
bool set_redstone_ore_lit(BlockWrites& writes, const IVec3& position, bool lit) {
  const BlockReads reads = writes.reads();
  const auto [loaded, id] = reads.full_chunk_block_at(position);
  const BlockState* state = loaded ? writes.world.world->state(id) : nullptr;
  if (state == nullptr || !reads.absolute_position(position)) return false;
  const std::uint8_t now = redstone_ore_lit_state(*state, writes.world.world->traits(id));
  // The value 2 stands for a state that is neither lit nor unlit ore. Otherwise 1 means lit: with
  // 1 and lit true there is nothing to do, and with 0 and lit true the change goes ahead.
  if (now == 2 || (now == 1) == lit) return false;
  BlockState changed = *state;
  changed.properties["lit"] = lit ? "true" : "false";
  const BlockStateId next = writes.hooks.intern_block_state(std::move(changed));
  BlockChange plan = pipeline::plan(writes.plan_reads(), position, next, true, false);
  if (plan.empty()) return false;
  pipeline::commit(writes, position, next, true, std::move(plan));
  return true;
}

// Binds a held compass to the lodestone at the position and answers with the hand that was used,
// or nothing if the use was refused. The hand is not swung here, so the caller learns from the
// answer which one took part.
std::optional<ItemSlotKind> use_compass_on_lodestone(LoadedGame& game, const IVec3& position) {
  const auto [loaded, id] = BlockReads(game).full_chunk_block_at(position);
  const BlockState* state = loaded ? game.world.world->state(id) : nullptr;
  const std::optional<IVec3> at = BlockReads(game).absolute_position(position);
  // A lodestone state that carries any property is refused along with unreadable blocks and
  // positions that have no world coordinates.
  if (state == nullptr || !at || !game.world.world->traits(id).is(NamedBlock::Lodestone) || !state->properties.empty())
    return std::nullopt;
  HandChoice hand{ItemSlotKind::Main, game.inventory->selected_slot};
  const ItemStack* main = hand_uses::hand_stack(*game.inventory, ItemSlotKind::Main, game.inventory->selected_slot);
  // An empty main hand leaves the compass to the offhand here, though placing gives way to the offhand
  // only for a tool-like main-hand stack.
  if (main == nullptr) {
    hand = HandChoice{ItemSlotKind::Offhand, 0};
  } else if (main->id != "voxelmoor:compass") {
    // For another item in the main hand the tool rule chooses the hand. The choice may not hold a
    // compass, and it is then up to the exchange below to refuse it.
    hand = held_item_is_tool_like(*game.inventory);
  }
  Result<ResourceId> dimension = ResourceId::parse(game.world.world->dimension);
  if (!dimension) return std::nullopt;
  const LodestoneTracker tracker{GlobalPos{std::move(*dimension), *at}, true};
  PlayerInventory copy = *game.inventory;
  std::optional<ItemStack> leftover;
  // The exchange works on the copy, so a refusal leaves the published inventory and its revision
  // alone, and no sound is queued.
  if (!hand_uses::exchange_accepted(inventory::bind_compass_to_lodestone(copy, hand.kind, hand.index, tracker,
                                                                         (game.player.game_mode == GameMode::Creative)),
                                    leftover))
    return std::nullopt;
  const std::uint64_t before = game.inventory->revision;
  PlayerInventory& published = PlayerInventory::make_mut(game.inventory);
  published = std::move(copy);
  // This is the same revision rule as in finish_fluid_use, repeated because this handler publishes
  // its copy itself.
  if (published.revision == before) ++published.revision;
  game.queues.lodestone_sounds.push(LodestoneSound{at->x + 0.5, at->y + 0.5, at->z + 0.5, game.queues.next_serial()});
  if (leftover)
    inventory::throw_item_from_player(game.items, std::move(*leftover), game.world.origin, game.player.position,
                                      ThrowLook{game.player.yaw, game.player.pitch, game.player.pose}, false);
  return hand.kind;
}

// Rolls a loot table for a block and gives the stacks. A table that names a random sequence draws
// from that saved sequence, and one without draws from the world's generator. Either source is
// advanced in a copy and stored only after the roll has succeeded, so a failed roll leaves the
// random state unchanged.
Result<std::vector<ItemStack>> interaction_loot_roll(const BlockLootContext& loot, const ResourceId& table,
                                                     const ToolContext& tool, const LootBlockState& block) {
  // The tables are held by a shared handle of their own for the length of the roll.
  if (!loot.installed.block_loot_tables) return fail("block loot table unavailable");
  const Shared<BlockLootTables> tables = *loot.installed.block_loot_tables;
  const std::optional<ResourceId> sequence = LOAM_TRY(interaction_loot::random_sequence_of(*tables, table));
  const auto roll = [&](RandomSource& random) -> Result<std::vector<ItemStack>> {
    const std::vector<LootDrop> drops =
        LOAM_TRY(interaction_loot::roll_for_block(*tables, table, block, tool, &random));
    return block_loot::drops_to_stacks(drops);
  };
  if (!sequence) {
    Lcg48Random copy = loot.world_random;
    RandomSourceOf<Lcg48Random> source(copy);
    std::vector<ItemStack> stacks = LOAM_TRY(roll(source));
    loot.world_random = copy;
    return stacks;
  }
  auto& captured = loot.random_sequences;
  // Both layers can be empty, and either one ends in an error. The world generator is not used as
  // a substitute, since a sequence's results would then depend on unrelated draws.
  if (!captured || !*captured) return fail("world random sequences unavailable");
  RandomSequences& sequences = (*captured)->first;
  const std::string id = sequence_text(*sequence);
  LOAM_TRY(sequences.find(id));
  // The second member of the captured pair is passed as the seed from which a sequence's state is
  // obtained.
  SequenceState state = LOAM_TRY(sequences.state_for(id, static_cast<std::int64_t>((*captured)->second)));
  RandomSourceOf<SequenceState> source(state);
  std::vector<ItemStack> stacks = LOAM_TRY(roll(source));
  // Storing comes last, and a failure here drops the stacks too, so no loot is handed out for
  // draws that were not recorded.
  LOAM_TRY(sequences.store(id, state));
  return stacks;
}

// Applies a held tool's block transformation. It looks for the first candidate whose table
// matches, checks the result and the space above, plans the write, and then drops loot, wears the
// tool, and commits. False means that no table matched or the block could not be read, so the use
// stays open for something else.
bool apply_use_transformation(LoadedGame& game, const IVec3& position, const IVec3& face) {
  const auto [loaded, clicked_id] = BlockReads(game).full_chunk_block_at(position);
  const BlockState* clicked_state = loaded ? game.world.world->state(clicked_id) : nullptr;
  if (clicked_state == nullptr) return false;
  // The clicked state is copied because it is needed again after the new state has been interned:
  // the loot is rolled for the block as it was before the change.
  const BlockState clicked = *clicked_state;
  const std::string_view face_name = direction_name(face);
  if (face_name.empty()) return false;

  // Once a held tool has a table, every later problem still takes the use, so the tool is neither
  // placed nor used otherwise.
  std::optional<TransformOutcome> outcome;
  ToolCandidate used;
  for (const ToolCandidate& candidate : held_tool_candidates(*game.inventory, game.player.actions.sneaking != 0)) {
    if (!candidate.table) continue;
    const std::optional<Shared<BlockTransformer>>& table =
        game.installed.tool_transformations[std::to_underlying(*candidate.table)];
    // A missing table takes the use, while a table that simply has no match lets the loop go on to
    // the next candidate.
    if (!table) return true;
    Result<std::optional<TransformOutcome>> answer =
        transform_block(BlockReads(game), **table, clicked, face_name, position);
    if (!answer) return true;
    if (!*answer) continue;
    outcome = std::move(**answer);
    used = candidate;
    break;
  }
  if (!outcome) return false;

  // A result of a kind that is not known here is not written, but the use is still taken.
  if (!transformed_block_kind(outcome->state)) return true;
  if (outcome->above_check) {
    const std::string& name = outcome->state.name;
    // When the space above matters, these results are not applied at all and the use ends as
    // taken. Of the others, only low soils have the block above them tested.
    if (name == "voxelmoor:grass_block" || name == "voxelmoor:podzol" || name == "voxelmoor:mycelium") return true;
    if (is_low_soil(name)) {
      if (position.y == INT32_MAX) return true;
      const auto [above_loaded, above_id] =
          BlockReads(game).full_chunk_block_at(IVec3{position.x, position.y + 1, position.z});
      if (!above_loaded) return true;
      const SoilKind soil = name == "voxelmoor:dirt_path" ? SoilKind::DirtPath : SoilKind::Farmland;
      // Only a definite False lets the change go on. A covering block and an undecided answer both
      // stop it, so a path or farmland is not made under something that might cover it.
      if (covers_soil(game.installed.farmland_maintenance_tag, game.installed.blockstate_asset_ids, soil,
                      game.world.world->state(above_id), game.world.world->traits(above_id)) != OptionalBool::False)
        return true;
    }
  }
  const std::optional<IVec3> at = BlockReads(game).absolute_position(position);
  if (!at) return true;
  const BlockStateId next = intern_block_state(StateTables(game), outcome->state);
  std::optional<BlockChange> plan;
  // When the transformation gives the clicked state back, no plan is made. Loot and wear below
  // still happen, and only the commit is left out.
  if (next != clicked_id) {
    plan = pipeline::plan(BlockPlanContext(game).reads(), position, next, true, false);
    // An empty plan stops the use before any loot is dropped or the tool worn, since both would
    // otherwise be spent on a change that never comes.
    if (plan->empty()) return true;
  }

  if (outcome->loot) {
    const ItemStack* tool = hand_uses::hand_stack(*game.inventory, used.kind, used.index);
    if (tool == nullptr || !game.installed.block_loot_tables) return true;
    const Result<ToolContext> read = tool_context_of(*tool);
    if (!read) return true;
    const ToolContext& context = *read;
    // The tool has to be one the loot table supports. An error or a no ends the use with the block
    // unchanged, because the commit lies further down.
    const Result<bool> passes =
        interaction_loot::is_supported(**game.installed.block_loot_tables, *outcome->loot, context);
    if (!passes || !*passes) return true;
    Result<std::vector<ItemStack>> stacks = use_handlers::interaction_loot_roll(
        BlockLootContext(game), *outcome->loot, context, LootBlockState{clicked.name, clicked.properties});
    if (!stacks) return true;
    // Loot comes out at the clicked face or, without the flag, with no face given.
    drop_block_loot(BlockLootContext(game), *at, outcome->drop_at_face ? std::optional<IVec3>(face) : std::nullopt,
                    std::move(*stacks));
  }
  // The tool is worn after the loot roll, because the roll reads the same stack and wear may
  // change or remove it. Creative players and transformations with cost 0 skip it.
  if (game.player.game_mode != GameMode::Creative && outcome->durability_cost != 0)
    block_breaking::wear_item_in_slot(PlayerHitRecords(game), used.kind, used.index, outcome->durability_cost);
  if (plan) pipeline::commit(BlockChangeContext(game).writes(), position, next, true, std::move(*plan));
  player_actions::swing_hand(game.player, used.kind);
  // The slot is looked up again because the wear may have broken the tool, and an emptied hand
  // does not get its progress reset.
  if (hand_uses::hand_stack(*game.inventory, used.kind, used.index)) game.player.hands.reset_equip_progress(used.kind);
  return true;
}

}  // namespace loam::use_handlers
