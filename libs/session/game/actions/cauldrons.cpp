/*
 * Applies the stack in a hand to a cauldron. The block and the item together choose a
 * CauldronAction, which gives three results: an inventory exchange, the cauldron's next state and
 * an optional sound cue. The exchange runs on a copy of the inventory, then the block is written,
 * and finish_fluid_use receives the copy last. A refused exchange or block write therefore returns
 * false with the player's own inventory unchanged.
 */
#include "session/game/actions/cauldrons.h"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "session/blocks/cauldrons.h"
#include "session/game/actions/use_chain.h"
#include "session/game/state/loaded_game.h"
#include "session/game/world/block_rule_calls.h"
#include "session/items/hand_exchanges.h"

namespace loam {
namespace {

// Marks an action that plays nothing, as Dye and Banner do here. No real cue id may take this
// value, or its sound would be dropped.
constexpr std::uint8_t kNoCue = 255;

// Without item tags the game knows these dyed items.
constexpr std::array<std::string_view, 6> kDyeWashable = {
    "voxelmoor:wolf_armor",       "voxelmoor:leather_boots",      "voxelmoor:leather_helmet",
    "voxelmoor:leather_leggings", "voxelmoor:leather_chestplate", "voxelmoor:leather_horse_armor",
};

}  // namespace

namespace cauldrons {

bool can_remove_dye(std::string_view item_id) {
  for (std::string_view id : kDyeWashable) {
    if (id == item_id) return true;
  }
  return false;
}

}  // namespace cauldrons

bool cauldrons::use_on_cauldron(LoadedGame& game, ItemSlotKind kind, std::uint8_t index, const IVec3& position) {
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
  // No action means the use is not taken and the function answers false. Taken means the use is
  // consumed with no change to block, inventory or sound.
  const std::optional<CauldronAction> chosen =
      cauldron_action(*cauldron, item, cauldrons::can_remove_dye(item), under_water);
  if (!chosen) return false;
  if (*chosen == CauldronAction::Taken) return true;
  const CauldronAction action = *chosen;

  const bool creative = game.player.game_mode == 1;
  PlayerInventory copy = *game.inventory;
  // Starts as a refusal, so an action that fails to set an outcome ends as an untaken use and not
  // as a free change to the cauldron.
  ExchangeOutcome outcome = ExchangeRefused{};
  BlockState next;
  std::uint8_t cue = kNoCue;
  switch (action) {
    case CauldronAction::Dye:
      outcome = inventory::wash_dyed_item_in_hand(copy, kind, index);
      // Washing costs one level: a cauldron at level 3 goes to water_cauldron(2), and one at level
      // 1 goes to water_cauldron(0), the same state that filling a bucket leaves.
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
      // A bucket takes the whole content at once, so the next state does not depend on the level
      // that was read.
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
  // When the cauldron already has the resulting state the write is skipped, yet the exchange still
  // goes through. A refused write ends here, before the copied inventory is handed over.
  if (next_id != id && !set_block_with_updates(game, position, next_id)) return false;
  std::vector<use_chain::Cue> cues;
  if (cue != kNoCue) {
    const std::optional<DVec3> centre = use_chain::block_centre(game, position);
    // A position without a centre loses only its sound; the use still completes.
    if (centre) cues.push_back({cue, *centre, 1.0f, 1.0f});
  }
  use_chain::finish_fluid_use(game, kind, std::move(copy), cues, std::move(leftover));
  return true;
}

}  // namespace loam
