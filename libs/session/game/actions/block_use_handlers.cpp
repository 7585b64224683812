#include "session/game/actions/block_use_handlers.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "session/blocks/block_reads.h"
#include "session/blocks/cauldrons.h"
#include "session/blocks/crops.h"
#include "session/blocks/mud.h"
#include "session/blocks/placement.h"
#include "session/blocks/use_chain.h"
#include "session/game/actions/use_chain.h"
#include "session/game/state/loaded_game.h"
#include "session/game/world/block_change_cascade.h"
#include "session/game/world/block_rule_calls.h"
#include "session/items/durability.h"
#include "session/items/hand_exchanges.h"

namespace loam::use_handlers {
namespace {

constexpr std::uint8_t kNoCue = 255;

}  // namespace

bool use_on_dirt(LoadedGame& game, ItemSlotKind kind, std::uint8_t index, const RayHit& hit) {
  if (hit.face == IVec3{0, -1, 0}) return false;
  const auto [loaded, id] = full_chunk_block_at(game, hit.block);
  const BlockState* state = loaded ? game.world.world->state(id) : nullptr;
  if (state == nullptr || !convertible_to_mud(state->name)) return false;
  PlayerInventory copy = *game.inventory;
  std::optional<ItemStack> leftover;
  if (!use_chain::exchange_accepted(inventory::empty_potion_in_hand(copy, kind, index, (game.player.game_mode == 1)),
                                    leftover))
    return false;
  if (!set_block_with_updates(game, hit.block, intern_block_state(game, BlockState{"voxelmoor:mud", {}}))) return false;
  std::vector<use_chain::Cue> cues;
  if (const std::optional<DVec3> centre = use_chain::block_centre(game, hit.block)) {
    cues.push_back({use_chain::fluid_cue::kSplash, *centre, 1.0f, 1.0f});
    cues.push_back({use_chain::fluid_cue::kEmptyPotion, *centre, 1.0f, 1.0f});
  }
  use_chain::finish_fluid_use(game, kind, std::move(copy), cues, std::move(leftover));
  return true;
}

bool use_item_on_block(LoadedGame& game, std::uint8_t hand, std::uint8_t slot, const RayHit& hit) {
  const ItemSlotKind kind = hand == kOffhandHand ? ItemSlotKind::Offhand : ItemSlotKind::Main;
  const ItemStack* stack = game.inventory->slot(kind, slot);
  if (stack == nullptr || !stack->resolved() || stack->count <= 0) return false;
  if (stack->components.compound_get("voxelmoor:use_remainder") ||
      stack->components.compound_get("voxelmoor:use_cooldown"))
    return false;
  const std::optional<std::uint8_t> planted = crop_of_seed(stack->id);
  if (planted) {
    if (stack->components.compound_get("voxelmoor:block_state")) return false;
    const std::string_view name = crop_block_name(*planted);
    if (!BlockReads(game).is_known_block(name)) return false;
    const std::optional<IVec3> target = placement::placement_position(game, hit);
    if (!target || crop_can_survive(game, *target) != 1) return false;
    const BlockStateId id = intern_block_state(game, BlockState{std::string(name), {{"age", "0"}}});
    if (!place_block_with_event(game, *target, id)) return false;
  } else if (stack->id == "voxelmoor:bone_meal") {
    const std::optional<IVec3> at = BlockReads(game).absolute_position(hit.block);
    if (!at) return false;
    const BlockState* state = game.world.world->state(block_at(game, *at));
    if (state == nullptr) return false;
    const std::optional<CropInfo> crop = crop_kind_and_age(*state);
    if (!crop) return false;
    Lcg48Random random = game.randoms.world_random;
    const auto [applicable, age] = loam::bonemeal_crop_age(crop->kind, crop->age, random);
    if (!applicable) return false;
    if (age != crop->age) {
      BlockState grown = *state;
      grown.properties["age"] = std::to_string(age);
      const BlockStateId id = intern_block_state(game, std::move(grown));
      BlockChange change = plan_block_change(game, hit.block, id, false, false);
      if (change.empty()) return false;
      game.randoms.world_random = random;
      commit_block_change(game, hit.block, id, false, std::move(change));
    } else {
      game.randoms.world_random = random;
    }
  } else {
    return false;
  }
  if (game.player.game_mode != 1) PlayerInventory::make_mut(game.inventory).consume_one_in_hand(kind, slot);
  game.player.hands.start_swing_for_hand(hand == kOffhandHand ? kSwingOffhand : kSwingMainHand, game.player.effects,
                                         game.player.breathing);
  if (game.inventory->slot(kind, slot))
    (hand == kOffhandHand ? game.player.hands.offhand : game.player.hands.main_hand).current = 0;
  return true;
}

bool use_on_cauldron(LoadedGame& game, ItemSlotKind kind, std::uint8_t index, const IVec3& position) {
  const auto [loaded, id] = full_chunk_block_at(game, position);
  const BlockState* state = loaded ? game.world.world->state(id) : nullptr;
  if (state == nullptr) return false;
  const std::optional<CauldronState> cauldron = cauldron_state(*state);
  if (!cauldron) return false;
  const ItemStack* stack = use_chain::hand_stack(*game.inventory, kind, index);
  if (stack == nullptr) return false;
  const std::string_view item = stack->id;

  // Lava poured under water would only turn to stone: the use is taken and nothing happens.
  const bool under_water =
      item == "voxelmoor:lava_bucket" && position.y != INT32_MAX && water_at(game, position, IVec3{0, 1, 0});
  const std::optional<CauldronAction> chosen =
      cauldron_action(*cauldron, item, cauldrons::can_remove_dye(item), under_water);
  if (!chosen) return false;
  if (*chosen == CauldronAction::Taken) return true;
  const CauldronAction action = *chosen;

  const bool creative = game.player.game_mode == 1;
  PlayerInventory copy = *game.inventory;
  ExchangeOutcome outcome = ExchangeRefused{};
  BlockState next;
  std::uint8_t cue = kNoCue;
  switch (action) {
    case CauldronAction::Dye:
      outcome = inventory::wash_dyed_item_in_hand(copy, kind, index);
      next = water_cauldron(cauldron->level - 1);
      break;
    case CauldronAction::Banner:
      outcome = inventory::wash_banner_in_hand(copy, kind, index, creative);
      next = water_cauldron(cauldron->level - 1);
      break;
    case CauldronAction::Potion:
      outcome = inventory::empty_potion_in_hand(copy, kind, index, creative);
      next = water_cauldron(cauldron->level + 1);
      cue = use_chain::fluid_cue::kEmptyPotion;
      break;
    case CauldronAction::BucketWater:
      outcome = inventory::fill_bucket_in_hand(copy, kind, index, "voxelmoor:water_bucket", creative);
      next = water_cauldron(0);
      cue = use_chain::fluid_cue::kWaterBucketFromCauldron;
      break;
    case CauldronAction::BucketLava:
      outcome = inventory::fill_bucket_in_hand(copy, kind, index, "voxelmoor:lava_bucket", creative);
      next = water_cauldron(0);
      cue = use_chain::fluid_cue::kLavaBucketFromCauldron;
      break;
    case CauldronAction::WaterBucket:
      outcome = inventory::empty_bucket_in_cauldron(copy, kind, index, creative);
      next = water_cauldron(3);
      cue = use_chain::fluid_cue::kPourWater;
      break;
    case CauldronAction::LavaBucket:
      outcome = inventory::empty_bucket_in_cauldron(copy, kind, index, creative);
      next = BlockState{"voxelmoor:lava_cauldron", {}};
      cue = use_chain::fluid_cue::kPourLava;
      break;
    case CauldronAction::Bottle:
      outcome = inventory::fill_glass_bottle_in_hand(copy, kind, index, creative);
      next = water_cauldron(cauldron->level - 1);
      cue = use_chain::fluid_cue::kFillBottleFromCauldron;
      break;
    case CauldronAction::Taken: return true;
  }
  std::optional<ItemStack> leftover;
  if (!use_chain::exchange_accepted(std::move(outcome), leftover)) return false;
  const BlockStateId next_id = intern_block_state(game, std::move(next));
  if (next_id != id && !set_block_with_updates(game, position, next_id)) return false;
  std::vector<use_chain::Cue> cues;
  if (cue != kNoCue) {
    const std::optional<DVec3> centre = use_chain::block_centre(game, position);
    if (centre) cues.push_back({cue, *centre, 1.0f, 1.0f});
  }
  use_chain::finish_fluid_use(game, kind, std::move(copy), cues, std::move(leftover));
  return true;
}

}  // namespace loam::use_handlers
